// What a scene names, the loader checks: the real scene files with one thing broken each, read as
// --check-assets reads them, must fail with the file, the object and the field that misses.
#include "platform/world/scene_checks.hpp"
#include "test_files.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace gloop {
namespace {

struct NamedObjectCase {
    const char* name;
    const char* scene;
    const char* replace; // text of the real file ...
    const char* with;    // ... replaced by this once
    const char* object;  // the object the error names
    const char* field;   // the field it names
    const char* message; // part of its message
};

std::ostream& operator<<(std::ostream& os, const NamedObjectCase& c) {
    return os << c.name;
}

class NamedObjectsTest : public ::testing::TestWithParam<NamedObjectCase> {};

TEST_P(NamedObjectsTest, NamesTheControllerFieldOrTheButtonThatMisses) {
    const NamedObjectCase& c = GetParam();
    const std::filesystem::path assets = GLOOP_BUILD_ASSETS;
    const AssetCatalog catalog = AssetCatalog::scan(assets);
    std::string text = test::read_file(assets / "scenes" / (std::string(c.scene) + ".json"));
    const std::size_t at = text.find(c.replace);
    ASSERT_NE(at, std::string::npos) << "the real file no longer holds " << c.replace;
    text.replace(at, std::string(c.replace).size(), c.with);

    // The real file is valid: whatever fails now is the one change.
    const auto good = load_scene_file(assets, c.scene, catalog);
    ASSERT_TRUE(std::holds_alternative<SceneDesc>(good));
    const auto result =
        parse_scene(text, std::string("scenes/") + c.scene + ".json", c.scene, assets, catalog);
    ASSERT_TRUE(std::holds_alternative<std::vector<AssetError>>(result)) << "loaded anyway";
    bool found = false;
    for (const AssetError& e : std::get<std::vector<AssetError>>(result)) {
        found = found || (e.object == c.object && e.field.find(c.field) != std::string::npos &&
                          e.message.find(c.message) != std::string::npos);
    }
    EXPECT_TRUE(found) << [&] {
        std::string all;
        for (const AssetError& e : std::get<std::vector<AssetError>>(result)) {
            all += e.to_string() + "\n";
        }
        return all;
    }();
}

INSTANTIATE_TEST_SUITE_P(
    RealScenes, NamedObjectsTest,
    ::testing::Values(
        // A renamed object that a controller binds to by name.
        NamedObjectCase{"RenamedWaterLayer", "scene2", R"("name": "WaterLayer")",
                        R"("name": "WaterLayr")", "scene2", "field 'WaterLayer'",
                        "no object named 'WaterLayer'"},
        NamedObjectCase{"RenamedCamera", "scene2", R"("name": "Main Camera")",
                        R"("name": "Camera")", "scene2", "field 'MainCamera'",
                        "no object named 'Main Camera'"},
        // A numbered object the script computes from its range.
        NamedObjectCase{"RenamedThirdBottle", "scene2", R"("name": "Bottle3")",
                        R"("name": "Bottle03")", "scene2", "component 'scene2'", "'Bottle3'"},
        // The cheers every controller draws from.
        NamedObjectCase{"MissingCheerPrefab", "scene1", R"({"prefab": "cheers"},)", "", "scene1",
                        "component 'scene1'", "'TaskSound1'"},
        // The zone's controller, reached by the scene's name.
        NamedObjectCase{"RenamedController", "scene1", R"("name": "scene1")", R"("name": "Scene1")",
                        "BeltCollider", "field 'Controller'", "no object named 'scene1'"},
        // A button message the receiver cannot answer.
        NamedObjectCase{"MisspelledValveMessage", "scene2", R"("TouchUp": "GolButton")",
                        R"("TouchUp": "GoldButton")", "Gol1", "field 'TouchUp'",
                        "no component on 'scene2' has an operation 'GoldButton'"},
        // The end of the scene needs its values.
        NamedObjectCase{"NoEndSound", "scene2", R"("EndSound": "TaskSound3",)", "", "scene2",
                        "field 'EndSound'", "must be set"},
        // Scene 7's lists and the bus's doorway child, which its code counts on.
        NamedObjectCase{"BottlesOutOfOrder", "scene7", R"(["Bottle1", "Bottle2",)",
                        R"(["Bottle2", "Bottle1",)", "scene7", "field 'Bottles'",
                        "entry 0 must be \"Bottle1\""},
        NamedObjectCase{"FiveSlots", "scene7", R"("BottleInside5",)", "", "scene7",
                        "field 'BottlesInside'", "six slots"},
        NamedObjectCase{"NoDoorwayChild", "scene7",
                        R"({"name": "Doorway", "position": [0.315, -2.45]},)", "",
                        "Bus/BusCollider", "component 'BusCollider'", "must mark the doorway"},
        // Where the Next button lands: on a control, past the edge of the view, or past the
        // edge of the view where the camera has panned to.
        NamedObjectCase{"NextOnTheLastValve", "scene4", R"("NextLand": [5.25, -1.25])",
                        R"("NextLand": [5, 2.6])", "scene4", "field 'NextLand'",
                        "over the control \"Gol6\""},
        NamedObjectCase{"NextPastTheRightEdge", "scene5", R"("NextLand": [5.25, -1.25])",
                        R"("NextLand": [7.5, -1.25])", "scene5", "field 'NextLand'",
                        "not wholly inside the camera's view"},
        NamedObjectCase{"NextWhereTheCameraHasNotPanned", "scene2", R"("NextCameraAt": [6.4, 0],)",
                        "", "scene2", "field 'NextLand'", "not wholly inside the camera's view"}),
    [](const auto& info) { return std::string(info.param.name); });

// The Next button's landing on a small scene: a camera showing (-8, -5)..(8, 5), a Next button
// 2 by 1, a lever turned and scaled by its parent to cover (-3.5, 1)..(-2.5, 3), and a plain box
// collider that no child can tap.
constexpr const char* kLandingScene = R"({ "objects": [
  { "name": "Main Camera", "position": [0, 0, -10], "components": [{"type": "Camera", "size": 5}] },
  { "name": "Next", "position": [11, 0],
    "components": [{"type": "BoxCollider", "size": [2, 1, 0.2]}, {"type": "TouchButton"}] },
  { "name": "Panel", "position": [-3, 0], "rotation": 90, "scale": 2,
    "children": [{ "name": "Lever", "position": [1, 0],
      "components": [{"type": "BoxCollider", "size": [1, 0.5, 0.2]}, {"type": "TouchButton"}] }] },
  { "name": "Wall", "position": [3, -3], "components": [{"type": "BoxCollider", "size": [2, 2, 0.2]}] }
] })";

struct LandingCase {
    const char* name;
    Vec2 land;
    bool lever_gone;            // the scene file says the lever has left by then
    std::optional<Vec2> camera; // where the camera has moved to by then
    const char* problem;        // part of the one problem expected, or "" for none
};

std::ostream& operator<<(std::ostream& os, const LandingCase& c) {
    return os << c.name;
}

class LandingTest : public ::testing::TestWithParam<LandingCase> {};

TEST_P(LandingTest, NextLandsClearOfControlsAndInsideTheView) {
    const LandingCase& c = GetParam();
    const auto parsed = parse_scene(kLandingScene, "scenes/landing.json", "landing",
                                    std::filesystem::temp_directory_path(), AssetCatalog{});
    ASSERT_TRUE(std::holds_alternative<SceneDesc>(parsed));
    const SceneDesc& scene = std::get<SceneDesc>(parsed);
    auto index = [&](std::string_view path) {
        for (std::size_t i = 0; i < scene.objects.size(); ++i) {
            if (scene.objects[i].path == path) {
                return static_cast<int>(i);
            }
        }
        return -1;
    };
    std::vector<int> gone;
    if (c.lever_gone) {
        gone.push_back(index("Panel/Lever"));
    }
    const auto problems = landing_problems(scene, index("Next"), c.land, gone, c.camera);
    if (std::string(c.problem).empty()) {
        EXPECT_TRUE(problems.empty()) << problems.front().message;
        return;
    }
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].field, "NextLand");
    EXPECT_NE(problems[0].message.find(c.problem), std::string::npos) << problems[0].message;
}

INSTANTIATE_TEST_SUITE_P(
    SmallScene, LandingTest,
    ::testing::Values(
        LandingCase{"ClearMiddle", {0, -2}, false, {}, ""},
        LandingCase{"OnTheLever", {-3, 2}, false, {}, "over the control \"Panel/Lever\""},
        // The lever stands up: turned by its parent, its box reaches y 3, not 2.5.
        LandingCase{"OnTheTurnedLeversTop", {-3, 3.3}, false, {}, "over the control"},
        LandingCase{"EdgeToEdgeWithTheLever", {-4.5, 2}, false, {}, ""},
        LandingCase{"OnTheLeverThatHasLeft", {-3, 2}, true, {}, ""},
        LandingCase{"OnABoxNoChildTaps", {3, -3}, false, {}, ""},
        LandingCase{"FlushWithTheRightEdge", {7, 0}, false, {}, ""},
        LandingCase{"PartlyPastTheRightEdge", {7.5, 0}, false, {}, "not wholly inside"},
        LandingCase{"PartlyBelowTheView", {0, -4.8}, false, {}, "not wholly inside"},
        LandingCase{"WhereTheCameraHasPanned", {11, 0}, false, Vec2{10, 0}, ""},
        LandingCase{"WhereTheCameraHasNotPanned", {11, 0}, false, {}, "not wholly inside"}),
    [](const auto& info) { return std::string(info.param.name); });

// The loader's name table, grown from nothing or sized up front: each name keeps its count and
// its first object, and a name never added is not found.
class ObjectNamesTest : public ::testing::TestWithParam<std::size_t> {};

TEST_P(ObjectNamesTest, CountsEachNameAndKeepsItsFirstObject) {
    constexpr int kNames = 5000;
    std::vector<std::string> names;
    for (int i = 0; i < kNames; ++i) {
        names.push_back("obj" + std::to_string(i));
    }
    ObjectNames table;
    EXPECT_EQ(table.find("obj0").count, 0);
    table.reserve(GetParam());
    // Name i appears i % 3 + 1 times, first at object i.
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < kNames; ++i) {
            if (i % 3 >= round) {
                table.add(names[static_cast<std::size_t>(i)], i + round * kNames);
            }
        }
    }
    for (int i = 0; i < kNames; ++i) {
        const ObjectNames::Entry e = table.find(names[static_cast<std::size_t>(i)]);
        EXPECT_EQ(e.count, i % 3 + 1) << names[static_cast<std::size_t>(i)];
        EXPECT_EQ(e.first, i) << names[static_cast<std::size_t>(i)];
    }
    for (const char* absent : {"", "obj", "obj5000", "obj-1", "Obj1"}) {
        EXPECT_EQ(table.find(absent).count, 0) << absent;
    }
}

INSTANTIATE_TEST_SUITE_P(GrownOrSized, ObjectNamesTest, ::testing::Values(0u, 5000u));

} // namespace
} // namespace gloop
