// The audio callback's work for one device buffer (1024 stereo frames at 48 kHz, 21.3 ms of
// sound): the master stage alone, and the whole mix of a full house of voices (music and eleven
// effects) through it. Reported as time per buffer and as frames a second ("items"): divided by
// 48,000 that is how many times faster than real time the audio thread keeps up.
#include "platform/media/limiter.hpp"
#include "platform/media/voice_mixer.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace gloop {
namespace {

constexpr std::size_t kFrames = 1024;
constexpr double kRate = 48000;

std::vector<float> noise(std::size_t samples, float level) {
    std::vector<float> out(samples);
    std::uint32_t x = 12345;
    for (float& s : out) {
        x = x * 1664525u + 1013904223u;
        s = level * (static_cast<float>(x >> 8) / 8388608.0f - 1.0f);
    }
    return out;
}

void BM_MasterStage(benchmark::State& state) {
    MasterLimiter limiter({.sample_rate = kRate, .channels = 2});
    const std::vector<float> input = noise(kFrames * 2, 2.0f); // loud: the limiter works
    std::vector<float> buffer(input.size());
    for (auto _ : state) {
        buffer = input;
        limiter.process(buffer.data(), kFrames);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kFrames));
}
BENCHMARK(BM_MasterStage);

void BM_FullMix(benchmark::State& state) {
    VoiceMixer mixer({kRate, 2});
    auto music = std::make_shared<DecodedClip>("music");
    music->fill(noise(static_cast<std::size_t>(kRate) * 2 * 10, 0.3f));
    auto click = std::make_shared<DecodedClip>("click");
    click->fill(noise(static_cast<std::size_t>(kRate) * 2 * 10, 0.6f));
    mixer.start(music, 1, true, {.priority = SoundPriority::Music}, 0);
    for (std::size_t i = 1; i < kMaxVoices; ++i) {
        mixer.start(click, 1, true, {}, static_cast<double>(i));
    }
    std::vector<float> buffer(kFrames * 2);
    for (auto _ : state) {
        mixer.mix(buffer.data(), kFrames);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kFrames));
}
BENCHMARK(BM_FullMix);

} // namespace
} // namespace gloop
