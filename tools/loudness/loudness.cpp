// gloop-loudness SOUNDS_DIR: measures every sound the synthesiser wrote (SOUNDS_DIR/groups.txt
// names each WAV file and its group) with libebur128 (EBU R128): its integrated loudness and
// its true peak. Writes them to SOUNDS_DIR/loudness.txt ("name group LUFS dBTP", one line a
// sound) for the game's asset check, and fails (status 1, every problem listed) when a sound's
// true peak is above -1 dBTP or its loudness is far from the rest of its group: a click as loud
// as the music, or a cheer lost under the clicks.
#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr double kMaxTruePeakDb = -1.0;
// How far (LU) a sound's loudness may be from its group's median: 10 LU is twice or half as
// loud, so a sound this far off stands out of its group (a short tick measures lowest of the
// clicks, about 7 LU under them).
constexpr double kMaxSpreadLu = 8.0;
// Integrated loudness is gated over blocks of 400 ms: a shorter clip is measured as if followed
// by silence up to that length, the same for every click of a group.
constexpr double kShortestSeconds = 0.4;

struct Wav {
    unsigned rate = 0;
    unsigned channels = 0;
    std::vector<float> samples; // interleaved
};

std::uint32_t le(const std::string& b, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) {
        v = (v << 8) | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
    }
    return v;
}

// 16-bit PCM only: what the synthesiser writes. "" or what is wrong.
std::string read_wav(const fs::path& path, Wav& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return "cannot be opened";
    }
    std::stringstream s;
    s << in.rdbuf();
    const std::string b = s.str();
    if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0) {
        return "is not a RIFF WAVE file";
    }
    bool format = false;
    for (std::size_t at = 12; at + 8 <= b.size();) {
        const std::string id = b.substr(at, 4);
        const std::size_t size = le(b, at + 4, 4);
        const std::size_t body = at + 8;
        if (body + size > b.size()) {
            return "has a chunk running past the end of the file";
        }
        if (id == "fmt " && size >= 16) {
            if (le(b, body, 2) != 1 || le(b, body + 14, 2) != 16) {
                return "is not 16-bit integer PCM";
            }
            out.channels = le(b, body + 2, 2);
            out.rate = le(b, body + 4, 4);
            format = out.channels > 0 && out.rate > 0;
        } else if (id == "data") {
            if (!format) {
                return "has its samples before its format";
            }
            out.samples.resize(size / 2);
            for (std::size_t i = 0; i < out.samples.size(); ++i) {
                const auto v = static_cast<std::int16_t>(le(b, body + 2 * i, 2));
                out.samples[i] = static_cast<float>(v) / 32768.0f;
            }
            return "";
        }
        at = body + size + (size & 1);
    }
    return format ? "has no samples" : "has no format";
}

struct Figures {
    std::string name;
    std::string group;
    double lufs = 0;
    double true_peak_db = 0;
};

// "" or what is wrong.
std::string measure(const Wav& wav, Figures& f) {
    ebur128_state* st =
        ebur128_init(wav.channels, wav.rate, EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK);
    if (!st) {
        return "cannot be measured (libebur128 refused its format)";
    }
    const std::size_t frames = wav.samples.size() / wav.channels;
    std::vector<float> samples = wav.samples;
    const auto shortest = static_cast<std::size_t>(kShortestSeconds * wav.rate);
    if (frames < shortest) {
        samples.resize(shortest * wav.channels, 0.0f);
    }
    std::string error;
    if (ebur128_add_frames_float(st, samples.data(), samples.size() / wav.channels) !=
            EBUR128_SUCCESS ||
        ebur128_loudness_global(st, &f.lufs) != EBUR128_SUCCESS) {
        error = "cannot be measured";
    }
    double peak = 0;
    for (unsigned c = 0; c < wav.channels && error.empty(); ++c) {
        double p = 0;
        if (ebur128_true_peak(st, c, &p) != EBUR128_SUCCESS) {
            error = "has no true peak";
        }
        peak = std::max(peak, p);
    }
    ebur128_destroy(&st);
    if (error.empty() && !std::isfinite(f.lufs)) {
        error = "is silent";
    }
    f.true_peak_db = peak > 0 ? 20 * std::log10(peak) : -HUGE_VAL;
    return error;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr
            << "usage: gloop-loudness SOUNDS_DIR\n"
               "Measures the sounds SOUNDS_DIR/groups.txt names; writes SOUNDS_DIR/loudness.txt.\n";
        return 2;
    }
    const fs::path dir(argv[1]);
    std::ifstream list(dir / "groups.txt");
    if (!list) {
        std::cerr << "gloop-loudness: " << (dir / "groups.txt").string() << " cannot be read\n";
        return 1;
    }
    std::vector<std::string> problems;
    std::vector<Figures> all;
    std::string line;
    for (int number = 1; std::getline(list, line); ++number) {
        std::istringstream words(line);
        Figures f;
        std::string rest;
        if (!(words >> f.name >> f.group) || (words >> rest)) {
            problems.push_back("groups.txt line " + std::to_string(number) +
                               " is not \"name group\"");
            continue;
        }
        const fs::path path = dir / (f.name + ".wav");
        Wav wav;
        std::string error = read_wav(path, wav);
        if (error.empty()) {
            error = measure(wav, f);
        }
        if (!error.empty()) {
            problems.push_back(path.string() + " " + error);
            continue;
        }
        all.push_back(f);
    }
    std::map<std::string, std::vector<double>> by_group;
    for (const Figures& f : all) {
        by_group[f.group].push_back(f.lufs);
    }
    std::map<std::string, double> median;
    for (auto& [group, values] : by_group) {
        std::sort(values.begin(), values.end());
        const std::size_t n = values.size();
        median[group] = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    }
    std::ostringstream out;
    char text[256];
    for (const Figures& f : all) {
        std::snprintf(text, sizeof text, "%s %s %.2f %.2f\n", f.name.c_str(), f.group.c_str(),
                      f.lufs, f.true_peak_db);
        out << text;
        if (f.true_peak_db > kMaxTruePeakDb) {
            std::snprintf(text, sizeof text, "%s: true peak %.2f dBTP is above %.1f dBTP",
                          f.name.c_str(), f.true_peak_db, kMaxTruePeakDb);
            problems.emplace_back(text);
        }
        if (std::abs(f.lufs - median[f.group]) > kMaxSpreadLu) {
            std::snprintf(text, sizeof text,
                          "%s: %.1f LUFS is more than %.0f LU from its group \"%s\" (%.1f LUFS)",
                          f.name.c_str(), f.lufs, kMaxSpreadLu, f.group.c_str(), median[f.group]);
            problems.emplace_back(text);
        }
    }
    // Written even when something is wrong, so that the figures can be looked at; the build
    // stops all the same.
    std::ofstream(dir / "loudness.txt") << out.str();
    for (const std::string& p : problems) {
        std::cerr << "gloop-loudness: " << p << "\n";
    }
    return problems.empty() ? 0 : 1;
}
