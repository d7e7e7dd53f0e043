// A scene's script as one routine: waiting for an entry point (Signal), for a control's tap and
// for a zone's take-over, and the load check of the operations code runs later by name.
#include "input/tapped.hpp"
#include "input/touch_button.hpp"
#include "platform/backend/headless/driver.hpp"
#include "platform/physics/box_collider.hpp"
#include "platform/tween/tween.hpp"
#include "platform/world/engine.hpp"
#include "platform/world/scene_file.hpp"
#include "platform/world/signal.hpp"
#include "zones/trigger_zone.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gloop {
namespace {

// A controller whose routines wait for its entry points and for a control's tap.
class TapProbe : public Component {
public:
    static constexpr std::string_view kTypeName = "ScriptTapProbe";
    static void describe(TypeBuilder<TapProbe>& t) {
        t.op<&TapProbe::Go>("Go");
        t.op<&TapProbe::Tapped>("Tapped");
        t.op<&TapProbe::Plain>("Plain");
    }

    Signal Go;     // an entry point with no body of its own
    Signal Tapped; // the one the control's touch button names
    void Plain() { seen.push_back("Plain"); }

    std::vector<std::string> seen;

    Routine wait_go(std::string who) {
        co_await Go;
        seen.push_back(who);
    }
    Routine wait_go_twice() {
        co_await Go;
        seen.push_back("first");
        co_await Go;
        seen.push_back("second");
    }
    Routine wait_tap(ObjectRef control) {
        co_await tapped(control);
        seen.push_back("tapped");
    }
};
GLOOP_REGISTER_COMPONENT(TapProbe)

// A zone that takes every item entering it and tells its controller.
class TakeZone : public TriggerZone {
public:
    static constexpr std::string_view kTypeName = "ScriptTakeZone";
    static constexpr ControllerCall kPlain{"Plain"};
    static void describe(TypeBuilder<TakeZone>& t) { describe_zone(t, "Controller", {kPlain}); }
    void on_trigger_enter(BoxCollider& other) override {
        if (take_over(other, {.zone_name = "Zone"})) {
            tell_controller(kPlain);
            tell_controller(kUnlisted);
        }
    }
    // Written at a call site but missing from describe_zone, so the load check never saw it.
    static constexpr ControllerCall kUnlisted{"Go"};
};
GLOOP_REGISTER_COMPONENT(TakeZone)

class ScriptTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(driver.start("first").empty());
        controller = driver.engine().create_object("Controller").add<TapProbe>();
    }
    // A control whose touch button sends `message` to the controller when tapped.
    GameObject& control(const std::string& message) {
        GameObject& c = driver.engine().create_object("Control");
        TouchButton* button = c.add<TouchButton>();
        button->targetObject = controller->object().ref();
        button->TouchUp = message;
        return c;
    }
    std::size_t routines() {
        std::size_t n = 0;
        driver.engine().for_each_routine([&](const Component*, bool) { ++n; });
        return n;
    }
    // Whether a log line holds `part`.
    bool logged(const std::string& part) const {
        for (const std::string& line : driver.logs()) {
            if (line.find(part) != std::string::npos) {
                return true;
            }
        }
        return false;
    }
    void send(const std::string& op) {
        controller->seen.push_back("send " + op);
        driver.engine().send_message(controller->object(), op);
        controller->seen.push_back("sent");
    }

    Driver driver{{.assets = GLOOP_TEST_FIXTURES "/core"}};
    TapProbe* controller = nullptr;
};

// The waiting routines go on inside the call of the entry point, in the order they began to wait;
// one that waits again on the way waits for the next call, not this one.
TEST_F(ScriptTest, AnEntryPointResumesItsWaitersInsideItsCallInOrder) {
    controller->start_routine(controller->wait_go("a"));
    controller->start_routine(controller->wait_go_twice());
    controller->start_routine(controller->wait_go("b"));
    driver.frames(3);
    EXPECT_EQ(controller->seen, std::vector<std::string>{}) << "nothing goes on by itself";
    send("Go");
    EXPECT_EQ(controller->seen, (std::vector<std::string>{"send Go", "a", "first", "b", "sent"}));
    EXPECT_EQ(routines(), 1u);
    controller->seen.clear();
    send("Go");
    EXPECT_EQ(controller->seen, (std::vector<std::string>{"send Go", "second", "sent"}));
    EXPECT_EQ(routines(), 0u);
    // The trace still shows the message by the name the scene file uses.
    EXPECT_EQ(driver.events("message").back().value("name", ""), "Go");
}

TEST_F(ScriptTest, TappedWaitsForTheOperationItsControlNames) {
    GameObject& button = control("Tapped");
    controller->start_routine(controller->wait_tap(button.ref()));
    send("Go");
    send("Plain");
    EXPECT_EQ(routines(), 1u) << "only the control's own message lets it go on";
    controller->seen.clear();
    send("Tapped");
    EXPECT_EQ(controller->seen, (std::vector<std::string>{"send Tapped", "tapped", "sent"}));
    EXPECT_EQ(routines(), 0u);
}

// Whatever stands in the way, the waiting routine ends, never hangs and never goes on as if
// tapped: a control destroyed while it waits ends it quietly, one that cannot be tapped is logged.
TEST_F(ScriptTest, TappedOnAControlThatIsGoneOrCannotBeTappedEndsTheRoutine) {
    GameObject& doomed = control("Tapped");
    controller->start_routine(controller->wait_tap(doomed.ref()));
    driver.engine().destroy(doomed);
    driver.frames(2);
    EXPECT_EQ(routines(), 0u);
    EXPECT_FALSE(logged("tapped:"));
    send("Tapped");
    EXPECT_EQ(controller->seen, (std::vector<std::string>{"send Tapped", "sent"}));

    struct Case {
        std::string what, message, log;
    };
    const std::vector<Case> cases = {
        {"no touch button", "", "has no touch button"},
        {"a message to a method", "Plain", "no Signal entry point"},
        {"a message nobody answers", "Nowhere", "no Signal entry point"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameObject& bad =
            c.message.empty() ? driver.engine().create_object("Bare") : control(c.message);
        controller->start_routine(controller->wait_tap(bad.ref()));
        EXPECT_EQ(routines(), 0u);
        EXPECT_TRUE(logged(c.log));
    }
    EXPECT_EQ(controller->seen, (std::vector<std::string>{"send Tapped", "sent"}));
}

// The controller's routine goes on once the zone has taken the item over, before the zone reports
// it; a zone destroyed meanwhile ends the routine quietly.
TEST_F(ScriptTest, TakenResumesOnceTheZoneHasTakenTheItemOver) {
    Engine& engine = driver.engine();
    GameObject& zone_object = engine.create_object("Zone");
    TakeZone* zone = zone_object.add<TakeZone>();
    zone->Controller = controller->object().ref();
    auto wait_taken = [](TapProbe& c, TakeZone& z) -> Routine {
        co_await taken(z);
        c.seen.push_back("taken");
    };
    controller->start_routine(wait_taken(*controller, *zone));
    GameObject& item = engine.create_object("Item");
    item.set_tag("Item");
    BoxCollider* collider = item.add<BoxCollider>();
    zone->on_trigger_enter(*collider);
    EXPECT_EQ(controller->seen, (std::vector<std::string>{"taken", "Plain"}));
    EXPECT_TRUE(logged("\"Go\" is not among the operations it declares")) << "not sent";
    EXPECT_EQ(item.tag(), "Untagged") << "taken over before the routine went on";

    controller->seen.clear();
    controller->start_routine(wait_taken(*controller, *zone));
    engine.destroy(zone_object);
    driver.frames(2);
    EXPECT_EQ(routines(), 0u);
    EXPECT_EQ(controller->seen, std::vector<std::string>{});
}

// --- What code names is checked at load --------------------------------------------------------

// Code that runs an operation of its own by member which the type forgot to declare.
class UndeclaredTimedCall : public Component {
public:
    static constexpr std::string_view kTypeName = "UndeclaredTimedCall";
    static void describe(TypeBuilder<UndeclaredTimedCall>&) {}
    void start() override { invoke<&UndeclaredTimedCall::Later>(1); }
    void Later() {}
};
GLOOP_REGISTER_COMPONENT(UndeclaredTimedCall)

// A keyed tween's completion naming an operation the type does not declare.
class UndeclaredCompletion : public Component {
public:
    static constexpr std::string_view kTypeName = "UndeclaredCompletion";
    static void describe(TypeBuilder<UndeclaredCompletion>& t) {
        t.op<&UndeclaredCompletion::Begin>("Begin");
    }
    void Begin() {
        keyed::move_to(object(), {.x = 1},
                       {.on_complete = std::string(op_name<&UndeclaredCompletion::Landed>())});
    }
    void Landed() {}
};
GLOOP_REGISTER_COMPONENT(UndeclaredCompletion)

TEST(SceneScriptCheck, AnOperationCodeNamesThatItsTargetLacksFailsTheLoad) {
    struct Case {
        std::string kind, objects, error;
    };
    const std::vector<Case> cases = {
        {"a timed call", R"([{"name": "Clock", "components": [{"type": "UndeclaredTimedCall"}]}])",
         "scenes/bad.json: object 'Clock', component 'UndeclaredTimedCall': its code calls "
         "operation 'Later', which the type does not declare"},
        {"a completion", R"([{"name": "Mover", "components": [{"type": "UndeclaredCompletion"}]}])",
         "scenes/bad.json: object 'Mover', component 'UndeclaredCompletion': its code calls "
         "operation 'Landed', which the type does not declare"},
        {"a zone's call to its controller",
         R"([{"name": "Controller", "components": [{"type": "ScriptTapProbe"}]},
             {"name": "Other"},
             {"name": "Elsewhere", "components": [{"type": "ScriptTakeZone", "Controller": "Other"}]}])",
         "scenes/bad.json: object 'Elsewhere', component 'ScriptTakeZone', field 'Controller': no "
         "component on 'Other' has the operation 'Plain' it calls"},
    };
    const AssetCatalog catalog;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const auto result = parse_scene(R"({"objects": )" + c.objects + "}", "scenes/bad.json",
                                        "bad", GLOOP_TEST_FIXTURES "/core", catalog);
        const auto* errors = std::get_if<std::vector<AssetError>>(&result);
        ASSERT_NE(errors, nullptr);
        ASSERT_EQ(errors->size(), 1u) << errors->front().to_string();
        EXPECT_EQ(errors->front().to_string(), c.error);
    }
    // The zone's controller that answers passes.
    const auto fine = parse_scene(R"({"objects": [{"name": "Controller", "components":
        [{"type": "ScriptTapProbe"}]}, {"name": "Zone", "components": [{"type": "ScriptTakeZone"}]}]})",
                                  "scenes/good.json", "good", GLOOP_TEST_FIXTURES "/core", catalog);
    EXPECT_EQ(std::get_if<std::vector<AssetError>>(&fine), nullptr);
}

} // namespace
} // namespace gloop
