// The master stage, the voice rules, the sound loader and the desktop mixer's promise that no
// clip is decoded on the thread that runs the frames.
#include "platform/backend/headless/headless_backend.hpp"
#include "platform/backend/sdl/sdl_mixer.hpp"
#include "platform/backend/sdl/sound_loader.hpp"
#include "platform/media/audio_source.hpp"
#include "platform/media/limiter.hpp"
#include "platform/media/sound_figures.hpp"
#include "platform/media/voice_mixer.hpp"
#include "platform/world/engine.hpp"
#include "platform/world/scene_pictures.hpp"
#include "shell/scene_common.hpp"
#include "test_files.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <numbers>
#include <set>
#include <thread>
#include <vector>

namespace gloop {
namespace {

constexpr double kRate = 48000;
constexpr int kChannels = 2;

double db(double gain) {
    return 20.0 * std::log10(std::max(gain, 1e-12));
}
float gain_of(double decibels) {
    return static_cast<float>(std::pow(10.0, decibels / 20.0));
}

// Interleaved stereo, both channels alike.
std::vector<float> stereo(const std::vector<float>& mono) {
    std::vector<float> out(mono.size() * kChannels);
    for (std::size_t i = 0; i < mono.size(); ++i) {
        out[2 * i] = out[2 * i + 1] = mono[i];
    }
    return out;
}

std::vector<float> sine(double hz, double amplitude, double seconds, double phase = 0) {
    std::vector<float> out(static_cast<std::size_t>(seconds * kRate));
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[i] = static_cast<float>(
            amplitude *
            std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / kRate + phase));
    }
    return out;
}

float sample_peak(const std::vector<float>& s) {
    float peak = 0;
    for (float x : s) {
        peak = std::max(peak, std::abs(x));
    }
    return peak;
}

// The true peak, by a long windowed sinc at 16 times the rate: finer than the limiter's own
// estimate, so the limiter is judged by a measure it does not share.
float true_peak(const std::vector<float>& interleaved) {
    const std::size_t frames = interleaved.size() / kChannels;
    float peak = sample_peak(interleaved);
    constexpr int kHalf = 16;
    constexpr int kSteps = 16;
    for (int c = 0; c < kChannels; ++c) {
        for (std::size_t n = kHalf; n + kHalf < frames; ++n) {
            for (int k = 1; k < kSteps; ++k) {
                const double frac = static_cast<double>(k) / kSteps;
                double y = 0;
                for (int j = -kHalf + 1; j <= kHalf; ++j) {
                    const double t = frac - j;
                    const double w = 0.5 * (1 + std::cos(std::numbers::pi * t / kHalf));
                    y += interleaved[(n + static_cast<std::size_t>(j)) * kChannels +
                                     static_cast<std::size_t>(c)] *
                         std::sin(std::numbers::pi * t) / (std::numbers::pi * t) * w;
                }
                peak = std::max(peak, static_cast<float>(std::abs(y)));
            }
        }
    }
    return peak;
}

// Runs `input` through a fresh limiter in buffers of 512 frames, as a device asks for them, and
// records the gain after each buffer.
struct Limited {
    std::vector<float> out;
    std::vector<float> gain_per_buffer;
    double deepest_db = 0;
    std::size_t latency = 0;
};
Limited limit(std::vector<float> input) {
    MasterLimiter limiter({.sample_rate = kRate, .channels = kChannels});
    Limited r;
    r.latency = limiter.latency_frames();
    // Followed by silence, so that the output holds the whole input after the latency.
    input.resize(input.size() + r.latency * kChannels, 0.0f);
    constexpr std::size_t kBuffer = 512;
    for (std::size_t at = 0; at < input.size() / kChannels; at += kBuffer) {
        const std::size_t n = std::min(kBuffer, input.size() / kChannels - at);
        limiter.process(input.data() + at * kChannels, n);
        r.gain_per_buffer.push_back(limiter.gain());
        r.deepest_db = std::min(r.deepest_db, limiter.take_deepest_reduction_db());
    }
    r.out = std::move(input);
    return r;
}

const float kCeiling = gain_of(-1);
const float kHeadroom = gain_of(LimiterDesc{}.headroom_db);

struct LimiterCase {
    const char* name;
    std::vector<float> input; // interleaved stereo
    float peak_at_most;
    double reduction_db_at_least; // the deepest reduction reaches this (0 or negative)
    double reduction_db_at_most;  // and goes no deeper
};

std::vector<LimiterCase> limiter_cases() {
    std::vector<float> eight(static_cast<std::size_t>(0.3 * kRate), 0.0f);
    for (int v = 0; v < 8; ++v) {
        const auto one = sine(440, 0.85, 0.3); // eight buttons pressed at once, all in phase
        for (std::size_t i = 0; i < eight.size(); ++i) {
            eight[i] += one[i];
        }
    }
    std::vector<float> square(static_cast<std::size_t>(0.3 * kRate));
    for (std::size_t i = 0; i < square.size(); ++i) {
        square[i] = (i / 55) % 2 == 0 ? 1.0f : -1.0f;
    }
    // Eight in phase: 6.8 after 3 dB of headroom is 4.8, which must come down to 0.89.
    const double eight_needs = db(kCeiling / (8 * 0.85 * kHeadroom)); // and 0.2 dB of margin
    return {
        // A lone sound at the build's loudest (-1 dBTP) passes with only the headroom gain.
        {"one voice", stereo(sine(440, kCeiling, 0.3)), kCeiling * kHeadroom * 1.0001f, 0, 0},
        {"eight voices in phase", stereo(eight), kCeiling, eight_needs - 0.5, eight_needs},
        // After the headroom its samples are under the ceiling, but its edges ring above it
        // between the samples: the limiter brings those down too.
        {"square wave at full scale", stereo(square), kCeiling, -3, -0.2},
        {"silence", std::vector<float>(static_cast<std::size_t>(0.1 * kRate) * kChannels, 0.0f),
         0.0f, 0, 0},
    };
}

TEST(MasterLimiter, HoldsTheCeilingAndLeavesALoneSoundAsItIs) {
    for (const LimiterCase& c : limiter_cases()) {
        SCOPED_TRACE(c.name);
        const Limited r = limit(c.input);
        EXPECT_LE(sample_peak(r.out), c.peak_at_most);
        EXPECT_LE(true_peak(r.out), kCeiling) << "the true peak, between the samples";
        EXPECT_GE(r.deepest_db, c.reduction_db_at_least);
        EXPECT_LE(r.deepest_db, c.reduction_db_at_most);
        if (c.reduction_db_at_least == 0) {
            // Untouched but for the headroom, sample for sample, after the look-ahead.
            for (std::size_t i = 0; i < c.input.size(); ++i) {
                ASSERT_FLOAT_EQ(r.out[i + r.latency * kChannels], c.input[i] * kHeadroom)
                    << "sample " << i;
            }
        }
    }
}

TEST(MasterLimiter, SilenceIsExactlySilence) {
    const Limited r = limit(std::vector<float>(4800 * kChannels, 0.0f));
    EXPECT_TRUE(std::all_of(r.out.begin(), r.out.end(), [](float s) { return s == 0.0f; }));
}

TEST(MasterLimiter, LetsTheGainBackSmoothlyAfterABurst) {
    // A tap storm (eight loud voices for 0.2 s), then one quiet sound going on.
    auto signal = sine(300, 6.0, 0.2);
    const auto after = sine(300, 0.3, 1.0);
    signal.insert(signal.end(), after.begin(), after.end());
    const Limited r = limit(stereo(signal));
    const std::size_t burst_buffers = static_cast<std::size_t>(0.2 * kRate) / 512;
    const double seconds_per_buffer = 512 / kRate;
    std::size_t recovered = r.gain_per_buffer.size();
    for (std::size_t b = burst_buffers; b < r.gain_per_buffer.size(); ++b) {
        if (db(r.gain_per_buffer[b]) > -0.1) {
            recovered = b;
            break;
        }
    }
    const double recovery = static_cast<double>(recovered - burst_buffers) * seconds_per_buffer;
    EXPECT_GT(recovery, 0.08) << "the gain does not jump back: that would pump";
    EXPECT_LT(recovery, 0.5) << "the quiet sound after the burst is back to its level";
    // And it only rises on the way back, never dips again.
    for (std::size_t b = burst_buffers + 1; b < r.gain_per_buffer.size(); ++b) {
        EXPECT_GE(r.gain_per_buffer[b] + 1e-6f, r.gain_per_buffer[b - 1]) << "buffer " << b;
    }
}

TEST(MasterLimiter, QuietStretchesComeOutAsTheFullEstimateMakesThem) {
    // Quiet frames skip the true-peak estimate: the output must be the one the estimate of
    // every frame gives, bit for bit, however loud the input and wherever it changes. A short
    // look-ahead and release keep the cases short (the estimate is slow in a sanitizer build).
    const LimiterDesc desc{.sample_rate = kRate,
                           .channels = kChannels,
                           .lookahead_seconds = 0.001,
                           .release_seconds = 0.004};
    std::vector<float> edge = sine(440, 1.0, 0.1); // from well under the shortcut's level to over
    for (std::size_t i = 0; i < edge.size(); ++i) {
        edge[i] *= static_cast<float>(0.3 + 0.9 * static_cast<double>(i) / edge.size());
    }
    std::vector<float> burst = sine(300, 6.0, 0.02);
    const auto tail = sine(300, 0.3, 0.2); // long enough for the gain to be back at rest
    burst.insert(burst.end(), tail.begin(), tail.end());
    // After the headroom its samples stay under the ceiling; the ringing between them does not.
    std::vector<float> square(static_cast<std::size_t>(0.05 * kRate));
    for (std::size_t i = 0; i < square.size(); ++i) {
        square[i] = (i / 55) % 2 == 0 ? 1.2f : -1.2f;
    }
    std::vector<float> click(static_cast<std::size_t>(0.05 * kRate), 0.0f);
    click[1000] = 1.5f;
    const struct {
        const char* name;
        std::vector<float> input;
        double quiet_share; // of the frames, passed without the estimate at least
    } cases[] = {
        {"a quiet sound", stereo(sine(440, 0.3, 0.05)), 0.9},
        {"rising past the shortcut's level", stereo(edge), 0.1},
        {"a burst, then a quiet sound", stereo(burst), 0.3},
        {"a square wave ringing over the ceiling", stereo(square), 0},
        {"a click in silence", stereo(click), 0.3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MasterLimiter quick(desc);
        LimiterDesc every_frame = desc;
        every_frame.quiet_pass = false;
        MasterLimiter full(every_frame);
        std::vector<float> a = c.input, b = c.input;
        const std::size_t frames = a.size() / kChannels;
        constexpr std::size_t kBuffer = 300; // not a whole number of the shortcut's stretches
        for (std::size_t at = 0; at < frames; at += kBuffer) {
            const std::size_t n = std::min(kBuffer, frames - at);
            quick.process(a.data() + at * kChannels, n);
            full.process(b.data() + at * kChannels, n);
            ASSERT_EQ(quick.gain(), full.gain()) << "frame " << at;
        }
        for (std::size_t i = 0; i < a.size(); ++i) {
            ASSERT_EQ(a[i], b[i]) << "sample " << i;
        }
        EXPECT_EQ(quick.take_deepest_reduction_db(), full.take_deepest_reduction_db());
        EXPECT_GE(static_cast<double>(quick.quiet_frames()),
                  c.quiet_share * static_cast<double>(frames))
            << "the shortcut is taken where the input is quiet";
        EXPECT_EQ(full.quiet_frames(), 0u);
    }
}

// Clips for the mixer: a steady level (each sample `level`) lasting `seconds`.
std::shared_ptr<DecodedClip> steady_clip(const std::string& name, float level, double seconds) {
    auto clip = std::make_shared<DecodedClip>(name);
    clip->fill(std::vector<float>(static_cast<std::size_t>(seconds * kRate) * kChannels, level));
    return clip;
}

// Mixes `seconds` in device-sized buffers; returns the last buffer.
std::vector<float> run(VoiceMixer& mixer, double seconds) {
    std::vector<float> buffer(1024 * kChannels);
    for (double t = 0; t < seconds; t += 1024 / kRate) {
        mixer.mix(buffer.data(), 1024);
    }
    return buffer;
}

TEST(VoiceMixer, TheSameClipFromTheSameSourceDoesNotStackWithinTheRepeatWindow) {
    struct Case {
        const char* name;
        std::uint64_t second_source;
        double second_at;
        bool same_clip;
        bool loop;
        bool stacks;
    };
    const Case cases[] = {
        {"a double tap", 7, 0.02, true, false, false},
        {"just inside the window", 7, kRepeatWindowSeconds - 0.001, true, false, false},
        {"after the window", 7, kRepeatWindowSeconds + 0.001, true, false, true},
        {"another source", 8, 0.01, true, false, true},
        {"another clip", 7, 0.01, false, false, true},
        {"no source in particular", 0, 0.01, true, false, true},
        {"a looping voice", 7, 0.01, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VoiceMixer mixer({kRate, kChannels});
        const auto pop = steady_clip("pop", 0.1f, 1);
        const auto click = steady_clip("click", 0.1f, 1);
        const std::uint64_t source = c.second_source == 0 ? 0 : 7;
        const std::uint64_t first = mixer.start(pop, 1, c.loop, {.source = source}, 10.0);
        const std::uint64_t second = mixer.start(c.same_clip ? pop : click, 1, c.loop,
                                                 {.source = c.second_source}, 10.0 + c.second_at);
        ASSERT_NE(first, 0u);
        EXPECT_EQ(second != first, c.stacks);
        EXPECT_EQ(mixer.live(), c.stacks ? 2u : 1u);
    }
}

TEST(VoiceMixer, AFullMixDropsTheOldestEffectAndNeverTheMusicOrTheFanfare) {
    VoiceMixer mixer({kRate, kChannels});
    const auto music = steady_clip("music", 0.01f, 10);
    const auto fanfare = steady_clip("fanfare", 0.01f, 10);
    const auto click = steady_clip("click", 0.01f, 10);
    const std::uint64_t m = mixer.start(music, 1, true, {.priority = SoundPriority::Music}, 0);
    const std::uint64_t f =
        mixer.start(fanfare, 1, false, {.priority = SoundPriority::Fanfare}, 0.1);
    std::vector<std::uint64_t> effects;
    for (std::size_t i = 0; mixer.live() < kMaxVoices; ++i) {
        effects.push_back(mixer.start(click, 1, false, {}, 1.0 + static_cast<double>(i)));
    }
    // One more: the oldest click makes way, fading out over a few ms.
    const std::uint64_t newest = mixer.start(click, 1, false, {}, 100);
    ASSERT_NE(newest, 0u);
    EXPECT_EQ(mixer.live(), kMaxVoices);
    run(mixer, 0.05);
    mixer.stop(newest);
    mixer.stop(f);
    // Stopping the rest one by one, newest first, shows which are live: the first click is gone.
    std::size_t live = mixer.live();
    for (auto it = effects.rbegin(); it != effects.rend(); ++it) {
        mixer.stop(*it);
        const std::size_t now = mixer.live();
        EXPECT_EQ(now + (it == effects.rend() - 1 ? 0 : 1), live)
            << (it == effects.rend() - 1 ? "the oldest click was dropped" : "a click was live");
        live = now;
    }
    EXPECT_EQ(mixer.live(), 1u) << "the music plays on";
    mixer.stop(m);

    // With the room all taken by music and fanfares, a click finds none, while another
    // fanfare still gets in.
    VoiceMixer full({kRate, kChannels});
    for (std::size_t i = 0; i < kMaxVoices; ++i) {
        full.start(fanfare, 1, false, {.priority = SoundPriority::Fanfare}, static_cast<double>(i));
    }
    EXPECT_EQ(full.start(click, 1, false, {}, 50), 0u);
    EXPECT_NE(full.start(music, 1, true, {.priority = SoundPriority::Music}, 50), 0u);
    EXPECT_EQ(full.live(), kMaxVoices + 1);
}

TEST(VoiceMixer, MusicDucksUnderABurstAndComesBackSmoothly) {
    VoiceMixer mixer({kRate, kChannels});
    const auto music = steady_clip("music", 0.1f, 30);
    const auto silent = steady_clip("tap", 0.0f, 0.5); // effects that add nothing of their own
    mixer.start(music, 1, true, {.priority = SoundPriority::Music}, 0);
    const auto bed = steady_clip("water_loop", 0.0f, 1);
    for (int i = 0; i < static_cast<int>(kBurstVoices); ++i) {
        mixer.start(bed, 1, true, {.source = static_cast<std::uint64_t>(i + 10)}, 0);
    }
    const float alone = run(mixer, 0.5).back();
    EXPECT_NEAR(alone, 0.1f * kHeadroom, 1e-6f)
        << "no duck while the music plays alone (but for looping beds)";
    for (int i = 0; i < static_cast<int>(kBurstVoices); ++i) {
        mixer.start(silent, 1, false, {.source = static_cast<std::uint64_t>(i + 1)}, 1);
    }
    const float ducked = run(mixer, 0.4).back();
    EXPECT_NEAR(db(ducked / alone), kDuckDb, 0.5) << "ducked a few dB";
    // The effects have ended; the music comes back over a few tenths of a second, never in one
    // step.
    std::vector<float> levels;
    for (int b = 0; b < 100; ++b) {
        levels.push_back(run(mixer, 0.01).back());
    }
    EXPECT_NEAR(levels.back(), alone, alone * 0.01f);
    for (std::size_t b = 1; b < levels.size(); ++b) {
        EXPECT_LT(db(levels[b] / levels[b - 1]), 0.6) << "a smooth return, buffer " << b;
    }
}

TEST(VoiceMixer, VolumesScaleTheSoundAndMuteIsExactSilence) {
    VoiceMixer mixer({kRate, kChannels});
    const auto music = steady_clip("music", 0.2f, 30);
    const auto click = steady_clip("click", 0.3f, 30);
    const std::uint64_t m = mixer.start(music, 1, true, {.priority = SoundPriority::Music}, 0);
    const std::uint64_t c = mixer.start(click, 1, false, {}, 0);
    EXPECT_NEAR(run(mixer, 0.2).back(), 0.5f * kHeadroom, 1e-5f);
    mixer.set_volume(m, 0.5f);
    mixer.set_volume(c, 0.5f);
    EXPECT_NEAR(run(mixer, 0.2).back(), 0.25f * kHeadroom, 1e-5f) << "half the volume";
    mixer.set_volume(m, 0);
    mixer.set_volume(c, 0);
    run(mixer, 0.2);
    const std::vector<float> muted = run(mixer, 0.1);
    EXPECT_TRUE(std::all_of(muted.begin(), muted.end(), [](float s) { return s == 0.0f; }))
        << "a muted game writes zeros, not a whisper";
}

TEST(VoiceMixer, AVoiceWaitsForItsClipAndAFailedClipEndsIt) {
    VoiceMixer mixer({kRate, kChannels});
    auto pending = std::make_shared<DecodedClip>("late");
    auto failed = std::make_shared<DecodedClip>("broken");
    mixer.start(pending, 1, false, {}, 0);
    mixer.start(failed, 1, false, {}, 0);
    failed->fail("no such file");
    EXPECT_EQ(run(mixer, 0.1).back(), 0.0f);
    EXPECT_EQ(mixer.live(), 1u) << "the failed one ended, the pending one waits";
    pending->fill(std::vector<float>(4800 * kChannels, 0.25f));
    std::vector<float> buffer(64 * kChannels);
    mixer.mix(buffer.data(), 64);
    EXPECT_FLOAT_EQ(buffer.back(), 0.0f) << "the look-ahead's delay";
    EXPECT_NEAR(run(mixer, 0.05).back(), 0.25f * kHeadroom, 1e-6f) << "plays from its start";
}

TEST(SoundLoader, DecodesOnItsWorkerAndLetsGoOfWhatNoSceneKeeps) {
    std::mutex mutex;
    std::set<std::thread::id> decoders;
    SoundLoader loader(
        [&](const std::string& name) -> std::variant<std::vector<float>, std::string> {
            {
                std::lock_guard lock(mutex);
                decoders.insert(std::this_thread::get_id());
            }
            if (name == "broken") {
                return std::string("not a WAV file");
            }
            return std::vector<float>(480, 0.5f);
        });
    loader.prefetch({"a", "b", "broken"});
    const std::shared_ptr<const DecodedClip> a = loader.get("a");
    EXPECT_EQ(loader.get("a"), a) << "asked again: the same clip";
    for (int i = 0; i < 500 && loader.decoded() < 2; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(loader.decoded(), 2u);
    EXPECT_EQ(a->state.load(), DecodedClip::Ready);
    EXPECT_EQ(a->samples.size(), 480u);
    for (int i = 0; i < 500 && loader.find("broken")->state.load() == DecodedClip::Pending; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(loader.take_failures(), std::vector<std::string>{"broken: not a WAV file"});
    {
        std::lock_guard lock(mutex);
        EXPECT_FALSE(decoders.contains(std::this_thread::get_id()));
    }

    // "a" still plays (held here, as a voice would), "b" is named by no scene in use.
    const std::weak_ptr<const DecodedClip> b = loader.find("b");
    ASSERT_FALSE(b.expired());
    loader.keep_only({"c"});
    EXPECT_TRUE(b.expired()) << "released";
    EXPECT_EQ(a->state.load(), DecodedClip::Ready) << "a playing clip stays whole";
    EXPECT_EQ(loader.find("a"), nullptr);
    EXPECT_EQ(loader.held(), 0u);
}

// The frames run on this thread: whatever the mixer is asked during them (a first play of a
// clip no scene announced, a looping music, many at once), no clip is decoded here.
TEST(SdlMixer, NeverDecodesOnTheThreadThatPlaysTheFrames) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("gloop_sound_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    for (const char* name : {"music", "pop", "click", "cheer"}) {
        std::ofstream(dir / (std::string(name) + ".wav")) << "RIFF";
    }
    std::mutex mutex;
    std::vector<std::thread::id> decoded_on;
    std::atomic<int> decoded{0};
    SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    {
        SdlMixer mixer(
            dir, [](const std::string&) {},
            [&](const std::string&) -> std::variant<std::vector<float>, std::string> {
                {
                    std::lock_guard lock(mutex);
                    decoded_on.push_back(std::this_thread::get_id());
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5)); // a real decode's cost
                ++decoded;
                return std::vector<float>(4800 * kChannels, 0.1f);
            });
        if (!mixer.open()) {
            std::filesystem::remove_all(dir);
            GTEST_SKIP() << "SDL's dummy audio device does not open here";
        }
        mixer.keep_only({"music"});
        mixer.prefetch({"music"});
        const std::uint64_t music =
            mixer.play("music", 1, true, {.priority = SoundPriority::Music});
        EXPECT_NE(music, 0u);
        for (const char* name : {"pop", "click", "cheer", "pop"}) {
            EXPECT_NE(mixer.play(name, 1, false, {}), 0u) << name << " plays, once decoded";
        }
        EXPECT_EQ(mixer.play("no_such_sound", 1, false, {}), 0u);
        for (int i = 0; i < 500 && decoded < 4; ++i) {
            mixer.update();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EXPECT_EQ(decoded.load(), 4) << "each clip decoded once";
        EXPECT_EQ(mixer.take_unannounced(),
                  (SdlMixer::Names{"cheer", "click", "no_such_sound", "pop"}));
    }
    std::filesystem::remove_all(dir);
    std::lock_guard lock(mutex);
    for (const std::thread::id id : decoded_on) {
        EXPECT_NE(id, std::this_thread::get_id()) << "a clip was decoded during a frame";
    }
}

TEST(SceneSounds, AreTheSoundsItsComponentsNameAndNothingElse) {
    AssetCatalog catalog;
    catalog.sounds = {"click", "pop", "music_game", "unused"};
    catalog.pictures = {"s/back"};
    catalog.picture_pixels["s/back"] = {150, 150};
    const std::string scene = R"({"objects": [
        {"name": "Back", "components": [{"type": "Sprite", "picture": "s/back"}]},
        {"name": "Music", "components": [{"type": "AudioSource", "clip": "music_game", "loop": true}]},
        {"name": "Button", "components": [{"type": "AudioSource"},
            {"type": "TouchButton", "buttonDownSound": "click", "buttonPressedSound": "pop"}]}
    ]})";
    auto parsed = parse_scene(scene, "test.json", "test", ".", catalog);
    ASSERT_TRUE(std::holds_alternative<SceneDesc>(parsed));
    EXPECT_EQ(sounds_of(std::get<SceneDesc>(parsed), catalog),
              (std::set<std::string, std::less<>>{"click", "music_game", "pop"}));
}

// The voice rules need to know who plays a sound and what it is: each source its own, music as
// Music, the scene's end sound as a Fanfare.
TEST(AudioSource, TellsTheBackendWhoPlaysASoundAndWhatItIs) {
    HeadlessBackend backend;
    EngineDesc desc;
    desc.backend = &backend;
    desc.log_to_stderr = false;
    Engine engine(desc);
    auto source_on = [&](const char* name, bool music) {
        GameObject& o = engine.create_object(name);
        auto* s = o.add<AudioSource>();
        s->clip = SoundRef{music ? "music_game" : "task6"};
        s->music = music;
        s->loop = music;
        return s;
    };
    AudioSource* music = source_on("Music", true);
    AudioSource* button = source_on("Button", false);
    AudioSource* other = source_on("Other", false);
    AudioSource* end = source_on("TaskSound6", false);
    music->play();
    button->play_one_shot(SoundRef{"pop"});
    button->play_one_shot(SoundRef{"pop"});
    other->play_one_shot(SoundRef{"pop"});
    play_sound(&end->object(), SoundPriority::Fanfare);
    button->play();
    const std::vector<SoundStart>& s = backend.played_starts();
    ASSERT_EQ(s.size(), 6u);
    EXPECT_EQ(s[0].priority, SoundPriority::Music);
    EXPECT_EQ(s[1].priority, SoundPriority::Effect);
    EXPECT_NE(s[1].source, 0u);
    EXPECT_EQ(s[1].source, s[2].source) << "the same source each time";
    EXPECT_NE(s[1].source, s[3].source) << "another object, another source";
    EXPECT_NE(s[0].source, s[1].source);
    EXPECT_EQ(s[4].priority, SoundPriority::Fanfare);
    EXPECT_EQ(s[5].priority, SoundPriority::Effect);
}

TEST(SoundFigures, TheAssetCheckNamesEverySoundTheBuildDidNotMeasure) {
    test::TempAssets assets;
    std::filesystem::create_directories(assets.root() / "sounds");
    AssetCatalog catalog;
    catalog.sounds = {"click", "music_game", "pop"};
    const auto messages = [&] {
        std::vector<std::string> out;
        for (const AssetError& e : check_sound_figures(assets.root(), catalog)) {
            out.push_back(e.field + (e.field.empty() ? "" : " ") + e.message);
        }
        return out;
    };
    ASSERT_EQ(messages().size(), 4u) << "no figures file: it, and each sound";
    std::ofstream(assets.root() / "sounds" / "loudness.txt") << "click clicks -23.06 -1.59\n"
                                                                "music_game music -17.4 -6\n"
                                                                "pop clicks loud -1.6\n";
    EXPECT_EQ(messages(), (std::vector<std::string>{
                              "line 3 is not \"name group LUFS dBTP\"",
                              "sound \"pop\" has no loudness figures in sounds/loudness.txt"}));
    const SoundFiguresRead read = read_sound_figures(assets.root());
    ASSERT_TRUE(read.figures.contains("click"));
    EXPECT_EQ(read.figures.at("click").group, "clicks");
    EXPECT_DOUBLE_EQ(read.figures.at("click").lufs, -23.06);
    EXPECT_DOUBLE_EQ(read.figures.at("click").true_peak_db, -1.59);
}

} // namespace
} // namespace gloop
