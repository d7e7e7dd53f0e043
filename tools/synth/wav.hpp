// Writes 16-bit PCM WAV files, the one format the game's audio loader is sure to read.
#pragma once

#include "dsp.hpp"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace synth {

// Writes `channels` (one buffer each, all the same length; one for mono, two for stereo) to
// `path`. Returns an error message naming the file, or an empty string on success.
inline std::string writeWav(const std::filesystem::path& path, const std::vector<Mono>& channels) {
    if (channels.empty() || channels.size() > 2) {
        return path.string() + ": only mono and stereo are supported";
    }
    const std::size_t frames = channels[0].size();
    for (const Mono& c : channels) {
        if (c.size() != frames) {
            return path.string() + ": channels differ in length";
        }
    }
    const std::uint32_t channelCount = static_cast<std::uint32_t>(channels.size());
    const std::uint32_t rate = static_cast<std::uint32_t>(kSampleRate);
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(frames * channelCount * 2);

    std::string bytes;
    bytes.reserve(44 + dataBytes);
    const auto u32 = [&bytes](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            bytes.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
        }
    };
    const auto u16 = [&bytes](std::uint32_t v) {
        bytes.push_back(static_cast<char>(v & 0xFF));
        bytes.push_back(static_cast<char>((v >> 8) & 0xFF));
    };
    bytes += "RIFF";
    u32(36 + dataBytes);
    bytes += "WAVEfmt ";
    u32(16);
    u16(1); // integer PCM
    u16(channelCount);
    u32(rate);
    u32(rate * channelCount * 2);
    u16(channelCount * 2);
    u16(16);
    bytes += "data";
    u32(dataBytes);
    for (std::size_t i = 0; i < frames; ++i) {
        for (const Mono& c : channels) {
            const double s = std::clamp(static_cast<double>(c[i]), -1.0, 1.0);
            const auto v = static_cast<std::int16_t>(std::lround(s * 32767.0));
            u16(static_cast<std::uint16_t>(v));
        }
    }

    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        return path.string() + ": cannot open for writing: " + std::strerror(errno);
    }
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        return path.string() + ": write failed: " + std::strerror(errno);
    }
    return {};
}

} // namespace synth
