// The engine's plug-in points for the rooms above it: the phase slots that the frame calls in its
// documented order, and the ad networks an engine runs with when the app wires in none.
#include "platform/backend/headless/driver.hpp"
#include "platform/media/render.hpp"
#include "platform/world/engine.hpp"
#include "platform/world/object.hpp"
#include "test_files.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gloop {
namespace {

// Notes the engine's own steps of a frame beside the phase slots' notes.
class PhaseProbe : public Component {
public:
    static constexpr std::string_view kTypeName = "SlotPhaseProbe";
    static void describe(TypeBuilder<PhaseProbe>& t) { t.op<&PhaseProbe::Due>("Due"); }

    std::vector<std::string>* seen = nullptr;

    void start() override { seen->push_back("start"); }
    void update() override { seen->push_back("update"); }
    void Due() { seen->push_back("timed call"); }
    Routine every_frame() {
        for (;;) {
            co_await next_frame();
            seen->push_back("routine");
        }
    }
};
GLOOP_REGISTER_COMPONENT(PhaseProbe)

struct SlotCase {
    Phase phase;
    Subsystem owner;
    const char* note;
};

TEST(PhaseSlots, RunAtTheirPlacesInTheFrameAndOnASceneChange) {
    test::TempAssets assets;
    Driver d({.assets = assets.root()});
    ASSERT_TRUE(d.start("empty").empty());
    Engine& engine = d.engine();
    std::vector<std::string> seen;
    // Filled out of order, and the unload slots against their subsystems' order: what counts is
    // where the frame calls them.
    const SlotCase slots[] = {
        {Phase::SceneUnload, Subsystem::Tweens, "unload tweens"},
        {Phase::Triggers, Subsystem::Physics, "triggers"},
        {Phase::Animations, Subsystem::Animations, "animations"},
        {Phase::Tweens, Subsystem::Tweens, "tweens"},
        {Phase::Pointer, Subsystem::Physics, "pointer"},
        {Phase::SceneUnload, Subsystem::Physics, "unload physics"},
    };
    for (const SlotCase& s : slots) {
        engine.set_phase(s.phase, s.owner, [&seen, note = s.note] { seen.push_back(note); });
    }
    auto& probe = *engine.create_object("probe").add<PhaseProbe>();
    probe.seen = &seen;
    probe.start_routine(probe.every_frame());
    probe.invoke<&PhaseProbe::Due>(0);

    d.frames(1);
    EXPECT_EQ(seen, (std::vector<std::string>{"start", "pointer", "update", "routine", "timed call",
                                              "tweens", "animations", "triggers"}));

    seen.clear();
    engine.load_scene("empty");
    d.frames(1);
    // The scene changes as the frame ends; the subsystems forget the old scene in their order.
    EXPECT_EQ(seen,
              (std::vector<std::string>{"pointer", "update", "routine", "tweens", "animations",
                                        "triggers", "unload physics", "unload tweens"}));
    EXPECT_EQ(engine.phase_ran_in(Phase::Tweens), engine.clock().frame);

    seen.clear();
    engine.set_phase(Phase::Pointer, Subsystem::Physics, {});
    d.frames(1);
    EXPECT_EQ(seen, (std::vector<std::string>{"tweens", "animations", "triggers"}));
}

TEST(UnfilledAds, EveryLoadFailsAFrameLaterAndNothingShows) {
    test::TempAssets assets;
    Driver d({.assets = assets.root()}); // no provider wired in
    ASSERT_TRUE(d.start("empty").empty());
    Engine& engine = d.engine();
    std::vector<std::string> heard;

    PrimaryAdNetwork& primary = engine.primary_ads();
    primary.initialize([&] { heard.push_back("ready"); });
    const auto events = [&](const std::string& ad) {
        AdEvents e;
        e.loaded = [&heard, ad] { heard.push_back(ad + " loaded"); };
        e.failed = [&heard, ad](const std::string& why) { heard.push_back(ad + " " + why); };
        return e;
    };
    const AdId kept =
        primary.create({.format = AdFormat::Interstitial, .unit = "u1"}, events("kept"));
    const AdId gone = primary.create({.format = AdFormat::Banner, .unit = "u2"}, events("gone"));
    primary.load(kept, children_ad_request());
    primary.load(gone, children_ad_request());
    primary.destroy(gone); // before its answer: it hears nothing
    primary.show(kept);

    VideoAdNetwork& video = engine.video_ads();
    video.set_listener({.error = [&](const std::string& why) { heard.push_back(why); }});
    video.initialize("game", false, children_ad_request());
    video.show("");
    // A network answers on the main thread at the inbox step, never inside the call.
    EXPECT_TRUE(heard.empty());

    d.frames(1);
    EXPECT_EQ(heard,
              (std::vector<std::string>{"ready", "kept no fill", "placement video is not ready"}));
    EXPECT_FALSE(primary.is_loaded(kept));
    EXPECT_FALSE(video.is_ready(""));
    EXPECT_FALSE(engine.ad_provider().covering());
    EXPECT_FALSE(engine.paused());
    const ScreenBands bands = engine.screen_bands({1280, 800});
    EXPECT_EQ(bands.top, 0);
    EXPECT_EQ(bands.bottom, 0);
    EXPECT_TRUE(build_draw_list(engine, {1280, 800}).overlay.empty());
}

} // namespace
} // namespace gloop
