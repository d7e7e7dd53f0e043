// Colliders seen through the camera: ray tests, the press / drag / release callbacks and trigger
// entries, including what happens when game code tears things down inside a callback.
#include "platform/backend/headless/driver.hpp"
#include "platform/media/camera.hpp"
#include "platform/media/sprite.hpp"
#include "platform/physics/box_collider.hpp"
#include "platform/physics/physics.hpp"
#include "platform/world/engine.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace gloop {
namespace {

// Writes every callback it gets into a journal as "label:what", and runs an optional action.
class PhysicsProbe : public Component {
public:
    static constexpr std::string_view kTypeName = "PhysicsProbe";
    static void describe(TypeBuilder<PhysicsProbe>&) {}

    std::string label;
    std::vector<std::string>* journal = nullptr;
    std::function<void(PhysicsProbe&)> when_down, when_drag, when_up;
    std::function<void(PhysicsProbe&, BoxCollider&)> when_enter;
    Vec3 pointer_world; // where the pointer was at the last pointer callback

    void on_pointer_down() override { pointer("down", when_down); }
    void on_pointer_drag() override { pointer("drag", when_drag); }
    void on_pointer_up() override { pointer("up", when_up); }
    void on_trigger_enter(BoxCollider& other) override {
        journal->push_back(label + ":enter " + other.object().name());
        if (when_enter) {
            when_enter(*this, other);
        }
    }

private:
    void pointer(const char* what, const std::function<void(PhysicsProbe&)>& action) {
        journal->push_back(label + ":" + what);
        pointer_world = Camera::main(engine())->screen_to_world(
            engine().physics().pointer_position(), engine().backend().screen_size());
        if (action) {
            action(*this);
        }
    }
};
GLOOP_REGISTER_COMPONENT(PhysicsProbe)

using Journal = std::vector<std::string>;

class PhysicsTest : public ::testing::Test {
protected:
    Driver driver{{.assets = GLOOP_TEST_FIXTURES "/core"}};
    Engine& engine = driver.engine();
    Physics& physics = engine.physics();
    Camera* camera = nullptr;
    Journal journal;

    void SetUp() override {
        GameObject& cam = engine.create_object("Main Camera");
        cam.set_position({0, 0, -10});
        camera = cam.add<Camera>();
    }

    // An object at `at` with a box collider of `size` (depth 0.2) and a probe labelled by its name.
    GameObject& box(const std::string& name, Vec3 at, Vec2 size = {1, 1}, bool trigger = false) {
        GameObject& o = engine.create_object(name);
        o.set_position(at);
        auto* c = o.add<BoxCollider>();
        c->size = {size.x, size.y, 0.2f};
        c->is_trigger = trigger;
        probe(o, name);
        return o;
    }
    PhysicsProbe& probe(GameObject& o, const std::string& label) {
        auto* p = o.add<PhysicsProbe>();
        p->label = label;
        p->journal = &journal;
        return *p;
    }
    PhysicsProbe& probe_of(GameObject& o) { return *o.get<PhysicsProbe>(); }
    Ray ray_at(Vec2 world) const {
        return physics.screen_ray(*camera, driver.world_to_screen({world.x, world.y, 0}));
    }
    // Everything journalled since the last call.
    Journal take() { return std::exchange(journal, {}); }
};

// --- Ray tests ----------------------------------------------------------------------------------

struct RayCase {
    const char* name;
    Vec3 position;
    float rotation_z = 0; // degrees
    Vec3 scale{1, 1, 1};
    Vec3 center{};
    Vec2 point;                    // world point the ray goes through
    std::optional<float> distance; // expected hit distance; nothing = a miss
};

// Shown by name in test listings.
void PrintTo(const RayCase& c, std::ostream* os) {
    *os << c.name;
}

// The box is 1 x 1 x 0.2 unless scaled; the camera stands at z -10.
const RayCase kRays[] = {
    {"NearFaceOfABoxAtZ0", {0, 0, 0}, 0, {1, 1, 1}, {}, {0.3f, -0.4f}, 9.9f},
    {"BesideTheBox", {0, 0, 0}, 0, {1, 1, 1}, {}, {0.6f, 0}, std::nullopt},
    {"ABoxNearerTheCamera", {2, 1, -4}, 0, {1, 1, 1}, {}, {2.1f, 1.2f}, 5.9f},
    {"DepthScales", {0, 0, 0}, 0, {1, 1, 10}, {}, {0, 0}, 9.0f},
    {"ScaledWideReaches", {0, 0, 0}, 0, {3, 1, 1}, {}, {1.4f, 0}, 9.9f},
    {"ScaledWideStaysLow", {0, 0, 0}, 0, {3, 1, 1}, {}, {0, 0.6f}, std::nullopt},
    {"RotatedCornerOut", {0, 0, 0}, 45, {1, 1, 1}, {}, {0.45f, 0.45f}, std::nullopt},
    {"RotatedTipIn", {0, 0, 0}, 45, {1, 1, 1}, {}, {0.68f, 0}, 9.9f},
    {"OffsetCentreFollowsScaleAndTurn", {0, 0, 0}, 90, {2, 2, 1}, {1, 0, 0}, {0, 2.8f}, 9.9f},
    {"OffsetCentreLeavesTheOrigin", {0, 0, 0}, 90, {2, 2, 1}, {1, 0, 0}, {0, 0}, std::nullopt},
    {"BehindTheCamera", {0, 0, -20}, 0, {1, 1, 1}, {}, {0, 0}, std::nullopt},
    {"CameraInsideTheBox", {0, 0, -10}, 0, {1, 1, 10}, {}, {0, 0}, 0.0f},
    {"ZeroScaleIsNeverHit", {0, 0, 0}, 0, {0, 0, 1}, {}, {0, 0}, std::nullopt},
};

class RayTest : public PhysicsTest, public ::testing::WithParamInterface<RayCase> {};

TEST_P(RayTest, HitsWhereTheBoxStands) {
    const RayCase& c = GetParam();
    GameObject& o = box("Box", c.position);
    o.set_euler({0, 0, c.rotation_z});
    o.set_local_scale(c.scale);
    auto* collider = o.get<BoxCollider>();
    collider->center = c.center;
    const auto hit = physics.raycast(*collider, ray_at(c.point));
    ASSERT_EQ(hit.has_value(), c.distance.has_value());
    if (hit) {
        EXPECT_EQ(hit->collider, collider);
        EXPECT_NEAR(hit->distance, *c.distance, 1e-4);
        const auto nearest = physics.raycast_all(ray_at(c.point));
        ASSERT_TRUE(nearest);
        EXPECT_EQ(nearest->collider, collider);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, RayTest, ::testing::ValuesIn(kRays),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsTest, ASwitchedOffColliderIsNeverHit) {
    GameObject& o = box("Box", {0, 0, 0});
    auto* collider = o.get<BoxCollider>();
    collider->set_enabled(false);
    EXPECT_FALSE(physics.raycast(*collider, ray_at({0, 0})));
    EXPECT_FALSE(physics.raycast_all(ray_at({0, 0})));
    collider->set_enabled(true);
    o.set_active(false);
    EXPECT_FALSE(physics.raycast(*collider, ray_at({0, 0})));
    EXPECT_FALSE(physics.raycast_all(ray_at({0, 0})));
}

TEST_F(PhysicsTest, ChildBoxFollowsItsParent) {
    GameObject& parent = engine.create_object("Parent");
    parent.set_position({3, 0, 0});
    parent.set_local_scale({2, 2, 1});
    GameObject& child = box("Child", {0, 0, 0});
    child.set_parent(&parent, false);
    child.set_local_position({0.5f, 0, 0}); // world x 4, one unit each way
    const auto* collider = child.get<BoxCollider>();
    EXPECT_TRUE(physics.raycast(*collider, ray_at({4.9f, 0.9f})));
    EXPECT_FALSE(physics.raycast(*collider, ray_at({2.9f, 0})));
    parent.set_euler({0, 0, 90}); // the child swings up to (3, 1)
    EXPECT_TRUE(physics.raycast(*collider, ray_at({3, 1.9f})));
    EXPECT_FALSE(physics.raycast(*collider, ray_at({4.5f, 0})));
}

TEST_F(PhysicsTest, NearestBoxWinsAndTiesGoToTheOneDrawnOnTop) {
    GameObject& back = box("Back", {0, 0, 1});
    GameObject& front = box("Front", {0, 0, -1});
    EXPECT_EQ(physics.raycast_all(ray_at({0, 0}))->collider, front.get<BoxCollider>());
    EXPECT_NEAR(physics.raycast_all(ray_at({0, 0}))->distance, 8.9f, 1e-4);
    EXPECT_FALSE(physics.raycast_all(ray_at({0, 0}), 8.8f)) << "only hits nearer than the limit";
    EXPECT_EQ(physics.raycast_all(ray_at({0, 0}), 9.5f)->collider, front.get<BoxCollider>());

    // Flat layout: every box at z 0.
    front.set_position({0, 0, 0});
    back.set_position({0, 0, 0});
    EXPECT_EQ(physics.raycast_all(ray_at({0, 0}))->collider, front.get<BoxCollider>())
        << "equal orders: the one made later";
    back.add<Sprite>()->order = 5;
    front.add<Sprite>()->order = 2;
    EXPECT_EQ(physics.raycast_all(ray_at({0, 0}))->collider, back.get<BoxCollider>());
}

// The touch button's "in front" rule: another collider nearer than its own hit minus 0.01
// blocks a press; the button itself and anything at about its depth or behind it do not.
struct InFrontCase {
    const char* name;
    float other_z;
    bool other_enabled;
    bool blocks;
};

// Shown by name in test listings.
void PrintTo(const InFrontCase& c, std::ostream* os) {
    *os << c.name;
}

const InFrontCase kInFront[] = {
    {"ClearlyInFront", -0.5f, true, true},
    {"JustBeyondTheMargin", -0.02f, true, true},
    {"WithinTheMargin", -0.005f, true, false},
    {"SameDepth", 0, true, false},
    {"Behind", 0.5f, true, false},
    {"InFrontButSwitchedOff", -0.5f, false, false},
};

class InFrontTest : public PhysicsTest, public ::testing::WithParamInterface<InFrontCase> {};

TEST_P(InFrontTest, BlocksOnlyWhatIsNearerThanTheMargin) {
    const InFrontCase& c = GetParam();
    GameObject& button = box("Button", {0, 0, 0});
    GameObject& other = box("Other", {0, 0, c.other_z}, {4, 4});
    other.get<BoxCollider>()->set_enabled(c.other_enabled);
    const Ray ray = ray_at({0.2f, 0.2f});
    const auto hit = physics.raycast(*button.get<BoxCollider>(), ray);
    ASSERT_TRUE(hit);
    EXPECT_EQ(physics.raycast_all(ray, hit->distance - 0.01f).has_value(), c.blocks);
}

INSTANTIATE_TEST_SUITE_P(Table, InFrontTest, ::testing::ValuesIn(kInFront),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Pointer callbacks --------------------------------------------------------------------------

TEST_F(PhysicsTest, PressDragsEveryFrameAndReleasesOffTheObject) {
    GameObject& item = box("Item", {0, 0, 0});
    box("Neighbour", {3, 0, 0});
    driver.press_at({0.2f, 0});
    EXPECT_EQ(take(), (Journal{"Item:down"}));
    EXPECT_NEAR(probe_of(item).pointer_world.x, 0.2f, 1e-4);
    driver.move_to({3, 0}); // over the neighbour: it gets nothing
    driver.frames(2);       // held still: a drag step each frame all the same
    EXPECT_EQ(take(), (Journal{"Item:drag", "Item:drag", "Item:drag"}));
    EXPECT_NEAR(probe_of(item).pointer_world.x, 3, 1e-4);
    driver.move_to({6, 2}); // off every collider
    driver.release();
    EXPECT_EQ(take(), (Journal{"Item:drag", "Item:up"}));
    EXPECT_NEAR(probe_of(item).pointer_world.x, 6, 1e-4) << "released where the pointer is";
    EXPECT_NEAR(probe_of(item).pointer_world.y, 2, 1e-4);
    driver.frames(2);
    EXPECT_TRUE(take().empty());
}

TEST_F(PhysicsTest, OnlyAPressThatStartsOnAColliderCounts) {
    box("Item", {0, 0, 0});
    driver.press_at({4, 0});
    driver.move_to({0, 0}); // sliding onto the item is not a press
    driver.release();
    EXPECT_TRUE(take().empty());
    // A click that goes down and up within one frame is a press and a release.
    PointerState& next = driver.backend().next_pointer();
    next.mouse_position = driver.world_to_screen({0, 0, 0});
    next.mouse_went_down = next.mouse_went_up = true;
    next.mouse_held = false;
    driver.frames(2);
    EXPECT_EQ(take(), (Journal{"Item:down", "Item:up"}));
}

TEST_F(PhysicsTest, NearestColliderTakesThePressTriggerOrNot) {
    box("Back", {0, 0, 0});
    box("Zone", {0, 0, -1}, {3, 3}, true);
    driver.press_at({0, 0});
    driver.release();
    // The zone also reports the box behind it entering: depth plays no part in overlaps.
    EXPECT_EQ(take(), (Journal{"Zone:down", "Zone:enter Back", "Zone:up"}));
}

TEST_F(PhysicsTest, OneFingerAtATime) {
    box("A", {-3, 0, 0});
    box("B", {3, 0, 0});
    // Two fingers down in one frame: the first in the list is followed, the other ignored.
    driver.touch_begin(7, {-3, 0}, 0);
    driver.touch_begin(8, {3, 0});
    EXPECT_EQ(take(), (Journal{"A:down"}));
    driver.press_at({3, 0}); // the mouse is ignored while a finger is followed
    driver.touch_move(7, {0, 4});
    driver.touch_end(8);
    driver.release();
    EXPECT_EQ(take(), (Journal{"A:drag", "A:drag", "A:drag", "A:drag"}));
    driver.touch_end(7);
    EXPECT_EQ(take(), (Journal{"A:up"}));
    EXPECT_NEAR(probe_of(*driver.find("A")).pointer_world.y, 4, 1e-4);
    // Free again: the next finger is followed.
    driver.touch_begin(9, {3, 0});
    driver.touch_cancel(9);
    EXPECT_EQ(take(), (Journal{"B:down", "B:up"}));
}

TEST_F(PhysicsTest, WithoutMultiTouchOnlyTheMouseCounts) {
    box("A", {0, 0, 0});
    driver.set_multi_touch(false);
    driver.touch_begin(1, {0, 0});
    driver.touch_end(1);
    EXPECT_TRUE(take().empty());
    driver.press_at({0, 0});
    driver.release();
    EXPECT_EQ(take(), (Journal{"A:down", "A:up"}));
}

TEST_F(PhysicsTest, ComponentsRemovedOrDisabledMidPressAreLeftAlone) {
    GameObject& item = box("Item", {0, 0, 0});
    PhysicsProbe& second = probe(item, "Second");
    PhysicsProbe& off = probe(item, "Off");
    off.set_enabled(false);
    // The first probe takes the second away during the press: it gets nothing more, not even
    // this press.
    probe_of(item).when_down = [&](PhysicsProbe&) { item.remove(second); };
    driver.press_at({0, 0});
    driver.frames(1);
    driver.release();
    EXPECT_EQ(take(), (Journal{"Item:down", "Item:drag", "Item:up"}));
}

TEST_F(PhysicsTest, DestroyedOrDeactivatedObjectEndsThePressWithoutARelease) {
    GameObject& doomed = box("Doomed", {-3, 0, 0});
    GameObject& sleepy = box("Sleepy", {3, 0, 0});
    probe_of(doomed).when_drag = [&](PhysicsProbe& p) { p.engine().destroy(doomed); };
    probe(doomed, "Late"); // after the destroying probe: never called once it is gone
    driver.press_at({-3, 0});
    driver.frames(3);
    driver.release();
    EXPECT_EQ(take(), (Journal{"Doomed:down", "Late:down", "Doomed:drag"}));

    probe_of(sleepy).when_down = [&](PhysicsProbe&) { sleepy.set_active(false); };
    driver.press_at({3, 0});
    driver.frames(1);
    sleepy.set_active(true); // still held, but the press is over
    driver.frames(1);
    driver.release();
    EXPECT_EQ(take(), (Journal{"Sleepy:down"}));
    driver.press_at({3, 0}); // and the next press works
    EXPECT_EQ(take(), (Journal{"Sleepy:down"}));
}

TEST_F(PhysicsTest, DraggingByThePointerPositionKeepsTheGrip) {
    // What a drag component does: keep the offset taken at the press.
    GameObject& item = box("Item", {1, 1, 0});
    Vec3 offset;
    probe_of(item).when_down = [&](PhysicsProbe& p) { offset = item.position() - p.pointer_world; };
    probe_of(item).when_drag = [&](PhysicsProbe& p) {
        const Vec3 q = p.pointer_world + offset;
        item.set_position({q.x, q.y, 0});
    };
    driver.drag({1.25f, 0.75f}, {-4.75f, 2.75f}, 10);
    EXPECT_NEAR(item.position().x, -5, 1e-3);
    EXPECT_NEAR(item.position().y, 3, 1e-3);
}

// --- Trigger entries ----------------------------------------------------------------------------

TEST_F(PhysicsTest, EntryFiresOncePerOverlapStart) {
    box("Zone", {0, 0, 0}, {2, 2}, true);
    GameObject& item = box("Item", {5, 0, 0}, {0.5f, 0.5f});
    driver.frames(1);
    EXPECT_TRUE(take().empty());
    item.set_position({1.1f, 0, 5}); // edges overlap; depth does not matter
    driver.frames(1);
    EXPECT_EQ(take(), (Journal{"Zone:enter Item"}));
    item.set_position({0, 0, 0}); // moving around inside
    driver.frames(3);
    EXPECT_TRUE(take().empty());
    item.set_position({5, 0, 0});
    driver.frames(1);
    item.set_position({0, -0.9f, 0});
    driver.frames(1);
    EXPECT_EQ(take(), (Journal{"Zone:enter Item"}));
}

TEST_F(PhysicsTest, NoEntryForSwitchedOffCollidersInactiveZonesOrOtherTriggers) {
    GameObject& zone = box("Zone", {0, 0, 0}, {2, 2}, true);
    GameObject& item = box("Item", {5, 0, 0}, {0.5f, 0.5f});
    box("OtherZone", {0.5f, 0, 0}, {1, 1}, true); // triggers do not enter triggers
    auto* collider = item.get<BoxCollider>();
    collider->set_enabled(false);
    item.set_position({0, 0, 0});
    driver.frames(2);
    EXPECT_TRUE(take().empty());
    zone.set_active(false);
    collider->set_enabled(true);
    driver.frames(2);
    EXPECT_EQ(take(), (Journal{"OtherZone:enter Item"}));
    // Active again with the item inside: that is an overlap start.
    zone.set_active(true);
    driver.frames(2);
    EXPECT_EQ(take(), (Journal{"Zone:enter Item"}));
    zone.get<BoxCollider>()->set_enabled(false);
    driver.frames(1);
    zone.get<BoxCollider>()->set_enabled(true);
    driver.frames(1);
    EXPECT_EQ(take(), (Journal{"Zone:enter Item"}));
}

struct OverlapCase {
    const char* name;
    float zone_rotation_z;
    Vec3 zone_scale;
    Vec2 item_at;
    bool enters;
};

// Shown by name in test listings.
void PrintTo(const OverlapCase& c, std::ostream* os) {
    *os << c.name;
}

// The zone is a 4 x 0.5 bar at the origin, the item a 0.4 x 0.4 box.
const OverlapCase kOverlaps[] = {
    {"OnTheBar", 0, {1, 1, 1}, {1.8f, 0}, true},
    {"PastTheEnd", 0, {1, 1, 1}, {2.3f, 0}, false},
    {"RotatedAlongTheDiagonal", 45, {1, 1, 1}, {1.2f, 1.2f}, true},
    {"RotatedAwayFromTheOtherDiagonal", 45, {1, 1, 1}, {1.2f, -1.2f}, false},
    {"ScaledLonger", 0, {1.5f, 1, 1}, {2.9f, 0}, true},
    {"ScaledThicker", 0, {1, 3, 1}, {0, 0.9f}, true},
    {"UnscaledNotThatThick", 0, {1, 1, 1}, {0, 0.9f}, false},
    {"ScaledAndRotated", 90, {2, 1, 1}, {0, 3.9f}, true},
    {"ScaledAndRotatedNotSideways", 90, {2, 1, 1}, {3.9f, 0}, false},
};

class OverlapTest : public PhysicsTest, public ::testing::WithParamInterface<OverlapCase> {};

TEST_P(OverlapTest, EntersOnlyWhereTheTurnedAndScaledZoneIs) {
    const OverlapCase& c = GetParam();
    GameObject& zone = box("Zone", {0, 0, 0}, {4, 0.5f}, true);
    zone.set_euler({0, 0, c.zone_rotation_z});
    zone.set_local_scale(c.zone_scale);
    box("Item", {c.item_at.x, c.item_at.y, 0}, {0.4f, 0.4f});
    driver.frames(1);
    EXPECT_EQ(take(), c.enters ? Journal{"Zone:enter Item"} : Journal{});
}

INSTANTIATE_TEST_SUITE_P(Table, OverlapTest, ::testing::ValuesIn(kOverlaps),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsTest, ZoneTakingTheItemMidCallbackIsSafe) {
    // Two zones over the same item; the first takes it the way a drop target does: switches its
    // collider off and removes its drag. The second zone never hears of it.
    GameObject& first = box("First", {0, 0, 0}, {2, 2}, true);
    box("Second", {0.5f, 0, 0}, {2, 2}, true);
    GameObject& item = box("Item", {5, 0, 0}, {0.5f, 0.5f});
    PhysicsProbe& drag = probe(item, "Drag");
    probe_of(first).when_enter = [&](PhysicsProbe&, BoxCollider& other) {
        other.set_enabled(false);
        other.object().remove(drag);
    };
    item.set_position({0.2f, 0, 0});
    driver.frames(1);
    EXPECT_EQ(take(), (Journal{"First:enter Item"}));
    driver.frames(1);
    EXPECT_TRUE(take().empty());
    // The entry the second zone missed comes when the collider is on again; the first zone sees
    // a new overlap start too.
    item.get<BoxCollider>()->set_enabled(true);
    probe_of(first).when_enter = nullptr;
    driver.frames(1);
    EXPECT_EQ(take(), (Journal{"First:enter Item", "Second:enter Item"}));
}

TEST_F(PhysicsTest, EntryMissedMidPhaseArrivesWhenTheColliderIsBackOn) {
    GameObject& first = box("First", {0, 0, 0}, {2, 2}, true);
    box("Second", {0.5f, 0, 0}, {2, 2}, true);
    GameObject& item = box("Item", {0.2f, 0, 0}, {0.5f, 0.5f});
    probe_of(first).when_enter = [&](PhysicsProbe&, BoxCollider& other) {
        other.set_enabled(false);
    };
    driver.frames(1);
    EXPECT_EQ(take(), (Journal{"First:enter Item"}));
    // On again before the next phase: no phase saw it off, so the first zone sees no new start,
    // but the second zone gets the entry it missed.
    item.get<BoxCollider>()->set_enabled(true);
    driver.frames(1);
    EXPECT_EQ(take(), (Journal{"Second:enter Item"}));
}

TEST_F(PhysicsTest, DestroyingOrDeactivatingMidEntryIsSafe) {
    GameObject& zone = box("Zone", {0, 0, 0}, {2, 2}, true);
    PhysicsProbe& second = probe(zone, "ZoneSecond");
    box("Later", {0, 0.5f, 0}, {2, 2}, true);
    GameObject& item = box("Item", {5, 0, 0}, {0.5f, 0.5f});
    // The zone's first component destroys the entering object: nobody else hears of it.
    probe_of(zone).when_enter = [&](PhysicsProbe& p, BoxCollider& other) {
        p.engine().destroy(other.object());
    };
    item.set_position({0, 0, 0});
    driver.frames(2);
    EXPECT_EQ(take(), (Journal{"Zone:enter Item"}));

    GameObject& next = box("Next", {5, 0, 0}, {0.5f, 0.5f});
    probe_of(zone).when_enter = [&](PhysicsProbe&, BoxCollider&) { zone.set_active(false); };
    second.when_enter = [&](PhysicsProbe&, BoxCollider&) { ADD_FAILURE() << "zone inactive"; };
    next.set_position({0, 0, 0});
    driver.frames(2);
    EXPECT_EQ(take(), (Journal{"Zone:enter Next", "Later:enter Next"}));
}

TEST_F(PhysicsTest, SceneChangeForgetsPressAndOverlaps) {
    box("Zone", {0, 0, 0}, {2, 2}, true);
    box("Item", {0, 0, 0}, {0.5f, 0.5f});
    driver.press_at({0, 0});
    EXPECT_EQ(take(), (Journal{"Item:down", "Zone:enter Item"}));
    EXPECT_EQ(physics.pressed_object(), driver.find("Item")->id());
    physics.on_scene_unloaded();
    EXPECT_TRUE(physics.pressed_object().is_null());
    driver.frames(1);
    EXPECT_EQ(take(), (Journal{"Zone:enter Item"}));
}

} // namespace
} // namespace gloop
