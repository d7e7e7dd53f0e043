// The flow of the game is the build's scene list: Play, the loading screen and every Next go on to
// the scene listed after their own, Replay to the one after the main menu, Home to the menu. A
// scene added to the list is reached, and leads on, with no change to any other scene's code: the
// fixture scene "scene9" (a controller that declares only its own fields) is put after scene 8 and
// between scenes 7 and 8, beside the build's real scenes.
#include "platform/backend/headless/driver.hpp"
#include "platform/world/engine.hpp"
#include "shell/scene_common.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace gloop {
namespace {

// A new production scene's controller: its fields and describe_controller, nothing of the tail.
class scene9 : public Component {
public:
    static constexpr std::string_view kTypeName = "scene9";
    static void describe(TypeBuilder<scene9>& t) { describe_controller(t); }
    void start() override { screen_setup(*this); }

    ObjectRef NextBtn;
    NextComeDesc ending;
};
GLOOP_REGISTER_COMPONENT(scene9)

namespace fs = std::filesystem;

// An assets directory: the build's art, sounds, prefabs and scenes, the fixture's scene9 and the
// scene list of fixtures/flow/<list>/manifest.json. Made once per list and test process.
class FlowAssets {
public:
    explicit FlowAssets(const std::string& list) {
        const fs::path built = GLOOP_BUILD_ASSETS;
        const fs::path fixture = fs::path(GLOOP_TEST_FIXTURES) / "flow";
        dir_ =
            fs::temp_directory_path() / ("gloop-flow-" + list + "-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "scenes");
        for (const char* part : {"art", "sounds", "prefabs", "fonts"}) {
            fs::create_directory_symlink(built / part, dir_ / part);
        }
        for (const auto& entry : fs::directory_iterator(built / "scenes")) {
            if (entry.path().filename() != "manifest.json") {
                fs::create_symlink(entry.path(), dir_ / "scenes" / entry.path().filename());
            }
        }
        fs::copy_file(fixture / "scenes" / "scene9.json", dir_ / "scenes" / "scene9.json");
        fs::copy_file(fixture / list / "manifest.json", dir_ / "scenes" / "manifest.json");
    }
    FlowAssets(const FlowAssets&) = delete;
    FlowAssets& operator=(const FlowAssets&) = delete;
    ~FlowAssets() {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    const fs::path& dir() const { return dir_; }

private:
    fs::path dir_;
};

const fs::path& flow_assets(const std::string& list) {
    static std::map<std::string, FlowAssets> made;
    return made.try_emplace(list, list).first->second.dir();
}

struct Step {
    std::string list;      // the fixture's scene list
    std::string scene;     // where the player is
    std::string operation; // the message its controller gets; "" = the scene goes on by itself
    std::string next;      // the scene requested; "" = none, the scene stays
};

std::ostream& operator<<(std::ostream& out, const Step& s) {
    return out << s.list << ": " << s.scene << " " << (s.operation.empty() ? "…" : s.operation)
               << " -> " << (s.next.empty() ? "(stays)" : s.next);
}

class FlowTest : public ::testing::TestWithParam<Step> {};

TEST_P(FlowTest, GoesWhereTheSceneListSays) {
    const Step& step = GetParam();
    Driver driver{{.assets = flow_assets(step.list)}};
    const auto errors = driver.start(step.scene);
    for (const auto& e : errors) {
        ADD_FAILURE() << e.to_string();
    }
    ASSERT_TRUE(errors.empty());
    driver.frames(1);
    if (step.operation.empty()) {
        // The loading screen's bar fills in about 7.7 s.
        ASSERT_TRUE(driver.run_until([&] { return !driver.events("load").empty(); }, 12));
    } else {
        GameObject* controller = driver.find(step.scene);
        ASSERT_NE(controller, nullptr);
        ASSERT_TRUE(driver.engine().send_message(*controller, step.operation));
        driver.frames(1);
    }
    if (step.next.empty()) {
        EXPECT_TRUE(driver.loads().empty());
        EXPECT_EQ(driver.engine().scene_name(), step.scene);
        ASSERT_EQ(driver.engine().load_errors().size(), 1u);
        EXPECT_NE(driver.engine().load_errors()[0].to_string().find(
                      "no scene to load after \"" + step.scene + "\": it is the last"),
                  std::string::npos);
    } else {
        EXPECT_EQ(driver.loads(), std::vector<std::string>{step.next});
        EXPECT_EQ(driver.engine().scene_name(), step.next);
    }
}

INSTANTIATE_TEST_SUITE_P(SceneList, FlowTest,
                         ::testing::Values(Step{"added_last", "mainmenu", "play", "loading"},
                                           Step{"added_last", "loading", "", "scene1"},
                                           Step{"added_last", "scene1", "NextButton", "scene2"},
                                           Step{"added_last", "scene2", "NextButton", "scene3"},
                                           Step{"added_last", "scene3", "NextButton", "scene4"},
                                           Step{"added_last", "scene4", "NextButton", "scene5"},
                                           Step{"added_last", "scene5", "NextButton", "scene6"},
                                           Step{"added_last", "scene6", "NextButton", "scene7"},
                                           Step{"added_last", "scene7", "NextButton", "scene8"},
                                           Step{"added_last", "scene8", "ReplayButton", "loading"},
                                           Step{"added_last", "scene8", "HomeButton", "mainmenu"},
                                           Step{"added_last", "scene9", "NextButton", ""},
                                           Step{"added_between", "scene7", "NextButton", "scene9"},
                                           Step{"added_between", "scene9", "NextButton",
                                                "scene8"}));

} // namespace
} // namespace gloop
