// Scene 7 cheers by itself twice, apart from its zones: when the bus stands at the box, and when
// the door has closed behind the box (1.5 s after "DoorClose"). A cheer is one of the random
// cheer sounds ("TaskSound…") and one of the bursts ("Hit…"), in that frame.
#include "app/autoplay.hpp"
#include "scene_fixture.hpp"

#include <string>

namespace gloop {
namespace {

using Frame = std::int64_t;

class Scene7Cheers : public SceneTest {
protected:
    Frame message_frame(const std::string& name) const {
        for (const auto& e : driver.events("message")) {
            if (e.value("name", std::string()) == name) {
                return e["frame"].get<Frame>();
            }
        }
        return -1;
    }
    // Events of kind `ev` in frame `f` whose `key` starts with `prefix`.
    int in_frame(const std::string& ev, const std::string& key, const std::string& prefix,
                 Frame f) const {
        int n = 0;
        for (const auto& e : driver.events(ev)) {
            n += e["frame"].get<Frame>() == f && e.value(key, std::string()).starts_with(prefix);
        }
        return n;
    }
};

TEST_F(Scene7Cheers, TheBusArrivingAndTheDoorClosingEachCheerOnce) {
    load("scene7");
    Autoplay autoplay(driver.engine());
    driver.engine().set_input_filter([&](PointerState& p) { autoplay.drive(p); });
    when([&] { return count("message", "name", "NextCome") > 0; }, 120);

    const Frame arrived = message_frame("AddDragBox");
    const Frame door_asked = message_frame("DoorClose");
    ASSERT_GE(arrived, 0);
    ASSERT_GE(door_asked, 0);
    const struct {
        const char* moment;
        Frame frame;
    } cheers[] = {
        {"the bus stands at the box", arrived},
        {"the door has closed", door_asked + 90},
    };
    for (const auto& c : cheers) {
        EXPECT_EQ(in_frame("sound", "object", "TaskSound", c.frame), 1) << c.moment;
        EXPECT_EQ(in_frame("particles", "object", "Hit", c.frame), 1) << c.moment;
    }
}

} // namespace
} // namespace gloop
