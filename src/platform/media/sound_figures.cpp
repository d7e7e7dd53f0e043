/*
 * Reads the loudness figures line by line and checks the catalogue's sounds against them. Problems
 * are collected as errors, so a bad line does not stop the reading, and check_sound_figures()
 * returns the reading errors followed by the sounds without figures.
 */
#include "platform/media/sound_figures.hpp"

#include "platform/core/number_text.hpp"

#include <fstream>
#include <sstream>

namespace gloop {

SoundFiguresRead read_sound_figures(const std::filesystem::path& assets_root) {
    SoundFiguresRead out;
    const std::filesystem::path path = assets_root / "sounds" / "loudness.txt";
    std::ifstream in(path);
    if (!in) {
        out.errors.push_back({path.string(), "", "",
                              "the sounds' loudness figures cannot be read (the build measures "
                              "them with gloop-loudness)"});
        return out;
    }
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        std::istringstream words(line);
        std::string name;
        std::string group;
        std::string lufs;
        std::string peak;
        std::string rest;
        SoundFigures f;
        // Exactly four words are wanted, the last two being numbers: "tap clicks -18.5 -1.2"
        // passes, while a fifth word, a missing one or an empty line is an error.
        if (!(words >> name >> group >> lufs >> peak) || (words >> rest) ||
            !parse_finite_double(lufs, f.lufs) || !parse_finite_double(peak, f.true_peak_db)) {
            out.errors.push_back({path.string(), "", "line " + std::to_string(number),
                                  "is not \"name group LUFS dBTP\""});
            continue;
        }
        f.group = group;
        // A name given twice keeps the figures of its later line.
        out.figures[name] = f;
    }
    return out;
}

std::vector<AssetError> check_sound_figures(const std::filesystem::path& assets_root,
                                            const AssetCatalog& catalog) {
    // Checked first, so a game without sounds needs no figures file.
    if (catalog.sounds.empty()) {
        return {}; // nothing to measure
    }
    SoundFiguresRead read = read_sound_figures(assets_root);
    for (const std::string& sound : catalog.sounds) {
        if (!read.figures.contains(sound)) {
            read.errors.push_back(
                {(assets_root / "sounds" / (sound + ".wav")).string(), "", "",
                 "sound \"" + sound + "\" has no loudness figures in sounds/loudness.txt"});
        }
    }
    return read.errors;
}

} // namespace gloop
