// Keyframed animations and sprite animator clips: when they play, their timing, where they end,
// looping; and what scene files may say about them.
#include "platform/backend/headless/driver.hpp"
#include "platform/media/animation.hpp"
#include "platform/media/sprite.hpp"
#include "platform/media/sprite_animator.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace gloop {
namespace {

// Runs `action` once from its frame update, as scene code starts animations.
class UpdateOnce : public Component {
public:
    static constexpr std::string_view kTypeName = "AnimationTestUpdateOnce";
    static void describe(TypeBuilder<UpdateOnce>&) {}
    std::function<void()> action;
    void update() override {
        // Emptying the member before the call makes the action run once: the next frame's update
        // finds an empty function and does nothing.
        if (auto a = std::exchange(action, nullptr)) {
            a();
        }
    }
};
GLOOP_REGISTER_COMPONENT(UpdateOnce)

// Steps of 1/64 s add up exactly, so key times fall on frame ends.
class AnimationTest : public ::testing::Test {
protected:
    Driver driver{{.assets = GLOOP_TEST_FIXTURES "/core", .step = 1.0 / 64}};
    // Members are made in the order they are declared, so the driver comes first, then the object
    // made in its engine, then the components added to that object. Moving one of these lines up
    // would use a member before it is made.
    GameObject& banner = driver.engine().create_object("GoodText");
    Sprite& sprite = *banner.add<Sprite>();
    Animation& anim = *banner.add<Animation>();

    // Seconds of frames; a multiple of 1/64.
    void run(double seconds) { driver.frames(static_cast<int>(seconds * 64 + 0.5)); }
    float scale_x() const { return banner.local_scale().x; }
};

// Follows one animation through its life: disabled, enabled, ended, then enabled again. The times
// below add up from the moment it is enabled: 0.125, 0.625 and 0.875 s.
TEST_F(AnimationTest, PlaysOnlyOnceEnabledEndsExactlyOnItsLastKeysAndRestartsWhenEnabledAgain) {
    // Disabled before its keys are set, so that enabling it later is the moment it starts.
    anim.set_enabled(false);
    // The scale keys hold a time and one factor for x and y; the colour keys hold a time and then
    // r, g, b and a. The two tracks end at different times, 0.75 and 0.25 s.
    anim.scale_keys = {{0, 0}, {0.5f, 1.2f}, {0.75f, 1}};
    anim.color_keys = {{0, 1, 1, 1, 0}, {0.25f, 1, 0.5f, 0, 1}};
    // A scale that no key holds, so a write by the disabled animation would show.
    banner.set_local_scale({0.3f, 0.3f, 1});
    run(0.5);
    EXPECT_EQ(scale_x(), 0.3f) << "a disabled animation leaves its object alone";

    anim.set_enabled(true);
    // No frame has run since enabling, so the first keys are written by the enabling itself. z
    // stays 1, as a scale key sets x and y.
    EXPECT_EQ(banner.local_scale(), (Vec3{0, 0, 1})) << "the first keys show at once";
    EXPECT_EQ(sprite.color.a, 0);
    // A quarter of the way from 0 to 1.2 gives a scale of 0.3. The colour is halfway through its
    // 0.25 s: green goes from 1 to 0.5 and shows 0.75, alpha goes from 0 to 1 and shows 0.5.
    run(0.125);
    EXPECT_NEAR(scale_x(), 0.3f, 1e-5);
    EXPECT_NEAR(sprite.color.g, 0.75f, 1e-5);
    EXPECT_NEAR(sprite.color.a, 0.5f, 1e-5);
    // Now at 0.625 s, halfway between the keys at 0.5 and 0.75, so the scale is midway from 1.2 to
    // 1. The colour track ended long before, yet the animation plays until its longest track is
    // done.
    run(0.5);
    EXPECT_NEAR(scale_x(), 1.1f, 1e-5);
    EXPECT_TRUE(anim.playing());
    // At 0.875 s the time is past the last key. The comparisons are exact here, since the end must
    // show the key's own values and not a blend close to them.
    run(0.25);
    EXPECT_EQ(banner.local_scale(), (Vec3{1, 1, 1}));
    EXPECT_EQ(sprite.color, (Color{1, 0.5f, 0, 1}));
    EXPECT_FALSE(anim.playing());

    banner.set_local_scale({2, 2, 1});
    run(0.25);
    EXPECT_EQ(scale_x(), 2) << "an ended animation no longer writes";

    // Off and on again starts from time 0 rather than from the end: the first key shows at once,
    // and 0.25 s later the scale is half of 1.2.
    anim.set_enabled(false);
    anim.set_enabled(true);
    EXPECT_EQ(scale_x(), 0);
    run(0.25);
    EXPECT_NEAR(scale_x(), 0.6f, 1e-5);
}

TEST_F(AnimationTest, EnabledDuringAFrameItsTimeStartsWithThatFrame) {
    anim.set_enabled(false);
    anim.scale_keys = {{0, 0}, {1, 1}};
    // The action runs inside the frame's update, unlike the other tests, which enable the
    // animation between frames.
    banner.add<UpdateOnce>()->action = [this] { anim.set_enabled(true); };
    driver.frames(1);
    // The frame in which it was enabled adds nothing to its time. Had it counted, the scale would
    // already be 1/64.
    EXPECT_EQ(scale_x(), 0);
    run(0.25);
    // Sixteen steps of 1/64 s make exactly 0.25, so the value can be compared without a tolerance.
    EXPECT_EQ(scale_x(), 0.25f);
}

TEST_F(AnimationTest, LoopsFromItsLoopStartAndHoldsTracksThatEndEarly) {
    anim.set_enabled(false);
    anim.position_keys = {{0, 0, 0}, {0.5f, 2, 1}, {1, 4, 0}};
    // This track ends at 0.5 s, where the loop begins; through each pass of the loop it has to
    // hold its 90 degrees.
    anim.rotation_keys = {{0, 0}, {0.5f, 90}};
    anim.loop = true;
    anim.loop_start = 0.5f;
    // x and y are overwritten by the first key; z has no key and must keep its 3.
    banner.set_local_position({9, 9, 3});
    anim.set_enabled(true);
    // Halfway between the keys at 0.5 and 1: x is midway from 2 to 4, y midway from 1 to 0.
    run(0.75);
    EXPECT_NEAR(banner.local_position().x, 3, 1e-5);
    EXPECT_NEAR(banner.local_position().y, 0.5f, 1e-5);
    EXPECT_EQ(banner.local_position().z, 3) << "z is not animated";
    EXPECT_NEAR(banner.local_euler().z, 90, 1e-3);
    run(0.5); // 1.25 s: the loop went back to 0.5 and on by 0.25
    EXPECT_NEAR(banner.local_position().x, 3, 1e-5);
    // The time itself is wrapped, not just the values shown: 1.25 less the loop's length of 0.5 is
    // 0.75.
    EXPECT_NEAR(anim.time(), 0.75, 1e-9);
    // Several more passes. The time stays in the half-open range from the loop's start to the last
    // key, 0.5 up to but not including 1.
    run(3.0);
    EXPECT_TRUE(anim.playing());
    EXPECT_GE(anim.time(), 0.5);
    EXPECT_LT(anim.time(), 1.0);
}

TEST_F(AnimationTest, TrackEaseShapesEachSegment) {
    anim.set_enabled(false);
    anim.scale_keys = {{0, 0}, {1, 1}, {2, 0}};
    // The ease bends the progress within each pair of keys, starting afresh at every key, and not
    // the progress through the whole track.
    anim.scale_ease = Ease::OutQuad;
    anim.duration = 3;
    anim.set_enabled(true);
    // Halfway through the rising segment; a linear track would show 0.5 here.
    run(0.5);
    EXPECT_NEAR(scale_x(), ease(Ease::OutQuad, 0.5f), 1e-5);
    // At 1.5 s the falling segment is halfway through. It goes from 1 to 0, so the same eased
    // progress is taken away from 1.
    run(1.0);
    EXPECT_NEAR(scale_x(), 1 - ease(Ease::OutQuad, 0.5f), 1e-5);
    // At 2.5 s the last key, at 2, is past but the duration of 3 is not: the track holds its last
    // value while the animation still counts as playing.
    run(1.0);
    EXPECT_TRUE(anim.playing()) << "the duration outlasts the keys";
    EXPECT_EQ(scale_x(), 0);
    // Exactly 3 s, and reaching the duration is enough to end it.
    run(0.5);
    EXPECT_FALSE(anim.playing());
}

class SpriteAnimatorTest : public ::testing::Test {
protected:
    Driver driver{{.assets = GLOOP_TEST_FIXTURES "/core"}}; // 60 frames a second
    GameObject& belt = driver.engine().create_object("Belt");
    Sprite& sprite = *belt.add<Sprite>();
    SpriteAnimator& animator = *belt.add<SpriteAnimator>();

    void SetUp() override {
        // A picture that belongs to no clip, so the tests can tell an untouched sprite from one
        // that a clip has set.
        sprite.picture = {"belt/still"};
        // Turned off before any frame runs, so that each test decides when a clip starts.
        animator.play_on_start = false;
        // Each clip gives its name, pictures, rate and whether it loops. At 12 pictures a second
        // and 60 frames a second, one picture lasts 60 / 12 = 5 frames.
        animator.clips = {{"Run", {{"belt/1"}, {"belt/2"}, {"belt/3"}}, 12, true},
                          {"Once", {{"belt/a"}, {"belt/b"}}, 12, false}};
    }
    const std::string& picture() const { return sprite.picture.name; }
};

TEST_F(SpriteAnimatorTest, AtTwelveFramesASecondEachPictureShowsForFiveFramesAndLoops) {
    animator.play("Run");
    EXPECT_EQ(picture(), "belt/1") << "the first frame shows at once";
    // Pairs of the frames run since play and the picture then shown. The change falls on the fifth
    // frame itself: after 4 the first picture is still there, after 5 the second. Three pictures
    // take 15 frames, so frame 15 is the first picture again.
    const std::pair<int, const char*> expected[] = {
        {4, "belt/1"}, {5, "belt/2"}, {9, "belt/2"}, {10, "belt/3"}, {15, "belt/1"}, {20, "belt/2"},
    };
    int ran = 0;
    for (const auto& [frames, name] : expected) {
        // The table counts from the start, so each round runs just the difference to the one
        // before.
        driver.frames(frames - ran);
        ran = frames;
        EXPECT_EQ(picture(), name) << "after " << frames << " frames";
    }
    EXPECT_TRUE(animator.playing());
}

TEST_F(SpriteAnimatorTest, ARateSetByCodeBeyondAnyFileNeverShowsAFrameOutsideTheClip) {
    // Rates set on the clip directly do not pass the scene file's check for a positive number up
    // to 1000. Turning a huge, infinite or NaN float into an int is undefined in C++, so the frame
    // number must be bounded before such a conversion.
    const float rates[] = {1e30f, std::numeric_limits<float>::infinity(),
                           std::numeric_limits<float>::quiet_NaN(), -5.0f, 0.0f};
    for (const float fps : rates) {
        // A looping clip wraps its frame number and the other stops at its last, so both ways are
        // tried with each rate.
        for (const char* clip : {"Run", "Once"}) {
            SCOPED_TRACE(std::string(clip) + " at " + std::to_string(fps) + " fps");
            for (SpriteClip& c : animator.clips) {
                c.fps = fps;
            }
            animator.play(clip);
            for (int i = 0; i < 5; ++i) {
                driver.frames(1);
                // Which picture shows is left open; what counts is that the number can index the
                // clip's frames.
                ASSERT_GE(animator.frame(), 0);
                ASSERT_LT(animator.frame(), static_cast<int>(animator.clip()->frames.size()));
            }
        }
    }
}

TEST_F(SpriteAnimatorTest, PlayedDuringAFrameTheFirstPictureStillShowsForAFullTwelfth) {
    // Played from within the first frame, whose time does not count. The second picture therefore
    // comes after 6 frames, where a clip played between frames changes after 5.
    belt.add<UpdateOnce>()->action = [this] { animator.play("Run"); };
    driver.frames(5);
    EXPECT_EQ(picture(), "belt/1");
    driver.frames(1);
    EXPECT_EQ(picture(), "belt/2");
}

TEST_F(SpriteAnimatorTest, OnceStaysOnItsLastFrameAndPlayByNameSwitchesAtOnce) {
    animator.play("Run");
    // Two frames into the second picture, so the switch below has both a frame number and a part
    // of a picture's time to reset.
    driver.frames(7);
    animator.play("Once");
    EXPECT_EQ(picture(), "belt/a");
    EXPECT_EQ(animator.clip()->name, "Once");
    // Five frames after the switch, a full picture's time: nothing is carried over from the clip
    // before.
    driver.frames(5);
    EXPECT_EQ(picture(), "belt/b");
    EXPECT_TRUE(animator.playing()) << "the last frame shows for its 1/12 s";
    // Two pictures of five frames each are now over, so the clip has ended; its last picture stays
    // for good.
    driver.frames(5);
    EXPECT_FALSE(animator.playing());
    driver.frames(30);
    EXPECT_EQ(picture(), "belt/b");
}

TEST_F(SpriteAnimatorTest, StopFreezesOnTheFrameShown) {
    animator.play("Run");
    animator.stop(); // play and stop at once: the clip's first picture stays
    driver.frames(30);
    EXPECT_EQ(picture(), "belt/1");
    // Without a name, play goes on with the clip already chosen. Six frames are one more than the
    // first picture lasts, so the stop finds the second one showing.
    animator.play();
    driver.frames(6);
    animator.stop();
    driver.frames(30);
    EXPECT_EQ(picture(), "belt/2");
    EXPECT_FALSE(animator.playing());
}

TEST_F(SpriteAnimatorTest, PlayOnStartPlaysTheFirstClipAndUnknownNamesAreLogged) {
    GameObject& layer = driver.engine().create_object("MixLayer");
    Sprite& s = *layer.add<Sprite>();
    // This animator keeps its default for play_on_start, and one frame is enough for it to start
    // the first clip of its list.
    SpriteAnimator& a = *layer.add<SpriteAnimator>();
    a.clips = animator.clips;
    driver.frames(1);
    EXPECT_EQ(s.picture.name, "belt/1");
    EXPECT_TRUE(a.playing());
    EXPECT_EQ(picture(), "belt/still") << "without playOnStart nothing plays";

    // An unknown name is logged with the object's name and changes nothing: the picture stays and
    // no clip starts.
    animator.play("Fast");
    EXPECT_TRUE(driver.logged("SpriteAnimator on 'Belt' has no clip \"Fast\""));
    EXPECT_EQ(picture(), "belt/still");
    EXPECT_FALSE(animator.playing());
}

// --- Scene files ---------------------------------------------------------------------------------

AssetCatalog belt_pictures() {
    // Just these two pictures exist for the scenes below, so a clip that names "belt/9" is an
    // error.
    AssetCatalog catalog;
    catalog.pictures = {"belt/1", "belt/2"};
    return catalog;
}

// The Sprite always comes first, so what is passed in starts at component 1. The text may hold
// several components with commas between them.
std::string scene_with(const std::string& component) {
    return R"({"objects": [{"name": "Banner", "components": [{"type": "Sprite"}, )" + component +
           "]}]}";
}

struct BadValue {
    const char* component;
    const char* error; // after "scenes/bad.json: object 'Banner', component '"
};

// Shown by its error in test listings.
void PrintTo(const BadValue& c, std::ostream* os) {
    *os << c.error;
}

// Each row has one mistake, since the test expects exactly one error. Indices in the messages
// count from 0: 'scaleKeys'[1] is the second key, whose four numbers fit neither of the two forms.
const BadValue kBadValues[] = {
    {R"({"type": "Animation", "scaleKeys": [[0, 0], [0.5, 1, 1, 1]]})",
     "Animation', field 'scaleKeys'[1]: expected a key [time, s] or [time, x, y], got 4 numbers"},
    {R"({"type": "Animation", "rotationKeys": [[0, 1], 5]})",
     "Animation', field 'rotationKeys'[1]: expected an array of numbers, got an integer"},
    {R"({"type": "Animation", "positionKeys": [[0, 0, "x"]]})",
     "Animation', field 'positionKeys'[0][2]: expected a number, got the text \"x\""},
    {R"({"type": "Animation", "colorKeys": 3})",
     "Animation', field 'colorKeys': expected an array of number arrays, got an integer"},
    {R"({"type": "Animation", "scaleKeys": [[0.5, 1], [0.2, 0]]})",
     "Animation', field 'scaleKeys'[1]: the key's time 0.2 comes before the previous key's 0.5; "
     "keys go in time order"},
    {R"({"type": "Animation", "scaleKeys": [[-1, 1]]})",
     "Animation', field 'scaleKeys'[0]: the key's time -1 is negative"},
    {R"({"type": "Animation", "scaleKeys": [[0, 1], [1, 1, 2]]})",
     "Animation', field 'scaleKeys'[1]: every key of a track has the same form; the first key has "
     "2 "
     "numbers, this one 3"},
    {R"({"type": "Animation", "scaleEase": "Wobbly"})",
     "Animation', field 'scaleEase': expected one of \"Linear\", \"InQuad\""},
    {R"({"type": "SpriteAnimator", "clips": {"Run": {"frames": ["belt/1"]}}})",
     "SpriteAnimator', field 'clips': expected an array of clips [{\"name\": ..., \"frames\": "
     "[...], \"fps\": 12, \"loop\": true}], got an object"},
    {R"({"type": "SpriteAnimator", "clips": ["Run"]})",
     "SpriteAnimator', field 'clips'[0]: expected a clip {\"name\": ..., \"frames\": [...]}, got "
     "the text \"Run\""},
    {R"({"type": "SpriteAnimator", "clips": [{"frames": ["belt/1"]}]})",
     "SpriteAnimator', field 'clips'[0], key 'name': every clip needs a non-empty name"},
    {R"({"type": "SpriteAnimator", "clips": [{"name": "Run", "frames": ["belt/1"]}, {"name": "Run", "frames": ["belt/2"]}]})",
     "SpriteAnimator', field 'clips'[1] \"Run\", key 'name': a clip of that name comes earlier"},
    {R"({"type": "SpriteAnimator", "clips": [{"name": "Run", "frames": ["belt/1", "belt/9"]}]})",
     "SpriteAnimator', field 'clips'[0] \"Run\", key 'frames'[1]: missing picture \"belt/9\" (no "
     "art/belt/9.svg in the build)"},
    {R"({"type": "SpriteAnimator", "clips": [{"name": "Run", "frames": [1]}]})",
     "SpriteAnimator', field 'clips'[0] \"Run\", key 'frames'[0]: expected a picture's name, got a "
     "number"},
    {R"({"type": "SpriteAnimator", "clips": [{"name": "Run", "frames": []}]})",
     "SpriteAnimator', field 'clips'[0] \"Run\", key 'frames': expected a non-empty array of "
     "picture "
     "names, got an empty array"},
    {R"({"type": "SpriteAnimator", "clips": [{"name": "Run", "frames": ["belt/1"], "fps": 0}]})",
     "SpriteAnimator', field 'clips'[0] \"Run\", key 'fps': expected a positive number of frames "
     "per second (at most 1000), got 0"},
    {R"({"type": "SpriteAnimator", "clips": [{"name": "Run", "frames": ["belt/1"], "fps": 1e30}]})",
     "SpriteAnimator', field 'clips'[0] \"Run\", key 'fps': expected a positive number of frames "
     "per second (at most 1000), got 1e+30"},
    {R"({"type": "SpriteAnimator", "clips": [{"name": "Run", "frames": ["belt/1"], "loop": "yes"}]})",
     "SpriteAnimator', field 'clips'[0] \"Run\", key 'loop': expected true or false, got the text "
     "\"yes\""},
    {R"({"type": "SpriteAnimator", "clips": [{"name": "Run", "frames": ["belt/1"], "speed": 2}]})",
     "SpriteAnimator', field 'clips'[0] \"Run\", key 'speed': unknown key (expected \"name\", "
     "\"frames\", \"fps\" or \"loop\")"},
};

class BadAnimationValueTest : public ::testing::TestWithParam<BadValue> {};

TEST_P(BadAnimationValueTest, IsReportedWithFileObjectFieldAndKey) {
    const BadValue& c = GetParam();
    // The scene is parsed from text; the file name given here is the one the messages begin with.
    auto result = parse_scene(scene_with(c.component), "scenes/bad.json", "bad",
                              GLOOP_TEST_FIXTURES "/core", belt_pictures());
    auto* errors = std::get_if<std::vector<AssetError>>(&result);
    ASSERT_NE(errors, nullptr) << c.component;
    ASSERT_EQ(errors->size(), 1u) << errors->front().to_string();
    const std::string expected =
        std::string("scenes/bad.json: object 'Banner', component '") + c.error;
    // Compared up to the length of the expected text, so a row may give just the start of a
    // message, as the one for "Wobbly" does with the list of eases.
    EXPECT_EQ(errors->front().to_string().substr(0, expected.size()), expected);
}

INSTANTIATE_TEST_SUITE_P(Table, BadAnimationValueTest, ::testing::ValuesIn(kBadValues));

TEST(AnimationSceneFile, ValidFieldsReachTheComponents) {
    auto result = parse_scene(
        scene_with(R"({"type": "Animation", "enabled": false, "loop": true, "loopStart": 0.6,
                        "scaleKeys": [[0, 0], [0.35, 1.2], [0.6, 1]], "scaleEase": "OutQuad"},
                      {"type": "SpriteAnimator", "playOnStart": false,
                       "clips": [{"name": "Run", "frames": ["belt/1", "belt/2"], "fps": 8},
                                 {"name": "Hold", "frames": ["belt/2"], "loop": false}]})"),
        "scenes/good.json", "good", GLOOP_TEST_FIXTURES "/core", belt_pictures());
    auto* desc = std::get_if<SceneDesc>(&result);
    // The streamed part is evaluated just when the check fails, and then the result does hold the
    // errors.
    ASSERT_NE(desc, nullptr) << std::get<std::vector<AssetError>>(result).front().to_string();
    const ObjectDesc& od = desc->objects.at(0);
    ASSERT_EQ(od.components.size(), 3u);
    // Whether a component is enabled is kept in its description, beside its fields and not among
    // them.
    EXPECT_FALSE(od.components[1].enabled);

    Driver driver{{.assets = GLOOP_TEST_FIXTURES "/core"}};
    GameObject& obj = driver.engine().create_object("Banner");
    Animation& anim = *obj.add<Animation>();
    SpriteAnimator& animator = *obj.add<SpriteAnimator>();
    // The places match the components in the file; the Sprite at 0 has no fields to check, so the
    // loop starts at 1. Each field must be set on a component of the type it belongs to.
    Component* made[] = {nullptr, &anim, &animator};
    for (std::size_t i = 1; i < 3; ++i) {
        for (const auto& [field, value] : od.components[i].fields) {
            field->set(*made[i], ResolvedValue{value, {}, nullptr});
        }
    }
    EXPECT_TRUE(anim.loop);
    EXPECT_FLOAT_EQ(anim.loop_start, 0.6f);
    EXPECT_EQ(anim.scale_keys, (Animation::Keys{{0, 0}, {0.35f, 1.2f}, {0.6f, 1}}));
    EXPECT_EQ(anim.scale_ease, Ease::OutQuad);
    EXPECT_FALSE(animator.play_on_start);
    ASSERT_EQ(animator.clips.size(), 2u);
    EXPECT_EQ(animator.clips[0].name, "Run");
    EXPECT_EQ(animator.clips[0].frames, (std::vector<PictureRef>{{"belt/1"}, {"belt/2"}}));
    EXPECT_FLOAT_EQ(animator.clips[0].fps, 8);
    // The file leaves out "loop" for this clip and "fps" for the other, so the defaults show:
    // looping, and 12 pictures a second.
    EXPECT_TRUE(animator.clips[0].loop);
    EXPECT_EQ(animator.clips[1].name, "Hold");
    EXPECT_FLOAT_EQ(animator.clips[1].fps, 12);
    EXPECT_FALSE(animator.clips[1].loop);
}

} // namespace
} // namespace gloop
