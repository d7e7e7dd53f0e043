// gloop-synth OUTDIR: renders every sound of the game into OUTDIR as 16-bit 44.1 kHz WAV files.
// Everything is synthesised from fixed seeds, so a build produces the same bytes every time and
// the sounds need no recording sessions or licences.
#include "sounds.hpp"
#include "wav.hpp"

#include <exception>
#include <fstream>
#include <iostream>
#include <system_error>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: gloop-synth OUTDIR\n"
                     "Writes the game's sound effects and music into OUTDIR as WAV files.\n";
        return 2;
    }
    const std::filesystem::path outDir(argv[1]);
    std::error_code error;
    std::filesystem::create_directories(outDir, error);
    if (error || !std::filesystem::is_directory(outDir)) {
        std::cerr << "gloop-synth: cannot create output folder " << outDir.string() << ": "
                  << (error ? error.message() : "a file of that name is in the way") << "\n";
        return 1;
    }
    struct Family {
        std::vector<synth::Sound> (*sounds)();
        const char* group;
    };
    std::ofstream groups(outDir / "groups.txt");
    try {
        for (const Family family :
             {Family{synth::jingleSounds, "cheers"}, Family{synth::interfaceSounds, "clicks"},
              Family{synth::factorySounds, "clicks"}, Family{synth::musicSounds, "music"}}) {
            for (const synth::Sound& sound : family.sounds()) {
                if (const std::string failure =
                        synth::writeWav(outDir / sound.file, sound.channels);
                    !failure.empty()) {
                    std::cerr << "gloop-synth: " << failure << "\n";
                    return 1;
                }
                groups << std::filesystem::path(sound.file).stem().string() << " "
                       << (sound.group.empty() ? family.group : sound.group) << "\n";
            }
        }
    } catch (const std::exception& e) {
        std::cerr << "gloop-synth: " << e.what() << "\n";
        return 1;
    }
    if (!groups.flush()) {
        std::cerr << "gloop-synth: " << (outDir / "groups.txt").string() << " cannot be written\n";
        return 1;
    }
    return 0;
}
