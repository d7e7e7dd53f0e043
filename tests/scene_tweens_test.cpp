// The tweens the scenes start, as a player sees them: for each, the object by name, what it
// drives, the frame of the scene event it follows, how long it waits and how long it runs (in
// frames) and its curve, checked by where the object stands at the end of the wait, at half time
// and at the end. The scenes play themselves (autoplay), so the tables hold however a scene's
// script is written; the shared valve turn is one of the rows on scenes 2 and 4.
#include "app/autoplay.hpp"
#include "platform/core/ease.hpp"
#include "platform/tween/tween.hpp"
#include "scene_fixture.hpp"

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace gloop {
namespace {

using Frame = std::int64_t;

// The scene event a tween follows: the frame of the first trace event of kind `ev` whose `key`
// is `value` (and, with `arg` >= 0, whose argument is `arg`).
struct SceneEvent {
    const char* ev;
    const char* key;
    const char* value;
    int arg = -1;
};

struct ExpectedTween {
    const char* object;
    const char* property; // "position", "rotation", "scale", ...
    SceneEvent after;
    Frame wait;     // frames from the event to the start of the motion
    Frame duration; // frames of one play
    Ease ease;
    int loops = 1; // -1: for ever
    // Frames into the motion of the middle sample; -1: half time. (A loop that is paused before
    // its half is sampled earlier.)
    Frame middle = -1;
    // Whether it is still at its end after its last frame (a completion may move it on at once).
    bool stays_at_end = true;
};

struct SceneTweens {
    const char* scene;
    const char* until; // the play ends once this operation has been called or sent
    std::vector<ExpectedTween> tweens;
};

void PrintTo(const SceneTweens& s, std::ostream* os) {
    *os << s.scene;
}

float angle_gap(float a, float b) {
    const float d = std::fmod(std::fabs(a - b), 360.0f);
    return std::min(d, 360.0f - d);
}

class SceneTweensTest : public SceneTest, public ::testing::WithParamInterface<SceneTweens> {
protected:
    struct Started {
        std::string object;
        std::string property;
        TweenStart start;
        Frame frame;
    };
    Frame frame() { return static_cast<Frame>(driver.engine().clock().frame); }

    // What the object shows of a property, as the tween writes it.
    Vec3 value_of(GameObject& o, const std::string& property) {
        if (property == "rotation") {
            return o.euler();
        }
        if (property == "local rotation") {
            return o.local_euler();
        }
        if (property == "scale") {
            return o.local_scale();
        }
        if (property.starts_with("local")) {
            return o.local_position();
        }
        return o.position();
    }

    // Plays the scene by itself to its end, noting every tween start and, every frame, the
    // values of the objects in the table.
    void play() {
        const auto errors = driver.start(GetParam().scene);
        ASSERT_TRUE(errors.empty()) << errors.front().to_string();
        driver.engine().tweens().observe_starts([this](const TweenStart& s) {
            GameObject* o = driver.engine().get(s.object);
            started.push_back({o ? o->name() : "", std::string(s.property), s, frame()});
        });
        Autoplay autoplay(driver.engine());
        driver.engine().set_input_filter([&](PointerState& p) { autoplay.drive(p); });
        const std::string until = GetParam().until;
        for (int i = 0; i < 60 * 120; ++i) {
            driver.frames(1);
            for (const ExpectedTween& t : GetParam().tweens) {
                if (GameObject* o = driver.find(t.object)) {
                    samples[std::string(t.object) + " " + t.property][frame()] =
                        value_of(*o, t.property);
                }
            }
            if (count("call", "operation", until) + count("message", "name", until) > 0) {
                break;
            }
        }
        driver.engine().tweens().observe_starts({});
        driver.engine().set_input_filter({});
    }
    Frame event_frame(const SceneEvent& e) const {
        for (const auto& j : driver.events(e.ev)) {
            if (j.value(e.key, std::string()) == e.value &&
                (e.arg < 0 || j.value("arg", -1) == e.arg)) {
                return j["frame"].get<Frame>();
            }
        }
        return -1;
    }
    // The sample of the tween's object and property in frame `f` (the value the frame ended
    // with).
    const Vec3* sample(const ExpectedTween& t, Frame f) const {
        const auto o = samples.find(std::string(t.object) + " " + t.property);
        if (o == samples.end()) {
            return nullptr;
        }
        const auto s = o->second.find(f);
        return s == o->second.end() ? nullptr : &s->second;
    }
    void expect_at(const ExpectedTween& t, Frame f, Vec3 want, const char* when) {
        const Vec3* got = sample(t, f);
        ASSERT_NE(got, nullptr) << t.object << " not seen in frame " << f;
        const std::string p = t.property;
        const bool angles = p.ends_with("rotation");
        // A property of one axis ("position.x") is compared on that axis only.
        // A jump's ease drives it along x; its height is an arc.
        const bool only_x = p.ends_with(".x") || p == "jump", only_y = p.ends_with(".y");
        const float gaps[] = {only_y   ? 0
                              : angles ? angle_gap(got->x, want.x)
                                       : std::fabs(got->x - want.x),
                              only_x   ? 0
                              : angles ? angle_gap(got->y, want.y)
                                       : std::fabs(got->y - want.y),
                              only_x || only_y ? 0
                              : angles         ? angle_gap(got->z, want.z)
                                               : std::fabs(got->z - want.z)};
        for (float gap : gaps) {
            EXPECT_LT(gap, 1e-2f) << t.object << " " << p << " " << when << ": (" << got->x << ", "
                                  << got->y << ", " << got->z << "), not (" << want.x << ", "
                                  << want.y << ", " << want.z << ")";
        }
    }

    std::vector<Started> started;
    // By "object property", by frame.
    std::map<std::string, std::map<Frame, Vec3>> samples;
};

TEST_P(SceneTweensTest, EachTweenWaitsRunsAndEasesAsTheSceneSays) {
    play();
    for (const ExpectedTween& t : GetParam().tweens) {
        SCOPED_TRACE(std::string(t.object) + " " + t.property);
        const Frame event = event_frame(t.after);
        ASSERT_GE(event, 0) << "no " << t.after.value;
        // The start of that object and property when the wait is over: a tween without a delay
        // begins moving in the frame after the one that asked for it.
        const Started* s = nullptr;
        for (const Started& c : started) {
            // A one-axis row ("position.x") is met by a tween of that axis or of all three.
            const std::string p = t.property;
            const bool same = c.property == p || p.starts_with(c.property + ".");
            const bool due = c.frame == event + t.wait || c.frame == event + t.wait + 1;
            if (c.object == t.object && same && due) {
                s = &c;
                break;
            }
        }
        ASSERT_NE(s, nullptr) << "did not start " << t.wait << " frames after " << t.after.value;
        EXPECT_NEAR(s->start.duration * 60, static_cast<double>(t.duration), 1e-2);
        EXPECT_EQ(ease_name(s->start.ease), ease_name(t.ease));
        EXPECT_EQ(s->start.loops, t.loops);
        const Vec3 from = s->start.from, to = s->start.to;
        const Frame middle = t.middle >= 0 ? t.middle : t.duration / 2;
        const float along =
            ease(t.ease, static_cast<float>(middle) / static_cast<float>(t.duration));
        // Still at its start when its wait is over, along its curve in the middle (half time),
        // and at its end once the time is up.
        expect_at(t, event + t.wait, from, "at the end of its wait");
        expect_at(t, event + t.wait + middle, from + (to - from) * along, "in the middle");
        if (t.loops == 1 && t.stays_at_end) {
            expect_at(t, event + t.wait + t.duration, to, "at its end");
        }
    }
}

const SceneEvent kGol1Sent{"message", "name", "GolButton", 1};
const SceneEvent kContainerIn{"call", "operation", "ContainerIn"};
const SceneEvent kContainerOut{"call", "operation", "ContainerOut"};
const SceneEvent kNextCome{"call", "operation", "NextCome"};
const SceneEvent kMachine1Took{"trigger", "zone", "MachineCollider1"};
const SceneEvent kMachine2Took{"trigger", "zone", "MachineCollider2"};
const SceneEvent kBusIn{"call", "operation", "BusIn"};
const SceneEvent kBusArrived{"message", "name", "AddDragBox"};
const SceneEvent kDoorClose{"message", "name", "DoorClose"};
const SceneEvent kBusCalledNext{"message", "name", "NextCome"};

// The scene's load; its first frame, in which it starts, is the one after.
SceneEvent loaded(const char* scene) {
    return {"scene", "name", scene};
}

// clang-format off
// The Next button's entrance, shared by the scenes: it jumps in 2 s after a wait of the scene's.
ExpectedTween next_jumps_in(Frame wait) {
    return {"Next", "jump", kNextCome, wait, 120, Ease::OutQuad};
}

const SceneTweens kScenes[] = {
    {"mainmenu", "play", {
        {"man", "position", loaded("mainmenu"), 31, 60, Ease::OutQuad},
        {"text", "jump", loaded("mainmenu"), 121, 60, Ease::OutQuad},
        {"play", "jump", loaded("mainmenu"), 181, 90, Ease::OutQuad},
        {"rate", "jump", loaded("mainmenu"), 271, 120, Ease::OutQuad},
    }},
    {"scene1", "NextButton", {
        {"PopUp", "scale", loaded("scene1"), 1, 60, Ease::OutQuad},
        {"PopUp", "scale", {"message", "name", "OKButton"}, 9, 60, Ease::OutQuad},
        // A picked item rides the belt off 0.2 s after the belt took it, in 2.5 s.
        {"Glue", "position", {"trigger", "other", "Glue"}, 12, 150, Ease::OutQuad},
        {"Strawberry", "position", {"trigger", "other", "Strawberry"}, 12, 150, Ease::OutQuad},
        next_jumps_in(60),
    }},
    {"scene2", "BowlLayerScaleUp", {
        // The shared valve turn: 2 s after 0.1 s, linear.
        {"Gol1", "rotation", kGol1Sent, 6, 120, Ease::Linear},
    }},
    {"scene3", "NextButton", {
        {"Gol1", "rotation", kGol1Sent, 6, 120, Ease::Linear},
        // Each machine draws the bottle to its pouring point 0.2 s after taking it, in 1 s, then
        // tips it in 1 s.
        {"Bottle1", "position", kMachine1Took, 12, 60, Ease::OutQuad},
        {"Bottle1", "rotation", kMachine1Took, 72, 60, Ease::OutQuad},
        {"Bottle1", "position", kMachine2Took, 12, 60, Ease::OutQuad},
        {"Bottle1", "rotation", kMachine2Took, 72, 60, Ease::OutQuad},
    }},
    {"scene4", "NextButton", {
        {"Container", "position", kContainerIn, 0, 240, Ease::Linear},
        {"Valve1", "rotation", kGol1Sent, 6, 120, Ease::Linear},
        // The slime pours for 1.5 s and rises in 2 s: full 3.5 s after the tap.
        {"BaseLayer1", "scale", kGol1Sent, 90, 120, Ease::OutQuad},
        {"Container", "position", kContainerOut, 0, 180, Ease::OutQuad},
        next_jumps_in(120),
    }},
    {"scene5", "NextButton", {
        {"Container", "position", kContainerIn, 0, 240, Ease::Linear},
        // The glitter rises at once, in 2 s.
        {"BaseLayer1", "scale", kGol1Sent, 0, 120, Ease::OutQuad},
        {"Container", "position", kContainerOut, 0, 180, Ease::OutQuad},
        next_jumps_in(60),
    }},
    {"scene6", "LidShow", {
        {"Cup1", "position.x", {"call", "operation", "CupsIn"}, 0, 60, Ease::OutQuad},
        // The crane: the rod down in 1 s, the levers close in 1 s, the rod up 2 s later in 1 s,
        // then the arm carries the cup over (1 s wait, 1.5 s) and goes back (1 s wait, 1.5 s).
        {"Rod1", "local position.y", {"message", "name", "MachineButton1"}, 0, 60, Ease::OutQuad},
        {"Lever1", "local rotation", {"message", "name", "MachineButton1"}, 60, 60, Ease::OutQuad},
        {"Lever2", "local rotation", {"message", "name", "MachineButton1"}, 60, 60, Ease::OutQuad},
        {"Rod1", "local position.y", {"message", "name", "MachineButton1"}, 180, 60, Ease::OutQuad},
        {"MachineBtn1", "position.x", {"message", "name", "MachineButton1"}, 300, 90, Ease::OutQuad},
        {"MachineBtn1", "position.x", {"message", "name", "MachineButton1"}, 450, 90, Ease::OutQuad},
        {"Cup1", "position.x", {"call", "operation", "LidPlace"}, 0, 120, Ease::OutQuad},
    }},
    {"scene7", "NextButton", {
        {"Bottle1", "position.x", {"call", "operation", "BottlesIn"}, 45, 120, Ease::OutQuad},
        // The bus drives in at 4 units a second (16 units) after 0.1 s, its tyres turning at
        // 200 degrees a second, until it stops at the box.
        {"Bus", "position", kBusIn, 6, 240, Ease::Linear},
        {"tyre1", "rotation", kBusIn, 6, 522, Ease::Linear, -1, 120},
        {"tyre2", "rotation", kBusIn, 6, 522, Ease::Linear, -1, 120},
        {"Door", "local position.x", kBusArrived, 0, 90, Ease::OutQuad},
        {"PackBox", "scale", {"trigger", "zone", "BusCollider"}, 0, 90, Ease::OutQuad},
        {"Door", "local position.x", kDoorClose, 0, 90, Ease::OutQuad},
        // Out once the door has closed: 8 units after 0.1 s.
        {"Bus", "position", kDoorClose, 96, 120, Ease::Linear},
        {"Next", "jump", kBusCalledNext, 60, 120, Ease::OutQuad},
    }},
    {"scene8", "ButtonsIn", {
        // The background car crosses in 5.4 s; arrived, it starts again from the right.
        {"Car", "position", loaded("scene8"), 1, 324, Ease::Linear, 1, -1, false},
        {"Main Camera", "position.x", {"call", "operation", "CameraMove"}, 0, 270, Ease::Linear},
        // The drive buttons rise in turn once the camera has arrived, and sink as the bus
        // leaves.
        {"Left", "position.y", {"call", "operation", "CameraMove"}, 270, 60, Ease::OutQuad},
        {"Right", "position.y", {"call", "operation", "CameraMove"}, 330, 60, Ease::OutQuad},
        {"Left", "position.y", {"message", "name", "BusOut"}, 0, 30, Ease::OutQuad},
        {"Right", "position.y", {"message", "name", "BusOut"}, 0, 30, Ease::OutQuad},
    }},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Scenes, SceneTweensTest, ::testing::ValuesIn(kScenes),
                         [](const ::testing::TestParamInfo<SceneTweens>& info) {
                             return std::string(info.param.scene);
                         });

} // namespace
} // namespace gloop
