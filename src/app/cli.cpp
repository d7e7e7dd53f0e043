/*
 * Turns the argument list into an Options record in one pass from left to right, stopping at the
 * first problem and returning it as text in ParseResult::error. Small helpers check numbers, file
 * kinds and file names, and a lambda inside the parser fetches the value that follows a flag.
 * Paths are looked up on disk while parsing, so the result depends on the file system as well as
 * on the arguments. Rules that join two flags are tested after the loop, because flags may come in
 * any order. When the error is not empty, the options hold only what was read before it.
 */
#include "app/cli.hpp"

#include "platform/core/number_text.hpp"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace gloop {

// Returns a string literal, so the caller must not free it. Nothing ties this text to the else-if
// chain in parse_command_line: a new flag has to be added in both places.
const char* usage_text() {
    return "usage: gloopworks [options]\n"
           "  --headless              run without a window or sound (as fast as the CPU goes)\n"
           "  --scene NAME            start at scene NAME (default: the build's first scene)\n"
           "  --seconds S             stop after S seconds of game time\n"
           "  --seed N                seed for the random draws\n"
           "  --trace FILE            write a JSON Lines trace of the run to FILE\n"
           "  --assets DIR            read the game's assets from DIR\n"
           "  --check-assets          validate every scene of the build (or only --scene NAME) and "
           "exit\n"
           "  --asset-list            print the list of the build's pictures and sounds (for a\n"
           "                          backend that cannot look into directories) and exit\n"
           "  --autoplay              play the game through the pointer, as a child would\n"
           "  --autoplay-end MODE     what autoplay does once the bus has gone: stay (default,\n"
           "                          a headless run then stops), home (tap Home, then rest in\n"
           "                          the menu) or replay (tap Replay, play the scenes again,\n"
           "                          then tap Home)\n"
           "  --until-scene NAME      stop as soon as a load of scene NAME is requested\n"
           "  --prefs FILE            keep preferences in FILE\n"
           "  --monkey N              throw N random pointer events, as a small child would,\n"
           "                          between stretches of autoplay; fails on a stuck game\n"
           "  --soak N                play the game through N times (Replay each time) and\n"
           "                          print the live counts at each scene start\n"
           "  --screenshot-at S:FILE  save what the window shows at game time S (repeatable)\n"
           "  --window WxH            open the window at W x H pixels\n"
           "  --stats                 print frame times, scene load times and peak memory at the\n"
           "                          end (a window shows them live on F3)\n"
           "  --ads SETTINGS          the stand-in ad networks: off, or items such as\n"
           "                          fill=0.5,latency=2s,countdown=3s,seed=N, or a file of them\n"
           "  --help                  show this text\n";
}

namespace {

// A window side in pixels: digits only.
bool parse_pixels(const std::string& s, int& out) {
    // For "640px", from_chars reads 640, stops at the p and the test against end fails. The output
    // may already hold 640 by then, so it counts only when the result is true. A number too large
    // for an int comes back as an error in ec. The sign test matters because from_chars reads "-0"
    // as a valid 0.
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, out);
    return ec == std::errc{} && p == end && !s.empty() && s.front() != '-' && s.front() != '+';
}

// What a stat mode is, for "... is a directory, not a regular file".
const char* kind_of(mode_t mode) {
    // Both callers rule out a regular file before they ask, so that kind has no branch here.
    if (S_ISDIR(mode)) {
        return "a directory";
    }
    if (S_ISFIFO(mode)) {
        return "a FIFO";
    }
    if (S_ISCHR(mode)) {
        return "a character device";
    }
    if (S_ISBLK(mode)) {
        return "a block device";
    }
    if (S_ISSOCK(mode)) {
        return "a socket";
    }
    return "not a file";
}

// Why `path` cannot be a file the run writes (a directory, a FIFO, a device: writing to those
// blocks, fails or reaches what is not ours), or "" when it is a regular file or not there yet.
// A symlink counts as what it points to.
std::string not_writable_as_file(const std::string& path) {
    struct stat st {};
    // Every failure of stat counts as "not there yet", a dangling symlink or a directory that may
    // not be searched included. An empty result therefore does not promise that the file can be
    // created.
    if (::stat(path.c_str(), &st) != 0) {
        return "";
    }
    if (S_ISREG(st.st_mode)) {
        return "";
    }
    return "\"" + path + "\" is " + kind_of(st.st_mode) + ", not a regular file";
}

// Why `path` cannot be read as a settings file of at most `cap` bytes, or "". Opened without
// blocking, so that a FIFO with no writer is refused, not waited on.
std::string not_readable_as_file(const std::string& path, std::size_t cap) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return "cannot read \"" + path + "\" (" + std::strerror(errno) + ")";
    }
    struct stat st {};
    // The reason is collected here instead of being returned from each branch, so that every
    // outcome after a successful open passes the one close below.
    std::string why;
    // The kind and the size are taken from the open descriptor, so they belong to the very file
    // that was opened. Opening a directory read-only succeeds, which is why the kind still has to
    // be tested here.
    if (::fstat(fd, &st) != 0) {
        why = "cannot read \"" + path + "\" (" + std::strerror(errno) + ")";
    } else if (!S_ISREG(st.st_mode)) {
        // The size is looked at only once the file is known to be regular. A file of exactly cap
        // bytes is accepted.
        why = "\"" + path + "\" is " + kind_of(st.st_mode) + ", not a regular file";
    } else if (static_cast<std::size_t>(st.st_size) > cap) {
        why = "\"" + path + "\" is too large (" + std::to_string(st.st_size) + " bytes; at most " +
              std::to_string(cap) + ")";
    }
    ::close(fd);
    return why;
}

bool ends_with_png(const std::string& file) {
    // Without this test the subtraction below would wrap around for a name shorter than four
    // characters.
    if (file.size() < 4) {
        return false;
    }
    std::string tail = file.substr(file.size() - 4);
    for (char& c : tail) {
        // Folds only A to Z, independent of the locale, so "shot.PNG" passes as well as
        // "shot.png".
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    return tail == ".png";
}

// Needs no sign test, unlike parse_pixels: for an unsigned type from_chars takes neither a minus
// nor a plus. A value above the 64-bit range fails through ec.
bool parse_u64(const std::string& s, std::uint64_t& out) {
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, out);
    return ec == std::errc{} && p == end && !s.empty();
}

} // namespace

// The arguments must come without the program's name, since a word that is no known flag ends the
// parse as an unknown option. A repeated --screenshot-at adds another entry, while a repeated flag
// such as --scene or --seconds overwrites the earlier value.
ParseResult parse_command_line(const std::vector<std::string>& args) {
    ParseResult r;
    Options& o = r.options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument as the flag's value and moves i past it, so the loop does not
        // read it as a flag. On failure it has already set the error and the caller only returns.
        // A word starting with two dashes is never taken as a value, but "-5" is, and is left to
        // the flag's own check.
        auto value = [&](std::string& out) -> bool {
            if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0) {
                r.error = a + " needs a value";
                return false;
            }
            if (args[i + 1].empty()) {
                r.error = a + " needs a value, got an empty one";
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--help" || a == "-h") {
            // Help is only noted and parsing goes on, so a later bad argument still produces an
            // error.
            o.help = true;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--check-assets") {
            o.check_assets = true;
        } else if (a == "--asset-list") {
            o.asset_list = true;
        } else if (a == "--autoplay") {
            o.autoplay = true;
        } else if (a == "--stats") {
            o.stats = true;
        } else if (a == "--autoplay-end") {
            if (!value(v)) {
                return r;
            }
            if (v == "stay") {
                o.autoplay_end = AutoplayEnd::Stay;
            } else if (v == "home") {
                o.autoplay_end = AutoplayEnd::Home;
            } else if (v == "replay") {
                o.autoplay_end = AutoplayEnd::Replay;
            } else {
                r.error = "--autoplay-end: expected stay, home or replay, got \"" + v + "\"";
                return r;
            }
        } else if (a == "--scene") {
            if (!value(o.scene)) {
                return r;
            }
        } else if (a == "--until-scene") {
            if (!value(o.until_scene)) {
                return r;
            }
        } else if (a == "--trace") {
            if (!value(o.trace_file)) {
                return r;
            }
            if (std::string why = not_writable_as_file(o.trace_file); !why.empty()) {
                r.error = "--trace: " + why;
                return r;
            }
        } else if (a == "--assets") {
            if (!value(o.assets_dir)) {
                return r;
            }
        } else if (a == "--prefs") {
            if (!value(o.prefs_file)) {
                return r;
            }
            // The preferences file is replaced by each write and moved aside when unreadable:
            // never a directory (a user's whole configuration) or a device.
            if (std::string why = not_writable_as_file(o.prefs_file); !why.empty()) {
                r.error = "--prefs: " + why;
                return r;
            }
        } else if (a == "--seconds") {
            double s = 0;
            if (!value(v)) {
                return r;
            }
            // Parsed into a local, so that o.seconds stays unset on bad input. Zero is accepted
            // and differs from having no limit.
            if (!parse_finite_double(v, s) || s < 0) {
                r.error = "--seconds: expected a number of seconds >= 0, got \"" + v + "\"";
                return r;
            }
            o.seconds = s;
        } else if (a == "--seed") {
            if (!value(v)) {
                return r;
            }
            if (!parse_u64(v, o.seed)) {
                r.error = "--seed: expected a whole number >= 0, got \"" + v + "\"";
                return r;
            }
            // Tells "--seed 0" apart from the default seed, which is also 0.
            o.seed_given = true;
        } else if (a == "--monkey") {
            if (!value(v)) {
                return r;
            }
            // Zero is refused because in Options it means that there is no monkey.
            if (!parse_u64(v, o.monkey) || o.monkey == 0) {
                r.error = "--monkey: expected a number of events >= 1, got \"" + v + "\"";
                return r;
            }
        } else if (a == "--soak") {
            std::uint64_t n = 0;
            if (!value(v)) {
                return r;
            }
            // The upper bound also guarantees that the cast to int below loses nothing.
            if (!parse_u64(v, n) || n == 0 || n > 100000) {
                r.error = "--soak: expected a number of play-throughs from 1 to 100000, got \"" +
                          v + "\"";
                return r;
            }
            o.soak = static_cast<int>(n);
        } else if (a == "--screenshot-at") {
            if (!value(v)) {
                return r;
            }
            // Splits at the first colon, so the file name may contain more of them: "2:a:b.png"
            // means second 2 and the file "a:b.png".
            const auto colon = v.find(':');
            Screenshot shot;
            // The npos test has to come first, as the later ones use colon as an index. The last
            // one refuses "3:", which names no file.
            if (colon == std::string::npos ||
                !parse_finite_double(v.substr(0, colon), shot.seconds) || shot.seconds < 0 ||
                colon + 1 >= v.size()) {
                r.error = "--screenshot-at: expected SECONDS:FILE.png, got \"" + v + "\"";
                return r;
            }
            shot.file = v.substr(colon + 1);
            if (!ends_with_png(shot.file)) {
                r.error = "--screenshot-at: the screenshot is a PNG, its file name ends in .png, "
                          "got \"" +
                          shot.file + "\"";
                return r;
            }
            if (std::string why = not_writable_as_file(shot.file); !why.empty()) {
                r.error = "--screenshot-at: " + why;
                return r;
            }
            // Kept in the order given, not sorted by time.
            o.screenshots.push_back(shot);
        } else if (a == "--window") {
            if (!value(v)) {
                return r;
            }
            const auto x = v.find('x');
            int w = 0, h = 0;
            // The side limit and the area limit work together: 4320x7680 passes, since its
            // 33,177,600 pixels are exactly the maximum, while 7680x7680 is refused at 58,982,400
            // although each side is allowed. In "1280x720x2" the second half is "720x2", which
            // parse_pixels refuses.
            if (x == std::string::npos || !parse_pixels(v.substr(0, x), w) ||
                !parse_pixels(v.substr(x + 1), h) || w < 64 || h < 64 || w > kMaxWindowSide ||
                h > kMaxWindowSide ||
                std::int64_t{w} * h > std::int64_t{kMaxWindowWidth} * kMaxWindowHeight) {
                r.error = "--window: expected WxH in whole pixels (each 64 to " +
                          std::to_string(kMaxWindowSide) + ", at most " +
                          std::to_string(kMaxWindowWidth) + "x" + std::to_string(kMaxWindowHeight) +
                          " in all), got \"" + v + "\"";
                return r;
            }
            o.window = Vec2{static_cast<float>(w), static_cast<float>(h)};
        } else if (a == "--ads") {
            if (!value(v)) {
                return r;
            }
            // A value that is neither off/on nor items names a settings file.
            const auto first = v.find_first_not_of(" \t\r");
            // Trims both ends. A value of blanks only must become empty before substr is reached,
            // because npos is no valid start.
            const std::string t = first == std::string::npos
                                      ? std::string()
                                      : v.substr(first, v.find_last_not_of(" \t\r") - first + 1);
            // An equals sign marks the value as items, so "fill=0.5" is never looked up as a file,
            // while "ads.txt" is.
            const bool names_file =
                !t.empty() && t.find('=') == std::string::npos && t != "off" && t != "on";
            // Only the kind and size of the file are checked here; nothing of its content is kept.
            if (names_file) {
                if (std::string why = not_readable_as_file(t, kMaxAdSettingsFileBytes);
                    !why.empty()) {
                    r.error = "--ads: " + why;
                    return r;
                }
            }
            if (std::string e = parse_ad_settings(v, o.ads); !e.empty()) {
                r.error = "--ads: " + e;
                return r;
            }
        } else {
            r.error = "unknown option \"" + a + "\"";
            return r;
        }
    }
    // Tested after the loop so that "--screenshot-at 2:a.png --headless" is refused just like the
    // reverse order. If both conflicts are present, only the first is reported.
    if (o.headless && !o.screenshots.empty()) {
        r.error = "--screenshot-at needs a window; a --headless run draws nothing";
    } else if (o.headless && o.window) {
        r.error = "--window needs a window; a --headless run opens none";
    }
    return r;
}

} // namespace gloop
