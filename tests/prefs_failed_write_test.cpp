// A write of the preferences that fails at any of its steps (writing the text, flushing it to the
// disk, putting it in place) leaves the file as it was before, with nothing stray beside it.
#include "platform/storage/prefs.hpp"

#include "test_files.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace gloop {
namespace {

namespace fs = std::filesystem;

// spoil is a plain function pointer, so the lambdas in the table cannot capture anything. It
// replaces one member of the steps it is given and leaves the others working.
struct FailingStep {
    const char* name;
    // Makes one of the steps fail.
    void (*spoil)(PrefsWriteSteps&);
};

// GoogleTest finds this by argument-dependent lookup and prints the step's name instead of the raw
// bytes of the struct.
void PrintTo(const FailingStep& s, std::ostream* os) {
    *os << s.name;
}

const FailingStep kFailingSteps[] = {
    // The disk fills up half-way through the text.
    {"Write",
     [](PrefsWriteSteps& s) {
         // Really writes the first half before reporting a full disk, so there is partial text to
         // clean up: of 40 bytes, 20 reach the file. If that short write itself goes wrong, its
         // own errno is returned instead.
         s.write = [](int fd, const std::string& text) {
             const auto half = static_cast<ssize_t>(text.size() / 2);
             return ::write(fd, text.data(), static_cast<std::size_t>(half)) == half ? ENOSPC
                                                                                     : errno;
         };
     }},
    {"Flush", [](PrefsWriteSteps& s) { s.flush = [](int) { return EIO; }; }},
    {"Rename",
     [](PrefsWriteSteps& s) {
         s.rename = [](const fs::path&, const fs::path&) { return EACCES; };
     }},
};

class PrefsFailedWrite : public ::testing::TestWithParam<FailingStep> {
protected:
    // The log callback captures the fixture, so a Prefs made here must not outlive it.
    Prefs open(PrefsWriteSteps steps = system_write_steps()) {
        return Prefs(
            file_, [this](std::string_view text) { log_.emplace_back(text); }, std::move(steps));
    }
    std::vector<std::string> dir_entries() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_)) {
            names.push_back(e.path().filename().string());
        }
        return names;
    }

    // The order of these members matters: dir_ is built from temp_ and file_ from dir_, and
    // members are initialised in the order they are declared.
    test::TempDir temp_{"prefs"};
    const fs::path dir_ = temp_.path();
    const fs::path file_ = dir_ / "prefs.json";
    std::vector<std::string> log_;
};

TEST_P(PrefsFailedWrite, LeavesTheOldFileIntactAndNothingBesideIt) {
    {
        Prefs p = open();
        p.set_int("PolicyAgreed", 1);
        p.set_int("MusicVolume", 80);
    }
    const std::string before = test::read_file(file_);
    // Without this check, a first write that stored nothing would let the later comparison pass
    // with two empty texts.
    ASSERT_FALSE(before.empty());

    PrefsWriteSteps steps = system_write_steps();
    GetParam().spoil(steps);
    {
        Prefs p = open(steps);
        p.set_int("MusicVolume", 20);
        EXPECT_EQ(p.get_int("MusicVolume"), 20) << "the run goes on with the new value";
    }
    // Exactly one line is expected, for the one failed write. The check has to stop the test, as
    // log_[0] is read next.
    ASSERT_EQ(log_.size(), 1u);
    EXPECT_NE(log_[0].find("cannot write the preferences file"), std::string::npos) << log_[0];

    EXPECT_EQ(test::read_file(file_), before);
    EXPECT_EQ(dir_entries(), std::vector<std::string>{"prefs.json"});
    // A new Prefs with working steps reads what is really stored: the volume is 80 again, not the
    // 20 that lived just in memory.
    Prefs again = open();
    EXPECT_EQ(again.get_int("PolicyAgreed"), 1);
    EXPECT_EQ(again.get_int("MusicVolume"), 80);
}

// The last argument turns each step's name into the test's suffix, so names in the table must be
// unique and made of characters GoogleTest accepts.
INSTANTIATE_TEST_SUITE_P(Steps, PrefsFailedWrite, ::testing::ValuesIn(kFailingSteps),
                         [](const ::testing::TestParamInfo<FailingStep>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace gloop
