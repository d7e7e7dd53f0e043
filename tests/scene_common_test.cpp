// What every scene controller shares: the shared prefabs load into a scene, the cheers are drawn
// evenly from the right objects, the screen is set up and locked, and the end-of-scene sequence
// brings the Next button in with its feedback before or after the jump.
#include "fixtures/game/game_assets.hpp"
#include "input/touch_button.hpp"
#include "platform/backend/headless/driver.hpp"
#include "platform/media/animation.hpp"
#include "platform/media/audio_source.hpp"
#include "platform/media/camera.hpp"
#include "platform/media/particle_effect.hpp"
#include "platform/media/sprite.hpp"
#include "platform/physics/box_collider.hpp"
#include "shell/scene_common.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace gloop {
namespace {

// A scene controller reduced to what the shared operations need.
class CommonTestController : public Component {
public:
    static constexpr std::string_view kTypeName = "CommonTestController";
    // The names given here are what data binds to: the "cheers" scene fills `NextBtn`, and the
    // Next button's `TouchUp` holds "NextButton", so renaming either one breaks the link.
    static void describe(TypeBuilder<CommonTestController>& t) {
        t.field("NextBtn", &CommonTestController::NextBtn);
        t.op<&CommonTestController::NextButton>("NextButton");
    }
    void NextButton() { ++next_taps; }

    ObjectRef NextBtn;
    int next_taps = 0;
};
// Registration lets the scene loader create this component by its type name, which is how `SetUp`
// finds it on the "Controller" object.
GLOOP_REGISTER_COMPONENT(CommonTestController)

constexpr double kFrame = 1.0 / 60.0;

class SceneCommonTest : public ::testing::Test {
protected:
    // Runs before each test, and again by hand for each case of the NextCome test, so it must
    // leave a freshly started scene every time and fetch `controller` anew.
    void SetUp() override {
        const auto errors = driver.start("cheers");
        // Each load error is reported on its own first, because the assertion after the loop would
        // say only that the list was not empty.
        for (const auto& e : errors) {
            ADD_FAILURE() << e.to_string();
        }
        ASSERT_TRUE(errors.empty());
        driver.frames(1);
        controller = driver.component<CommonTestController>("Controller");
        ASSERT_NE(controller, nullptr);
    }

    // How often each object showed up in trace events of kind `ev`.
    std::map<std::string, int> tally(const std::string& ev) const {
        // Objects without an event get no entry, so the map's size is the number of distinct
        // objects seen. The count runs over the whole trace since it was last cleared.
        std::map<std::string, int> n;
        for (const auto& e : driver.events(ev)) {
            ++n[e["object"].get<std::string>()];
        }
        return n;
    }
    // The lookup is dereferenced unchecked, so `name` must exist in the loaded scene.
    ObjectRef ref(const std::string& name) const { return driver.find(name)->ref(); }
    // The values a scene file gives its controller, here those of a form-B scene.
    NextComeDesc desc(bool feedback_first, float delay) const {
        // The pair is the point where the button lands; the three references are the end sound,
        // the end particles and the banner.
        return {feedback_first,    {5.4f, -2.45f}, delay,
                ref("TaskSound6"), ref("EndP1"),   ref("GoodText")};
    }
    bool next_enabled() const {
        GameObject* next = driver.find("Next");
        return next->get<TouchButton>()->enabled() && next->get<BoxCollider>()->enabled();
    }

    // GoogleTest builds a new fixture for each test, so driver, scene and trace never carry over
    // from one test to the next.
    Driver driver{{.assets = testing_assets::game_assets()}};
    CommonTestController* controller = nullptr;
};

TEST_F(SceneCommonTest, SharedPrefabsGiveEverySceneItsCheerObjects) {
    for (int n = 1; n <= 13; ++n) {
        const std::string name = "TaskSound" + std::to_string(n);
        const AudioSource* source = driver.component<AudioSource>(name);
        ASSERT_NE(source, nullptr) << name;
        // Object and clip share their number: TaskSound6 must hold the clip task6.
        EXPECT_EQ(source->clip.name, "task" + std::to_string(n));
    }
    for (const char* name : {"Hit1", "Hit2", "Hit3", "Hit4", "EndP1", "StarPP1"}) {
        const ParticleEffect* effect = driver.component<ParticleEffect>(name);
        ASSERT_NE(effect, nullptr) << name;
        EXPECT_FALSE(effect->picture.is_null()) << name;
        EXPECT_FALSE(effect->playing()) << name << " waits to be played";
    }
    for (const char* name : {"GoodText", "GreatText", "FuntasticText"}) {
        const Animation* animation = driver.component<Animation>(name);
        ASSERT_NE(animation, nullptr) << name;
        EXPECT_FALSE(animation->enabled()) << name;
        EXPECT_FLOAT_EQ(driver.component<Sprite>(name)->color.a, 0.0f) << name << " starts hidden";
    }
    const TouchButton* next = driver.component<TouchButton>("Next");
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->TouchUp, "NextButton");
    EXPECT_EQ(next->targetObject, driver.find("Controller")->ref());
    EXPECT_FALSE(next_enabled()) << "the Next button is off until the scene brings it in";
}

TEST_F(SceneCommonTest, CheersAreDrawnEvenlyFromTheirOwnObjects) {
    // With 1300 draws over 13 objects the variance is 1300 * 1/13 * 12/13, about 92, so one
    // standard deviation is about 9.6 and five make the 48 allowed below.
    constexpr int kRounds = 1300;
    for (int i = 0; i < kRounds; ++i) {
        sound_play(*controller);
    }
    const auto sounds = tally("sound");
    // Together with the lookups in the loop, a size of exactly 13 shows that every TaskSound was
    // drawn and that no other object made a sound.
    ASSERT_EQ(sounds.size(), 13u);
    for (int n = 1; n <= 13; ++n) {
        const std::string name = "TaskSound" + std::to_string(n);
        ASSERT_TRUE(sounds.contains(name)) << name;
        // 100 expected; five standard deviations either way.
        EXPECT_NEAR(sounds.at(name), kRounds / 13, 48) << name;
    }

    for (int i = 0; i < 400; ++i) {
        particle_play(*controller);
    }
    // The sound events still in the trace do no harm, since the tally takes only one kind of
    // event.
    const auto bursts = tally("particles");
    ASSERT_EQ(bursts.size(), 4u);
    for (int n = 1; n <= 4; ++n) {
        const std::string name = "Hit" + std::to_string(n);
        ASSERT_TRUE(bursts.contains(name)) << name;
        // 400 draws over 4 objects give a standard deviation of about 8.7, so 45 is slightly more
        // than five of them: 55 to 145 passes.
        EXPECT_NEAR(bursts.at(name), 100, 45) << name;
    }
}

TEST_F(SceneCommonTest, ScreenSetupAndOrientationLock) {
    // Checked first, because otherwise the expectation after `screen_setup` could hold without the
    // call having done anything.
    ASSERT_TRUE(driver.backend().fullscreen());
    screen_setup(*controller);
    EXPECT_FALSE(driver.backend().fullscreen());
    EXPECT_FLOAT_EQ(Camera::main(driver.engine())->aspect, 1.6f);
    orientation_lock(*controller);
    EXPECT_EQ(driver.backend().orientation(), ScreenOrientation::LandscapeLeft);
}

TEST_F(SceneCommonTest, NextComeFeedbackComesFirstInFormAAndOnLandingInFormB) {
    struct Case {
        bool feedback_first;
        float delay;
    };
    for (const Case c : {Case{true, 1}, Case{false, 1}, Case{true, 2}, Case{false, 2}}) {
        SCOPED_TRACE(std::string(c.feedback_first ? "form A" : "form B") + ", delay " +
                     std::to_string(c.delay));
        // The previous case left the button live and the banner enabled; restarting the scene puts
        // both back to their initial state.
        SetUp();
        // Cleared before the call, so that counts of exactly one and the first sound's time belong
        // to this case alone.
        driver.engine().trace().clear();
        const double t0 = driver.time();
        next_come(*controller, controller->NextBtn, desc(c.feedback_first, c.delay));

        // Demands one sound and one burst, not at least one, so feedback played a second time
        // fails too. An object missing from the tally counts as 0.
        auto feedback_seen = [&] {
            return tally("sound")["TaskSound6"] == 1 && tally("particles")["EndP1"] == 1 &&
                   driver.component<Animation>("GoodText")->enabled();
        };
        // No frame has run since the call: form A must have given its feedback inside `next_come`,
        // form B must not have.
        EXPECT_EQ(feedback_seen(), c.feedback_first);
        EXPECT_FALSE(next_enabled());

        ASSERT_TRUE(driver.run_until([&] { return next_enabled(); }, 6));
        // The jump takes 2 s after the delay, so a delay of 1 lands at 3 s and a delay of 2 at 4
        // s, both within the 6 s limit, give or take two frames.
        EXPECT_NEAR(driver.time() - t0, c.delay + 2.0, 2 * kFrame);
        // For form B this shows the feedback has come by the landing; for form A, that landing did
        // not repeat it.
        EXPECT_TRUE(feedback_seen());
        const Vec3 landed = driver.find("Next")->position();
        EXPECT_NEAR(landed.x, 5.4f, 1e-4f);
        EXPECT_NEAR(landed.y, -2.45f, 1e-4f);
        EXPECT_NEAR(landed.z, 0.0f, 1e-4f);
        if (!c.feedback_first) {
            const auto sound = driver.events("sound");
            ASSERT_FALSE(sound.empty());
            EXPECT_NEAR(sound.front()["t"].get<double>() - t0, c.delay + 2.0, 2 * kFrame);
        }
    }
}

TEST_F(SceneCommonTest, TheLandedNextButtonSendsNextButtonToItsController) {
    next_come(*controller, controller->NextBtn, desc(false, 2));
    ASSERT_TRUE(driver.run_until([&] { return next_enabled(); }, 6));
    driver.frames(1); // its start runs in the frame after it was enabled
    EXPECT_TRUE(driver.tap("Next"));
    // The touch button sends its message only after it has shrunk back from the press, so the tap
    // is waited for and not checked at once.
    EXPECT_TRUE(driver.run_until([&] { return controller->next_taps == 1; }, 1));
}

TEST_F(SceneCommonTest, ControlsAndSpritesAreSwitchedAsAWhole) {
    GameObject* next = driver.find("Next");
    enable_control(next);
    EXPECT_TRUE(next_enabled());
    disable_control(next);
    // The two parts are checked separately here, since `next_enabled` would already be false with
    // just one of them off.
    EXPECT_FALSE(next->get<TouchButton>()->enabled());
    EXPECT_FALSE(next->get<BoxCollider>()->enabled());

    GameObject* banner = driver.find("GreatText");
    // Starts from alpha 0 with three different channels, so the comparison shows that `set_alpha`
    // changes alpha and leaves red, green and blue alone.
    set_color(banner, {0.2f, 0.4f, 0.6f, 0});
    set_alpha(banner, 1);
    EXPECT_EQ(banner->get<Sprite>()->color, (Color{0.2f, 0.4f, 0.6f, 1}));
}

TEST_F(SceneCommonTest, MissingObjectsAreLoggedNotFatal) {
    play_sound(*controller, "TaskSound99");
    play_particles(*controller, "Controller");
    // With no Next button the call still tries the feedback: the sound and particles are valid,
    // while the banner names an object without an Animation, which yields its own log line besides
    // the one about `NextBtn`.
    next_come(*controller, ObjectRef{},
              {.end_sound = ref("TaskSound1"),
               .end_particles = ref("Hit1"),
               .banner = ref("Controller")});
    EXPECT_TRUE(driver.logged("scene object \"TaskSound99\" not found in scene \"cheers\""));
    EXPECT_TRUE(driver.logged("scene object \"Controller\" has no ParticleEffect to play"));
    EXPECT_TRUE(driver.logged("scene object \"Controller\" has no Animation to play"));
    EXPECT_TRUE(driver.logged("NextCome on \"Controller\": the Next button (NextBtn) is not set"));
}

// The tail every controller has without writing it: the cheers and, where the scene has a Next
// button, NextCome and NextButton answer by name, as the scene files, the zones and the timed
// calls name them; and the screen stays locked to landscape-left from the scene's first frame on.
struct SceneTail {
    // Also the name of the scene's controller object and of its registered component type; the
    // test looks up both by it.
    std::string scene;
    bool has_next;
};

// GoogleTest prints the parameter with this when a case fails, for example "scene1 (with a Next
// button)".
std::ostream& operator<<(std::ostream& out, const SceneTail& t) {
    return out << t.scene << (t.has_next ? " (with a Next button)" : "");
}

class SharedTailTest : public ::testing::TestWithParam<SceneTail> {
protected:
    Driver driver{{.assets = GLOOP_BUILD_ASSETS}};
};

TEST_P(SharedTailTest, LockedEveryFrameAndTheSharedOperationsAnswerByName) {
    const SceneTail& tail = GetParam();
    ASSERT_TRUE(driver.start(tail.scene).empty());
    for (int frame = 1; frame <= 4; ++frame) {
        // Turned before every frame, so a lock applied just once at the start would pass frame 1
        // and fail on frame 2.
        driver.backend().request_orientation(ScreenOrientation::Portrait); // the device turned
        driver.frames(1);
        EXPECT_EQ(driver.backend().orientation(), ScreenOrientation::LandscapeLeft)
            << "frame " << frame;
    }
    // For these two scenes the orientation lock is all that is checked; the cheer messages below
    // are not sent to them.
    if (tail.scene == "mainmenu" || tail.scene == "loading") {
        return;
    }
    GameObject& controller = *driver.find(tail.scene);
    // Drops what the first four frames traced, so the single sound and single burst expected below
    // can come only from the two messages.
    driver.engine().trace().clear();
    EXPECT_TRUE(driver.engine().send_message(controller, "SoundPlay"));
    EXPECT_TRUE(driver.engine().send_message(controller, "ParticlePlay"));
    const auto sounds = driver.events("sound");
    const auto bursts = driver.events("particles");
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_TRUE(sounds[0]["object"].get<std::string>().starts_with("TaskSound"));
    ASSERT_EQ(bursts.size(), 1u);
    EXPECT_TRUE(bursts[0]["object"].get<std::string>().starts_with("Hit"));
    const TypeInfo* type = TypeRegistry::global().find(tail.scene);
    ASSERT_NE(type, nullptr);
    // Checked both ways: a scene listed without a Next button must not declare the operation
    // either.
    EXPECT_EQ(type->find_op("NextButton", false) != nullptr, tail.has_next);
    if (!tail.has_next) {
        return;
    }
    // The 4.1 s limit below is the longest case, a 2 s delay plus the 2 s jump, with 0.1 s to
    // spare.
    ASSERT_TRUE(driver.engine().send_message(controller, "NextCome"));
    // The button lands and goes live after the scene's delay (1 or 2 s) and the 2 s jump.
    ASSERT_TRUE(driver.run_until(
        [&] {
            GameObject* next = driver.find("Next");
            return next->get<TouchButton>()->enabled() && next->get<BoxCollider>()->enabled();
        },
        4.1));
}

INSTANTIATE_TEST_SUITE_P(EveryScene, SharedTailTest,
                         ::testing::Values(SceneTail{"mainmenu", false},
                                           SceneTail{"loading", false}, SceneTail{"scene1", true},
                                           SceneTail{"scene2", true}, SceneTail{"scene3", true},
                                           SceneTail{"scene4", true}, SceneTail{"scene5", true},
                                           SceneTail{"scene6", true}, SceneTail{"scene7", true},
                                           SceneTail{"scene8", false}),
                         [](const ::testing::TestParamInfo<SceneTail>& info) {
                             // Becomes the suffix of the test's name, so scene names must be
                             // unique here and hold only letters, digits and underscores.
                             return info.param.scene;
                         });

} // namespace
} // namespace gloop
