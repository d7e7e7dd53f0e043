/*
 * Finds out which pictures, sounds and scenes a build has, and reports bad input as values that
 * name the file and the place. A catalog comes either from walking the assets folder or from a
 * text list; to_list() writes the line format that from_list() reads. The scene list goes through
 * read_text_file(), is parsed as JSON and is then checked entry by entry. Both list readers go on
 * past a bad line or entry to gather further problems, and hand back a result only when there are
 * none.
 */
#include "platform/world/asset_catalog.hpp"

#include "platform/core/json_view.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <set>
#include <sstream>

namespace gloop {

namespace fs = std::filesystem;

// Empty parts are left out: file "a.json", no object, field "key 'scenes'" and message "bad" give
// "a.json, key 'scenes': bad".
std::string AssetError::to_string() const {
    std::string out = file;
    if (!object.empty()) {
        out += ": object '" + object + "'";
    }
    if (!field.empty()) {
        out += ", " + field;
    }
    out += ": " + message;
    return out;
}

namespace {
// Width and height from a PNG's header (the IHDR chunk is always first).
std::optional<Vec2> png_size(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    unsigned char h[24] = {};
    // The 24 bytes are the 8-byte signature, the first chunk's length and type (4 bytes each),
    // then the width at 16 and the height at 20. A shorter file fails the read and gets no size.
    if (!in.read(reinterpret_cast<char*>(h), sizeof h) || h[1] != 'P' || h[2] != 'N' ||
        h[3] != 'G') {
        return std::nullopt;
    }
    // PNG numbers are big-endian: the bytes 0, 0, 2, 128 give 2 * 256 + 128 = 640. Each byte is
    // widened to 32 unsigned bits before the shift, so a high top byte does not run into an int's
    // sign bit.
    auto be32 = [&](int at) {
        return (std::uint32_t{h[at]} << 24) | (std::uint32_t{h[at + 1]} << 16) |
               (std::uint32_t{h[at + 2]} << 8) | std::uint32_t{h[at + 3]};
    };
    return Vec2{static_cast<float>(be32(16)), static_cast<float>(be32(20))};
}
} // namespace

AssetCatalog AssetCatalog::scan(const fs::path& assets_root) {
    AssetCatalog catalog;
    catalog.root = assets_root;
    std::error_code ec;
    const fs::path art = assets_root / "art";
    if (fs::is_directory(art, ec)) {
        for (const auto& entry : fs::recursive_directory_iterator(art, ec)) {
            if (entry.is_regular_file() && entry.path().extension() == ".png") {
                // A picture's name is its path below art/ without the extension and with forward
                // slashes on every platform: art/ui/star.png becomes "ui/star".
                fs::path rel = fs::relative(entry.path(), art, ec);
                rel.replace_extension();
                catalog.pictures.insert(rel.generic_string());
                // A picture whose header cannot be read stays in the catalog, only without a size.
                if (auto size = png_size(entry.path())) {
                    catalog.picture_pixels[rel.generic_string()] = *size;
                }
            }
        }
    }
    const fs::path sounds = assets_root / "sounds";
    if (fs::is_directory(sounds, ec)) {
        // Unlike the pictures, sounds are taken from the folder itself and not from its
        // subfolders, so the bare file stem is the name.
        for (const auto& entry : fs::directory_iterator(sounds, ec)) {
            if (entry.is_regular_file() && entry.path().extension() == ".wav") {
                catalog.sounds.insert(entry.path().stem().string());
            }
        }
    }
    return catalog;
}

std::string AssetCatalog::to_list() const {
    std::string out;
    for (const std::string& name : pictures) {
        const auto it = picture_pixels.find(name);
        // An unknown size is written as "0 0", which from_list() reads back as a picture without a
        // size.
        const Vec2 size = it == picture_pixels.end() ? Vec2{} : it->second;
        out += "picture " + name + " " + std::to_string(static_cast<long>(size.x)) + " " +
               std::to_string(static_cast<long>(size.y)) + "\n";
    }
    for (const std::string& name : sounds) {
        out += "sound " + name + "\n";
    }
    return out;
}

std::variant<AssetCatalog, std::vector<AssetError>>
AssetCatalog::from_list(const fs::path& assets_root, std::string_view file, std::string_view list) {
    AssetCatalog catalog;
    catalog.root = assets_root;
    std::vector<AssetError> errors;
    std::istringstream in{std::string(list)};
    std::string line;
    // Blank lines are skipped but still counted, so the number in an error is the line's place in
    // the list.
    for (int number = 1; std::getline(in, line); ++number) {
        if (line.find_first_not_of(" \t\r") == std::string::npos) {
            continue;
        }
        std::istringstream words(line);
        std::string kind, name, rest;
        long w = -1, h = -1;
        words >> kind >> name;
        bool good = !name.empty();
        if (kind == "picture") {
            // Both numbers must be there and not negative. A bad name stops the test before any
            // number is read.
            good = good && (words >> w >> h) && w >= 0 && h >= 0;
        } else if (kind != "sound") {
            good = false;
        }
        // A word left over spoils the line, so "sound click 3" is an error just as "picture star
        // 64" is.
        if (!good || (words >> rest)) {
            errors.push_back({std::string(file), "", "line " + std::to_string(number),
                              "is neither \"picture NAME WIDTH HEIGHT\" nor \"sound NAME\""});
            continue;
        }
        if (kind == "sound") {
            catalog.sounds.insert(name);
        } else {
            catalog.pictures.insert(name);
            if (w > 0 && h > 0) {
                catalog.picture_pixels[name] = {static_cast<float>(w), static_cast<float>(h)};
            }
        }
    }
    if (!errors.empty()) {
        return errors;
    }
    return catalog;
}

bool Manifest::listed(std::string_view name) const {
    return position_of(name) >= 0 || std::find(extras.begin(), extras.end(), name) != extras.end();
}

// Returns the index in the order of the scene list. A scene named only in the extras gives -1, the
// same as an unknown one; listed() tells the two apart.
int Manifest::position_of(std::string_view name) const {
    for (std::size_t i = 0; i < scenes.size(); ++i) {
        if (scenes[i] == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Wraps the overload below, where an empty string means success. On failure the text is dropped,
// even if part of the file had been read.
FileText read_text_file(const fs::path& path) {
    std::string text;
    std::string problem = read_text_file(path, text);
    if (!problem.empty()) {
        return {std::nullopt, std::move(problem)};
    }
    return {std::move(text), {}};
}

std::string read_text_file(const fs::path& path, std::string& text) {
    text.clear();
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    // Tested before ec, because status() may set ec for a missing file too, and that case has its
    // own message.
    if (status.type() == fs::file_type::not_found) {
        return "no such file";
    }
    if (ec) {
        return "cannot be read (" + ec.message() + ")";
    }
    if (status.type() != fs::file_type::regular) {
        return "is not a regular file";
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return "cannot be opened";
    }
    char buffer[64 * 1024];
    // The last block usually comes up short, which makes read() fail although it brought bytes;
    // without the gcount() test the tail of the file would be lost.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        text.append(buffer, static_cast<std::size_t>(in.gcount()));
        // Checked after each block, so an oversized file is given up at most 64 KB past the limit
        // instead of being read to its end.
        if (text.size() > kMaxAssetFileBytes) {
            return "is larger than " + std::to_string(kMaxAssetFileBytes >> 20) + " MB";
        }
    }
    if (in.bad()) {
        return "cannot be read (read error)";
    }
    return {};
}

namespace {
// A scene name becomes a file name under scenes/: letters, digits, '_' and '-' only, so that no
// name reaches past the folder ("../prefabs/item") or past its own end (a NUL).
bool valid_scene_name(std::string_view name) {
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_' || c == '-';
    });
}
// Problems listed from one scene list; the rest are counted in one more line.
constexpr std::size_t kMaxManifestErrors = 50;
} // namespace

ManifestResult load_manifest(const fs::path& assets_root) {
    const std::string file = "scenes/manifest.json";
    const FileText text = read_text_file(assets_root / file);
    if (!text.text) {
        return std::vector<AssetError>{
            {file, "", "", "cannot read the build's scene list: " + text.problem}};
    }
    const JsonDocument doc(*text.text);
    if (!doc.root() || !doc.root()->is_object()) {
        return std::vector<AssetError>{
            {file, "", "", doc.root() ? "expected a JSON object" : doc.error()}};
    }
    const auto scenes = doc.root()->find("scenes");
    if (!scenes || !scenes->is_array() || scenes->size() == 0) {
        return std::vector<AssetError>{
            {file, "", "key 'scenes'", "expected a non-empty array of scene names"}};
    }
    Manifest m;
    std::vector<AssetError> errors;
    std::size_t more = 0;
    // Past the limit, problems are only counted: 53 of them give 50 entries and a last one saying
    // "and 3 more problems".
    auto problem = [&](const std::string& where, const std::string& message) {
        if (errors.size() < kMaxManifestErrors) {
            errors.push_back({file, "", where, message});
        } else {
            ++more;
        }
    };
    doc.root()->for_each_member([&](std::string_view key, const JsonView&) {
        if (key != "scenes" && key != "extras") {
            // The key may hold any bytes. Quoting it as JSON escapes control characters, and the
            // replace handler swaps invalid UTF-8 for a replacement character where dump() would
            // otherwise throw.
            const std::string quoted =
                nlohmann::json(std::string(key))
                    .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
            problem("key " + quoted, "unknown key (expected \"scenes\" and \"extras\")");
        }
    });
    // Shared by both lists, so a name in "scenes" and again in "extras" counts as a duplicate; it
    // is reported at the extras entry, because the scenes are taken first. Names that fail an
    // earlier check never enter the set.
    std::set<std::string, std::less<>> seen;
    // Adds the entry to `list`, or says what is wrong with it.
    auto take = [&](const char* key, std::size_t i, const JsonView& s,
                    std::vector<std::string>& list) {
        const std::string where = std::string("key '") + key + "'[" + std::to_string(i) + "]";
        if (!s.is_string() || s.str().empty()) {
            problem(where, "expected a scene name");
        } else if (!valid_scene_name(s.str())) {
            // Written as JSON: the name may hold what a terminal should not see (a NUL).
            problem(where,
                    "the scene name " + s.dump() + " may hold only letters, digits, '_' and '-'");
        } else if (!seen.emplace(s.str()).second) {
            problem(where, "scene \"" + std::string(s.str()) + "\" is listed twice");
        } else {
            list.emplace_back(s.str());
        }
    };
    scenes->for_each_element(
        [&](std::size_t i, const JsonView& s) { take("scenes", i, s, m.scenes); });
    // The key is optional: without it the manifest simply has no extras.
    if (const auto extras = doc.root()->find("extras")) {
        if (!extras->is_array()) {
            problem("key 'extras'", "expected an array of scene names");
        } else {
            extras->for_each_element(
                [&](std::size_t i, const JsonView& s) { take("extras", i, s, m.extras); });
        }
    }
    // One problem of any kind, even an unknown key, withholds the whole manifest, so a caller
    // never gets a list with entries left out.
    if (!errors.empty()) {
        if (more > 0) {
            errors.push_back({file, "", "", "and " + std::to_string(more) + " more problems"});
        }
        return errors;
    }
    return m;
}

} // namespace gloop
