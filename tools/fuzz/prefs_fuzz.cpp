// Fuzz target: the preferences reader and writer. The input is the preferences file as found at
// start; the game reads its one value, stores it, and must read back what it stored, whatever
// the file held before (an unusable file is kept aside, never crashed on).
#include "platform/storage/prefs.hpp"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fs::path dir =
        fs::temp_directory_path() / ("gloop-prefs-fuzz-" + std::to_string(::getpid()));
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::create_directories(dir);
    const fs::path file = dir / "prefs.json";
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

    gloop::Prefs prefs(file, {});
    const int before = prefs.get_int("PolicyAgreed", 0);
    prefs.set_int("PolicyAgreed", before == 1 ? 2 : 1);
    const int stored = before == 1 ? 2 : 1;
    gloop::Prefs again(file, {});
    if (again.get_int("PolicyAgreed", 0) != stored) {
        std::abort(); // what was stored must come back
    }
    return 0;
}
