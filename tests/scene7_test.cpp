// Scene 7 as it ships: the real "scene7" asset driven headless through the pointer, step by step.
// Bottles arriving one by one and seating in their own slots with their resting layers, failed
// drops of a bottle and of the box, the box closing after the sixth, the bus's drives timed by
// their distances, the tyres standing while the door is open, the zones' gates, the controller
// published anew on a later visit, and autoplay playing the scene from the command line.
#include "app/autoplay.hpp"
#include "input/drag_scene7.hpp"
#include "platform/backend/headless/driver.hpp"
#include "platform/core/input.hpp"
#include "platform/media/animation.hpp"
#include "platform/media/particle_effect.hpp"
#include "platform/media/sprite.hpp"
#include "platform/media/sprite_animator.hpp"
#include "platform/physics/box_collider.hpp"
#include "scene_fixture.hpp"
#include "scenes/scene7.hpp"
#include "shell/game_manager.hpp"
#include "zones/packing_collider.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace gloop {
namespace {

constexpr int kHz = 60;
// Where a child lets things go: the middle of the open box, and the bus's side by its door.
constexpr Vec2 kBox{-0.8f, 1.3f};
constexpr Vec2 kBus{3.2f, -2.4f};
// Somewhere neither zone covers.
constexpr Vec2 kNowhere{4.5f, 3.5f};
// The bottles' waiting place on the belt, and the packing zone's point.
constexpr float kWaitX = -4.85f;
constexpr Vec3 kZonePoint{-0.8f, 1.0f, 0};

Vec2 xy(Vec3 v) {
    return {v.x, v.y};
}

std::string numbered(const std::string& base, int n) {
    return base + std::to_string(n);
}

// Frames a duration of game time takes at 60 Hz.
int frames_of(double seconds) {
    return static_cast<int>(std::lround(seconds * kHz));
}

class Scene7Test : public SceneTest {
protected:
    void SetUp() override {
        load("scene7");
        controller = driver.component<scene7>("scene7");
        ASSERT_NE(controller, nullptr);
    }

    GameObject& bottle(int k) { return object(numbered("Bottle", k)); }
    int order(GameObject& o) { return o.get<Sprite>()->order; }
    int cap_order(GameObject& bottle) { return order(*bottle.child(0)); }
    GameManager& session() { return GameManager::Instance(driver.engine()); }
    bool draggable(GameObject& item) {
        return item.get<DragScene7>() != nullptr && item.get<BoxCollider>()->enabled();
    }

    // The trace frame of the last event of a kind whose `key` is `value`; -1 when there is none.
    int frame_of(const std::string& ev, const std::string& key, const std::string& value) const {
        int frame = -1;
        for (const auto& e : driver.events(ev)) {
            if (e.value(key, std::string()) == value) {
                frame = e["frame"].get<int>();
            }
        }
        return frame;
    }
    int message_frame(const std::string& name) const { return frame_of("message", "name", name); }
    int now() { return static_cast<int>(driver.engine().clock().frame); }
    // Runs until `done`, failing if it never holds.
    void wait_for(const std::function<bool()>& done, double max_seconds) {
        when(done, max_seconds);
    }

    // Waits until bottle k can be dragged and its drag has taken its resting place.
    void wait_for_bottle(int k) {
        wait_for([&] { return draggable(bottle(k)); }, 6);
        driver.frames(1);
    }
    // Carries an item towards `to` until a zone takes it (its drag component goes), then lets go;
    // returns the frame it was taken in (-1 when no zone took it).
    int carry(GameObject& item, Vec2 to) {
        const Vec2 from = xy(item.position());
        driver.press_at(from);
        int taken = -1;
        for (int step = 1; step <= 30; ++step) {
            const float f = static_cast<float>(step) / 30;
            driver.move_to({from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f});
            if (!drag_of(item)) {
                taken = now();
                break;
            }
        }
        driver.release();
        return taken;
    }
    // Packs bottle 1 to 6 in turn; returns once the sixth is seated and the box has closed.
    void pack_all() {
        for (int k = 1; k <= 6; ++k) {
            wait_for_bottle(k);
            ASSERT_GT(carry(bottle(k), kBox), 0) << k;
        }
        wait_for([&] { return count("message", "name", "BottlesIn") == 6; }, 3);
    }
    // Packs the six bottles and waits until the box can be dragged into the bus.
    void pack_and_wait_for_bus() {
        pack_all();
        wait_for([&] { return draggable(object("PackBox")); }, 20);
        driver.frames(1);
    }

    scene7* controller = nullptr;
};

TEST_F(Scene7Test, StartsWithTheBeltRunningAndCallsTheFirstBottleAfterASecond) {
    EXPECT_EQ(controller->counter, 0);
    EXPECT_EQ(session().Counter, 0);
    EXPECT_FALSE(driver.backend().fullscreen());
    EXPECT_EQ(count("particles", "object", "EndP2"), 1);
    EXPECT_TRUE(object("Belt").get<SpriteAnimator>()->playing());
    EXPECT_FALSE(object("PackBox").active_self());
    EXPECT_TRUE(object("OpenBox").active_self());
    for (const char* arrow : {"Arrow1", "Arrow2", "Arrow3"}) {
        EXPECT_FLOAT_EQ(alpha(arrow), 0.0f) << arrow;
    }
    for (int k = 1; k <= 6; ++k) {
        EXPECT_FALSE(bottle(k).get<BoxCollider>()->enabled()) << k;
    }

    const int started = frame_of("particles", "object", "EndP2");
    wait_for([&] { return controller->counter == 1; }, 2);
    EXPECT_EQ(frame_of("call", "operation", "BottlesIn") - started, frames_of(1.0));
    EXPECT_EQ(session().Counter, 1);
}

// Each bottle: it slides to the box (0.75 s wait, 2 s), the belt stops, the hint shows and only
// that bottle can be dragged; held, it rises with its cap; taken, it drops 1.5 above the zone,
// is moved to its own slot and shrinks, with its own resting layer; the next one is called only
// then.
TEST_F(Scene7Test, EachBottleArrivesAloneAndSeatsInItsOwnSlot) {
    for (int k = 1; k <= 6; ++k) {
        SCOPED_TRACE("bottle " + std::to_string(k));
        GameObject& b = bottle(k);
        const int rest = order(b);
        wait_for([&] { return controller->counter == k; }, 2);
        const int called = now();
        wait_for([&] { return draggable(b); }, 4);
        EXPECT_EQ(now() - called, frames_of(0.75 + 2.0));
        EXPECT_FLOAT_EQ(b.position().x, kWaitX);
        EXPECT_FALSE(object("Belt").get<SpriteAnimator>()->playing());
        const float wheel = object("Wheel1").euler().z;
        EXPECT_FLOAT_EQ(alpha("Arrow1"), 1.0f);
        if (k < 6) {
            EXPECT_EQ(bottle(k + 1).get<DragScene7>(), nullptr);
            EXPECT_FALSE(bottle(k + 1).get<BoxCollider>()->enabled());
        }
        driver.frames(1);
        EXPECT_FLOAT_EQ(object("Wheel1").euler().z, wheel) << "the wheels stand with the belt";

        driver.press_at(xy(b.position()));
        EXPECT_EQ(order(b), 100);
        EXPECT_EQ(cap_order(b), 101);
        EXPECT_EQ(session().DragSortOrder, rest);
        EXPECT_TRUE(driver.logged("SortOrder =" + std::to_string(rest)));
        EXPECT_FLOAT_EQ(alpha("Arrow1"), 0.0f);
        EXPECT_FLOAT_EQ(alpha("Arrow2"), 1.0f);
        driver.release();

        const int taken = carry(b, kBox);
        ASSERT_GT(taken, 0);
        EXPECT_TRUE(
            driver.logged(" Collide with Packing Box the  Bottle is =Bottle" + std::to_string(k)));
        EXPECT_FALSE(b.get<BoxCollider>()->enabled());
        EXPECT_EQ(order(b), rest);
        EXPECT_EQ(cap_order(b), rest + 1);
        EXPECT_FLOAT_EQ(alpha("Arrow1"), 0.0f);
        EXPECT_FLOAT_EQ(alpha("Arrow2"), 0.0f);
        EXPECT_EQ(controller->counter, k) << "the next bottle waits for the seating";

        const Vec3 slot = object(numbered("BottleInside", k)).local_position();
        wait_for([&] { return count("message", "name", "BottlesIn") == k; }, 3);
        EXPECT_EQ(now() - taken, frames_of(0.2 + 1.0));
        EXPECT_EQ(controller->counter, k < 6 ? k + 1 : 0);
        EXPECT_EQ(b.position(), slot);
        EXPECT_EQ(b.local_scale(), (Vec3{0.3f, 0.3f, 0.3f}));
        EXPECT_EQ(order(b), rest);
        EXPECT_EQ(cap_order(b), rest + 1);
    }
    EXPECT_EQ(count("message", "name", "BottlesIn"), 6);
}

TEST_F(Scene7Test, ATakenBottleIsSetDownAboveTheZonesPoint) {
    wait_for_bottle(1);
    carry(bottle(1), kBox);
    const Vec3 p = bottle(1).position();
    EXPECT_NEAR(p.x, kZonePoint.x, 1e-4f);
    EXPECT_NEAR(p.y, kZonePoint.y + 1.5f, 1e-4f);
    driver.advance(0.1);
    EXPECT_NEAR(bottle(1).position().y, kZonePoint.y + 1.5f, 1e-4f) << "0.2 s before it moves";
}

// A failed drop puts the item back with its order and the hints as they were at rest; the
// arrows keep the colours the scene gave them.
TEST_F(Scene7Test, AFailedDropPutsTheItemAndTheHintsBack) {
    struct Case {
        const char* item;
        const char* rest_hint; // shown at rest, hidden while held
        const char* held_hint; // hidden at rest, shown while held
    };
    const Case cases[] = {{"Bottle1", "Arrow1", "Arrow2"}, {"PackBox", "Arrow2", "Arrow3"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        if (std::string(c.item) == "PackBox") {
            pack_and_wait_for_bus();
        } else {
            wait_for_bottle(1);
        }
        GameObject& item = object(c.item);
        const Vec3 rest = item.position();
        const int rest_order = order(item);
        const Color rest_hint = color(c.rest_hint);
        const Color held_hint = color(c.held_hint);
        EXPECT_FLOAT_EQ(rest_hint.a, 1.0f);
        EXPECT_FLOAT_EQ(held_hint.a, 0.0f);
        const int clicks = count("sound", "object", "ClickSound");

        driver.press_at(xy(rest));
        driver.move_to(kNowhere);
        EXPECT_EQ(order(item), 100);
        EXPECT_EQ(color(c.rest_hint), (Color{rest_hint.r, rest_hint.g, rest_hint.b, 0}));
        EXPECT_EQ(color(c.held_hint), (Color{held_hint.r, held_hint.g, held_hint.b, 1}));
        EXPECT_EQ(count("sound", "object", "ClickSound"), clicks + 1);
        const int sort_order = session().DragSortOrder;
        driver.release();

        EXPECT_EQ(item.position(), rest);
        EXPECT_EQ(order(item), rest_order);
        EXPECT_EQ(color(c.rest_hint), rest_hint);
        EXPECT_EQ(color(c.held_hint), held_hint);
        EXPECT_EQ(session().DragSortOrder, sort_order);
        EXPECT_TRUE(draggable(item));
        if (item.child_count() > 0) {
            EXPECT_EQ(cap_order(item), rest_order + 1);
        }
    }
    EXPECT_EQ(color("Arrow1").g, 0.82f) << "the scene tints the bottle hint";
    EXPECT_EQ(color("Arrow3").r, 0.8f) << "the scene tints the bus hint";
}

TEST_F(Scene7Test, TheBoxClosesAfterTheSixthBottleAndHops) {
    pack_all();
    EXPECT_EQ(controller->counter, 0);
    EXPECT_EQ(session().Counter, 0);
    EXPECT_EQ(count("message", "name", "BottlesIn"), 6);
    EXPECT_FALSE(object("PackingCollider").get<BoxCollider>()->enabled());
    EXPECT_FALSE(object("OpenBox").active_self());
    for (int k = 1; k <= 6; ++k) {
        EXPECT_FALSE(bottle(k).active_self()) << k;
        EXPECT_FALSE(object(numbered("BottleInside", k)).active_self()) << k;
    }
    GameObject& box = object("PackBox");
    EXPECT_TRUE(box.active_self());
    EXPECT_FALSE(box.get<BoxCollider>()->enabled());
    const Vec3 rest = box.position();
    const int closed = now();
    driver.advance(0.35);
    EXPECT_GT(box.position().y, rest.y + 0.5f) << "mid-hop";
    wait_for([&] { return frame_of("call", "operation", "BusIn") > 0; }, 3);
    EXPECT_EQ(now() - closed, frames_of(0.7 + 1.0));
    EXPECT_EQ(box.position(), rest);
    EXPECT_EQ(object("Bus").position().x, -14.0f) << "the bus waits out its 0.1 s";
}

// The bus drives at 4 units a second after 0.1 s: in from x -14 to 2, out from 2 to 10. Its
// tyres turn while it moves and stand while its door is open.
TEST_F(Scene7Test, TheBusDrivesByDistanceOverFourAndStandsWithItsDoorOpen) {
    pack_all();
    GameObject& bus = object("Bus");
    GameObject& tyre = object("tyre1");
    GameObject& door = object("Door");
    wait_for([&] { return frame_of("call", "operation", "BusIn") > 0; }, 3);
    const int bus_in = frame_of("call", "operation", "BusIn");
    driver.advance(1);
    const float turning = tyre.euler().z;
    driver.frames(1);
    EXPECT_NE(tyre.euler().z, turning) << "the tyres roll on the way in";

    wait_for([&] { return message_frame("AddDragBox") > 0; }, 6);
    EXPECT_EQ(message_frame("AddDragBox") - bus_in, frames_of(0.1 + 16.0 / 4));
    EXPECT_EQ(bus.position(), (Vec3{2, 0.33f, 0}));
    const float parked = tyre.euler().z;
    const int arrived = now();
    wait_for([&] { return draggable(object("PackBox")); }, 3);
    EXPECT_EQ(now() - arrived, frames_of(1.5));
    EXPECT_FLOAT_EQ(door.local_position().x, -1.0f);
    EXPECT_FLOAT_EQ(alpha("Arrow2"), 1.0f);
    EXPECT_FLOAT_EQ(tyre.euler().z, parked) << "the tyres stand while the door is open";
    driver.frames(1);

    GameObject& box = object("PackBox");
    const int taken = carry(box, kBus);
    ASSERT_GT(taken, 0);
    EXPECT_TRUE(driver.logged(" Collide with Bus the  Box is =PackBox"));
    EXPECT_FALSE(box.get<BoxCollider>()->enabled());
    EXPECT_EQ(box.get<DragScene7>(), nullptr);
    EXPECT_FLOAT_EQ(alpha("Arrow2"), 0.0f);
    EXPECT_FLOAT_EQ(alpha("Arrow3"), 0.0f);
    const Vec3 doorway = bus.child(4)->local_position();
    EXPECT_EQ(box.local_position(), (Vec3{doorway.x + 2, doorway.y, doorway.z}));
    EXPECT_EQ(order(box), 100);
    driver.advance(1);
    EXPECT_EQ(order(box), 100) << "on top until it has vanished";
    EXPECT_FLOAT_EQ(tyre.euler().z, parked);

    wait_for([&] { return message_frame("DoorClose") > 0; }, 2);
    EXPECT_EQ(message_frame("DoorClose") - taken, frames_of(1.5));
    EXPECT_EQ(box.local_scale(), (Vec3{0, 0, 0}));
    const int closing = now();
    wait_for([&] { return door.local_position().x == 0.315f; }, 2);
    EXPECT_EQ(now() - closing, frames_of(1.5));
    const int leaving = now();
    driver.advance(0.5);
    EXPECT_NE(tyre.euler().z, parked) << "the tyres roll again as it leaves";

    wait_for([&] { return message_frame("NextCome") > 0; }, 4);
    EXPECT_EQ(message_frame("NextCome") - leaving, frames_of(0.1 + 8.0 / 4));
    EXPECT_EQ(bus.position(), (Vec3{10, 0.33f, 0}));
}

TEST_F(Scene7Test, TheNextButtonLandsThenCheersAndLoadsScene8) {
    pack_and_wait_for_bus();
    carry(object("PackBox"), kBus);
    wait_for([&] { return message_frame("NextCome") > 0; }, 8);
    const int next_come = message_frame("NextCome");
    GameObject& next = object("Next");
    EXPECT_FALSE(object("GoodText").get<Animation>()->enabled()) << "feedback waits for landing";
    wait_for([&] { return next.get<BoxCollider>()->enabled(); }, 4);
    EXPECT_EQ(now() - next_come, frames_of(1 + 2));
    EXPECT_NEAR(next.position().x, 5.25f, 1e-4f);
    EXPECT_NEAR(next.position().y, -1.25f, 1e-4f);
    EXPECT_EQ(frame_of("sound", "object", "TaskSound6"), now());
    EXPECT_EQ(frame_of("particles", "object", "StarPP1"), now());
    EXPECT_TRUE(object("GoodText").get<Animation>()->enabled());
    EXPECT_EQ(count("load", "scene", "scene8"), 0);
    driver.tap("Next");
    driver.advance(0.1);
    EXPECT_EQ(count("load", "scene", "scene8"), 1);
}

// The packing zone acts only on its own object and the bottle in play, and a bottle it cannot
// seat stays the player's.
enum class Spoil { OtherNumber, RenamedZone, NoSlot };
struct GateCase {
    const char* name;
    Spoil spoil;
    bool logs_take; // the take is logged before the slot is looked up
};

void PrintTo(const GateCase& c, std::ostream* os) {
    *os << c.name;
}

class PackingGate : public Scene7Test, public ::testing::WithParamInterface<GateCase> {};

TEST_P(PackingGate, LeavesTheBottleDraggable) {
    const GateCase& c = GetParam();
    wait_for_bottle(1);
    GameObject& b = bottle(1);
    const int rest = order(b);
    switch (c.spoil) {
    case Spoil::OtherNumber:
        session().Counter = 2;
        break;
    case Spoil::RenamedZone:
        object("PackingCollider").set_name("OldBox");
        break;
    case Spoil::NoSlot:
        controller->BottlesInside.clear();
        break;
    }
    EXPECT_EQ(carry(b, kBox), -1);
    EXPECT_NE(b.get<DragScene7>(), nullptr);
    EXPECT_TRUE(b.get<BoxCollider>()->enabled());
    EXPECT_EQ(order(b), rest);
    EXPECT_EQ(b.local_scale(), (Vec3{1, 1, 1}));
    EXPECT_EQ(driver.logged(" Collide with Packing Box the  Bottle is =Bottle1"), c.logs_take);
    driver.advance(2);
    EXPECT_EQ(count("message", "name", "BottlesIn"), 0);
}

const GateCase kGates[] = {
    {"AnotherBottlesNumber", Spoil::OtherNumber, false},
    {"ZoneObjectOfAnotherName", Spoil::RenamedZone, false},
    {"NoSlotForTheBottle", Spoil::NoSlot, true},
};
INSTANTIATE_TEST_SUITE_P(Table, PackingGate, ::testing::ValuesIn(kGates),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Scene7Test, AnotherBottleNumberIsDraggedFreely) {
    wait_for_bottle(1);
    session().Counter = 2;
    GameObject& b = bottle(1);
    const int rest = order(b);
    driver.drag(xy(b.position()), kNowhere);
    EXPECT_NEAR(b.position().x, kNowhere.x, 1e-3f);
    EXPECT_NEAR(b.position().y, kNowhere.y, 1e-3f);
    EXPECT_EQ(order(b), rest);
    EXPECT_FLOAT_EQ(alpha("Arrow1"), 1.0f);
    EXPECT_FLOAT_EQ(alpha("Arrow2"), 0.0f);
    EXPECT_EQ(count("sound", "object", "ClickSound"), 0);
    EXPECT_FALSE(driver.logged("SortOrder =30"));
}

TEST_F(Scene7Test, TheBusTakesOnlyTheBox) {
    pack_and_wait_for_bus();
    object("PackBox").set_name("Parcel");
    GameObject& box = object("Parcel");
    EXPECT_EQ(carry(box, kBus), -1);
    EXPECT_NE(box.get<DragScene7>(), nullptr);
    EXPECT_TRUE(box.get<BoxCollider>()->enabled());
    driver.advance(2);
    EXPECT_EQ(count("message", "name", "DoorClose"), 0);
}

// A later visit replaces the controller that went with the earlier scene, and the packing zone
// seats bottles in the new scene's slots.
TEST_F(Scene7Test, ALaterVisitPublishesTheNewController) {
    Engine& engine = driver.engine();
    EXPECT_EQ(PackingTarget::InstanceScene7(engine), controller->id());
    const ComponentId first = controller->id();
    for (const char* between : {"scene2", "scene7"}) {
        engine.load_scene(between);
        driver.frames(2);
    }
    controller = driver.component<scene7>("scene7");
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(engine.get(first), nullptr);
    EXPECT_EQ(PackingTarget::InstanceScene7(engine), controller->id());
    EXPECT_EQ(PackingTarget::live(engine), controller);

    object("BottleInside1").set_local_position({-2, 1.2f, 0});
    wait_for_bottle(1);
    carry(bottle(1), kBox);
    wait_for([&] { return controller->counter == 2; }, 3);
    EXPECT_EQ(bottle(1).position(), (Vec3{-2, 1.2f, 0}));
}

// Autoplay, the game playing itself through the pointer only, packs the six bottles, loads the
// box and taps Next, which asks for "scene8".
TEST_F(Scene7Test, AutoplayPlaysTheSceneThroughToScene8) {
    Autoplay autoplay(driver.engine());
    driver.engine().set_input_filter([&](PointerState& pointer) { autoplay.drive(pointer); });
    when([&] { return count("load", "scene", "scene8") == 1; }, 120);
    int packed = 0, loaded = 0;
    for (const auto& e : driver.events("log")) {
        const std::string text = e.value("text", std::string());
        packed += text.starts_with(" Collide with Packing Box the  Bottle is =");
        loaded += text == " Collide with Bus the  Box is =PackBox";
    }
    EXPECT_EQ(packed, 6);
    EXPECT_EQ(loaded, 1);
    EXPECT_GT(count("message", "name", "NextButton"), 0);
}

} // namespace
} // namespace gloop
