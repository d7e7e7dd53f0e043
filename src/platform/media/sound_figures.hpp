// The loudness figures the build measures for each of its sounds (tools/loudness writes them to
// sounds/loudness.txt: "name group LUFS dBTP" a line). The game plays without them; the asset
// check reports a sound that has none, since it was never measured against its group.
#pragma once

#include "platform/world/scene_file.hpp"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace gloop {

struct SoundFigures {
    std::string group;       // "clicks", "cheers", "music"
    double lufs = 0;         // integrated loudness, EBU R128
    double true_peak_db = 0; // dBTP
};

struct SoundFiguresRead {
    std::map<std::string, SoundFigures, std::less<>> figures; // by sound name
    std::vector<AssetError> errors; // a missing file, or lines not of the form above
};

SoundFiguresRead read_sound_figures(const std::filesystem::path& assets_root);
// The problems of the build's figures: what read_sound_figures found, and each sound of the
// catalog without figures.
std::vector<AssetError> check_sound_figures(const std::filesystem::path& assets_root,
                                            const AssetCatalog& catalog);

} // namespace gloop
