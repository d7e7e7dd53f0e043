// Stored preferences: what survives a restart, what a damaged file reads as, and that a write
// never leaves a half-written or stray file behind.
#include "platform/storage/prefs.hpp"

#include "test_files.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace gloop {
namespace {

namespace fs = std::filesystem;

using test::read_file;

// Binary mode keeps the bytes exactly as given, which the damaged-file cases compare later. The
// stream closes on return, so the text can be read back at once. The parent directory must exist
// already, as a stream does not create it.
void write_file(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
}

// Each open() stands for a new start of the app on the same path, and all of them log into the
// same log_. reset() empties the directory but not log_, so the table tests clear that themselves.
class PrefsTest : public ::testing::Test {
protected:
    // An empty directory again, for the next case of a table.
    void reset() { temp_.clear(); }

    Prefs open() {
        return Prefs(file_, [this](std::string_view text) { log_.emplace_back(text); });
    }
    // Sorted, because a directory iterator gives its entries in no fixed order.
    std::vector<std::string> dir_entries() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(file_.parent_path())) {
            names.push_back(e.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    test::TempDir temp_{"prefs"};
    const fs::path dir_ = temp_.path();
    // The "sub" directory does not exist at first. That lets the tests check that a write creates
    // it, that a read does not, and what happens when a plain file takes its place.
    const fs::path file_ = dir_ / "sub" / "prefs.json";
    std::vector<std::string> log_;
};

TEST_F(PrefsTest, ValuesSurviveARestartAndTheWriteLeavesOnlyTheFile) {
    {
        // The scope ends this Prefs before the next one opens, as a restart would.
        Prefs p = open();
        EXPECT_EQ(p.get_int("PolicyAgreed"), std::nullopt);
        // With a fallback, get_int() returns a plain value; without one, a missing entry is
        // nullopt and can be told apart from a stored 0.
        EXPECT_EQ(p.get_int("PolicyAgreed", 0), 0);
        p.set_int("PolicyAgreed", 1);
        p.set_int("Volume", -7);
        p.set_int("PolicyAgreed", 3);
    }
    EXPECT_EQ(dir_entries(), std::vector<std::string>{"prefs.json"}); // no temporary file left
    Prefs again = open();
    EXPECT_EQ(again.get_int("PolicyAgreed"), 3);
    EXPECT_EQ(again.get_int("Volume", 0), -7);
    EXPECT_TRUE(log_.empty()) << log_.front();
}

TEST_F(PrefsTest, EntriesThatAreNotIntsReadAsNoValueButAreKeptOnWrite) {
    fs::create_directories(file_.parent_path());
    // 4294967296 is 2 to the power of 32, so it is a valid JSON integer that does not fit a 32-bit
    // int. It must read as no value rather than wrap around to 0.
    write_file(file_, R"({"Name": "Pip", "Half": 0.5, "Big": 4294967296, "Score": 12})");
    Prefs p = open();
    EXPECT_EQ(p.get_int("Name"), std::nullopt);
    EXPECT_EQ(p.get_int("Half"), std::nullopt);
    EXPECT_EQ(p.get_int("Big"), std::nullopt);
    EXPECT_EQ(p.get_int("Score"), 12);
    p.set_int("Score", 13);
    // The file is read while p is still alive: without background writing, the new text is in
    // place when set_int() returns. The parsed document shows that changing Score carried the
    // unreadable entries along.
    const auto doc = nlohmann::json::parse(read_file(file_));
    EXPECT_EQ(doc["Name"], "Pip");
    EXPECT_EQ(doc["Big"], 4294967296LL);
    EXPECT_EQ(doc["Score"], 13);
}

TEST_F(PrefsTest, AMissingFileIsSilentlyEmpty) {
    Prefs p = open();
    EXPECT_EQ(p.get_int("PolicyAgreed"), std::nullopt);
    EXPECT_TRUE(log_.empty());
    EXPECT_FALSE(fs::exists(file_.parent_path())); // reading makes nothing
}

TEST_F(PrefsTest, ADamagedFileReadsAsNoValueIsReportedOnceAndKeptAside) {
    struct Case {
        const char* what;
        std::string content;
        const char* reported;
    };
    // 100000 opening and as many closing brackets make 200000 characters of valid JSON, nested far
    // beyond the limit of 32 levels that the report names.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    // PolicyAgreed is a proper 1 at the top level here, yet it must read as no value: a file is
    // refused as a whole, not used up to the damaged place.
    const std::string deep_object =
        "{\"PolicyAgreed\": 1, \"x\": " + std::string(100000, '[') + std::string(100000, ']') + "}";
    // 2 << 20 is 2097152 characters inside one flat, valid string, so size is the one reason to
    // refuse this text.
    const std::string huge = "{\"PolicyAgreed\": 1, \"x\": \"" + std::string(2 << 20, 'x') + "\"}";
    const Case cases[] = {
        {"empty", "", "is empty"},
        {"blank", " \n\t", "is empty"},
        {"corrupt", R"({"PolicyAgreed": 1)", "not valid JSON"},
        {"binary", "\x01\x02\xff", "not valid JSON"},
        {"array", "[1, 2]", "not an object"},
        {"number", "1", "not an object"},
        {"nested arrays, 200 KB", deep, "nested deeper than 32 levels"},
        {"an agreed file with a deep value", deep_object, "nested deeper than 32 levels"},
        {"larger than any preferences", huge, "is too large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        fs::create_directories(file_.parent_path());
        write_file(file_, c.content);
        // Needed for the count below, since lines from the case before would still be here.
        log_.clear();
        Prefs p = open();
        EXPECT_EQ(p.get_int("PolicyAgreed"), std::nullopt);
        EXPECT_EQ(p.get_int("PolicyAgreed", 0), 0);
        ASSERT_EQ(log_.size(), 1u);
        // The report has to name both the file and the reason, so that a user can find what was
        // wrong and where.
        EXPECT_NE(log_[0].find(file_.string()), std::string::npos) << log_[0];
        EXPECT_NE(log_[0].find(c.reported), std::string::npos) << log_[0];
        EXPECT_EQ(p.get_int("PolicyAgreed"), std::nullopt);
        EXPECT_EQ(log_.size(), 1u); // reading again reports nothing more

        // The damaged file stays in place while it is merely read; the first write moves it aside
        // and then stores the new text.
        p.set_int("PolicyAgreed", 1);
        fs::path aside = file_;
        // += appends to the file name itself, giving "prefs.json.corrupt", where / would name an
        // entry inside a directory.
        aside += ".corrupt";
        ASSERT_TRUE(fs::exists(aside));
        EXPECT_EQ(read_file(aside), c.content);
        // A second Prefs reads the new file, which proves the value was stored and not just held
        // by p.
        EXPECT_EQ(open().get_int("PolicyAgreed"), 1);
    }
}

// What is not a regular file is not ours to move or replace: `--prefs ~/.config` must not send
// a user's whole configuration aside.
TEST_F(PrefsTest, WhatIsNotARegularFileIsNeitherMovedNorReplaced) {
    struct Case {
        const char* what;
        // Returns void so that ASSERT macros work inside it. A failure there leaves make and not
        // the test around it.
        void (*make)(const fs::path& at);
        const char* reported;
        // The type the path itself must still have after the attempted write, with a link counted
        // as a link.
        fs::file_type stays;
    };
    const Case cases[] = {
        {"a directory with contents",
         [](const fs::path& at) {
             fs::create_directories(at / "inside");
             write_file(at / "inside" / "settings", "keep me");
         },
         "is a directory", fs::file_type::directory},
        {"a FIFO", [](const fs::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); },
         "is a FIFO", fs::file_type::fifo},
        {"a symlink to a directory",
         [](const fs::path& at) {
             fs::create_directories(at.parent_path() / "real");
             fs::create_directory_symlink(at.parent_path() / "real", at);
         },
         "is a directory", fs::file_type::symlink},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        fs::create_directories(file_.parent_path());
        c.make(file_);
        log_.clear();
        // A plain blocking open of a FIFO for reading waits until someone writes to it, so the
        // type has to be known before the content is read, or this case would hang.
        Prefs p = open();
        EXPECT_EQ(p.get_int("PolicyAgreed"), std::nullopt);
        ASSERT_EQ(log_.size(), 1u);
        EXPECT_NE(log_[0].find(c.reported), std::string::npos) << log_[0];
        p.set_int("PolicyAgreed", 1);
        EXPECT_EQ(p.get_int("PolicyAgreed"), 1); // kept for the run
        // The first line came from reading and the second from the refused write. Both are
        // expected, as the user should learn that the value will not be stored.
        ASSERT_EQ(log_.size(), 2u);
        EXPECT_NE(log_[1].find("cannot write"), std::string::npos) << log_[1];
        // symlink_status() looks at the link itself. status() would follow it and report a
        // directory, hiding whether the link had been replaced.
        EXPECT_EQ(fs::symlink_status(file_).type(), c.stays);
        fs::path aside = file_;
        aside += ".corrupt";
        EXPECT_FALSE(fs::exists(fs::symlink_status(aside)));
        if (c.stays == fs::file_type::directory) {
            EXPECT_EQ(read_file(file_ / "inside" / "settings"), "keep me");
        }
    }
}

// A symlinked preferences file (to a synced folder, say) stays a link; its target is written,
// and a damaged target is kept aside beside it.
TEST_F(PrefsTest, ASymlinkedFileIsWrittenThroughTheLink) {
    // The two contents take the two paths through a write: the valid one is updated in place, the
    // damaged one is first kept aside.
    for (const char* before : {R"({"Volume": 3})", "not json"}) {
        SCOPED_TRACE(before);
        reset();
        const fs::path real = dir_ / "synced" / "prefs.json";
        fs::create_directories(real.parent_path());
        fs::create_directories(file_.parent_path());
        write_file(real, before);
        // The link's text is relative to the directory holding the link, here
        // "../synced/prefs.json", so following it means resolving against "sub" and not the
        // working directory.
        fs::create_symlink(fs::relative(real, file_.parent_path()), file_);
        open().set_int("PolicyAgreed", 1);
        EXPECT_TRUE(fs::is_symlink(file_));
        EXPECT_EQ(nlohmann::json::parse(read_file(real))["PolicyAgreed"], 1);
        EXPECT_EQ(open().get_int("PolicyAgreed"), 1);
        // The kept copy belongs next to the target, not next to the link.
        fs::path aside = real;
        aside += ".corrupt";
        // The copy must exist for the damaged content and must not for the valid one. Making a
        // std::string compares the characters instead of the pointers.
        EXPECT_EQ(fs::exists(aside), std::string(before) == "not json");
    }
}

// With "prefs.json.corrupt" already taken, the next damaged file goes to "prefs.json.corrupt.1",
// so both earlier texts can still be recovered.
TEST_F(PrefsTest, AnEarlierKeptFileIsNeverOverwritten) {
    fs::create_directories(file_.parent_path());
    fs::path aside = file_;
    aside += ".corrupt";
    write_file(aside, "first");
    write_file(file_, "second");
    open().set_int("PolicyAgreed", 1);
    EXPECT_EQ(read_file(aside), "first");
    fs::path second = file_;
    second += ".corrupt.1";
    EXPECT_EQ(read_file(second), "second");
    EXPECT_EQ(open().get_int("PolicyAgreed"), 1);
}

TEST_F(PrefsTest, AFailedWriteIsLoggedAndTheValueKeptForTheRun) {
    // A plain file where the directory should be: the directory cannot be made.
    write_file(dir_ / "sub", "not a directory");
    Prefs p = open();
    p.set_int("PolicyAgreed", 1);
    EXPECT_EQ(p.get_int("PolicyAgreed"), 1);
    // One line in all: the read finds no file and stays silent, and the write is what gets
    // reported.
    ASSERT_EQ(log_.size(), 1u);
    EXPECT_NE(log_[0].find("cannot write"), std::string::npos) << log_[0];
    EXPECT_NE(log_[0].find(file_.string()), std::string::npos) << log_[0];
}

TEST_F(PrefsTest, BackgroundWritesNeverWaitForTheDiskAndTheNewestTextWins) {
    // A disk whose flush holds until the test lets it go.
    std::mutex gate;
    // One condition variable serves both directions: the writer announces that a flush has begun,
    // and the test announces that the disk is open. Both flags are guarded by gate.
    std::condition_variable opened;
    bool open_disk = false;
    int writes = 0;
    PrefsWriteSteps steps = system_write_steps();
    // Copied before the member is replaced, so that the new flush can still call the real one.
    const auto system_flush = steps.flush;
    // Captures the test's locals by reference, so the Prefs using these steps has to be gone
    // before they are. The inner scope below sees to that.
    steps.flush = [&](int fd) {
        std::unique_lock lock(gate);
        ++writes;
        opened.notify_all();
        // Bounded, so that a write made on the caller's thread fails the test instead of
        // hanging it.
        opened.wait_for(lock, std::chrono::seconds(10), [&] { return open_disk; });
        return system_flush(fd);
    };
    {
        Prefs p(
            file_, [this](std::string_view text) { log_.emplace_back(text); }, steps);
        // Has to come before the first set_int(), which would otherwise flush on this thread and
        // sit in the held disk.
        p.write_in_background();
        p.set_int("PolicyAgreed", 1); // returns although its flush holds
        {
            std::unique_lock lock(gate);
            // Waits until the first text is really inside the flush. Without this, the values set
            // next could be merged into the first write and the count at the end would vary from
            // run to run.
            ASSERT_TRUE(opened.wait_for(lock, std::chrono::seconds(10), [&] {
                return writes == 1;
            })) << "the writer holds in the flush";
        }
        // Both values arrive while the first write is held. The 2 is replaced before the writer
        // gets to it, so one further write carries the 3.
        p.set_int("Volume", 2);
        p.set_int("Volume", 3);
        EXPECT_EQ(p.get_int("Volume"), 3);
        // The text is flushed under a temporary name and renamed afterwards, so the held flush
        // keeps the real name from appearing.
        EXPECT_FALSE(fs::exists(file_)) << "nothing is in the file while the disk holds";
        {
            // The flag changes under the mutex so that the writer cannot test it, find it false
            // and then miss the notification before it starts to wait.
            const std::lock_guard lock(gate);
            open_disk = true;
        }
        opened.notify_all();
        p.sync();
        // A separate Prefs reads the file itself; asking p would just return the value it holds in
        // memory.
        EXPECT_EQ(Prefs(file_, {}).get_int("Volume"), 3) << "sync() waits for the newest text";
        p.set_int("Volume", 4); // written when p goes, without a sync
    }
    // Counted by flushes: PolicyAgreed is the first, Volume 3 the second and Volume 4, written as
    // p is destroyed, the third. A fourth would mean that the 2 had been written as well.
    EXPECT_EQ(writes, 3) << "the first text, the newest of those set meanwhile, and the last";
    EXPECT_EQ(Prefs(file_, {}).get_int("Volume"), 4);
    EXPECT_EQ(dir_entries(), std::vector<std::string>{"prefs.json"});
    EXPECT_TRUE(log_.empty()) << log_.front();

    // A background write that fails is logged on the caller's thread, at the next call.
    reset();
    write_file(dir_ / "sub", "not a directory");
    Prefs failing(file_, [this](std::string_view text) { log_.emplace_back(text); });
    failing.write_in_background();
    failing.set_int("PolicyAgreed", 1);
    // Waits for the failed write to finish and is also the call that passes its report to the log,
    // so the line is there to check right after.
    failing.sync();
    ASSERT_EQ(log_.size(), 1u);
    EXPECT_NE(log_[0].find("cannot write"), std::string::npos) << log_[0];
    EXPECT_EQ(failing.get_int("PolicyAgreed"), 1);
}

// A leftover is removed when its name is the file's own plus a dot and six characters and it is
// not recent. Each entry but the first misses one of these conditions.
TEST_F(PrefsTest, StaleTemporariesOfInterruptedWritesAreRemovedAtStart) {
    fs::create_directories(file_.parent_path());
    write_file(file_, R"({"PolicyAgreed": 1})");
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
    struct Entry {
        const char* name;
        bool old;
        bool removed;
    };
    const Entry entries[] = {
        {"prefs.json.a1B2c3", true, true},   // an interrupted write of ours
        {"prefs.json.Zz9yY8", false, false}, // young: another copy may be writing it now
        {"prefs.json.corrupt", true, false}, // a kept unusable file
        {"prefs.json.abc", true, false},     // not mkstemp's six characters
        {"other.json.a1B2c3", true, false},  // not ours
        {"prefs.json.a1B2c3d", true, false}, // seven characters
    };
    for (const Entry& e : entries) {
        write_file(file_.parent_path() / e.name, "partial");
        if (e.old) {
            // Set after the file is written, since writing would make its time current again.
            fs::last_write_time(file_.parent_path() / e.name, old);
        }
    }
    Prefs p = open();
    EXPECT_EQ(p.get_int("PolicyAgreed"), 1);
    for (const Entry& e : entries) {
        EXPECT_EQ(fs::exists(file_.parent_path() / e.name), !e.removed) << e.name;
    }
    // One removal, one line: what was left alone is not mentioned.
    ASSERT_EQ(log_.size(), 1u);
    EXPECT_NE(log_[0].find("prefs.json.a1B2c3"), std::string::npos) << log_[0];
}

TEST_F(PrefsTest, InMemoryPrefsTouchNoFile) {
    // An empty path means there is no file behind the values, so nothing can fail and nothing is
    // logged.
    Prefs p({}, [this](std::string_view text) { log_.emplace_back(text); });
    p.set_int("PolicyAgreed", 1);
    EXPECT_EQ(p.get_int("PolicyAgreed"), 1);
    EXPECT_TRUE(log_.empty());
}

// A backend's own storage, kept in memory; each part can be made to fail.
struct StoreContents {
    // nullopt means nothing was ever stored, which is normal. An empty string is stored text that
    // cannot be used and is reported as "is empty".
    std::optional<std::string> text;
    std::vector<std::string> kept_aside;
    std::string write_failure; // "" = writes succeed
    std::string aside_failure;
    // Counts attempts, the failed ones included.
    int writes = 0;
};

// The contents belong to the fixture and the store just refers to them. Destroying one store and
// making another over the same contents therefore acts as a restart.
class MemoryStore : public PrefsStore {
public:
    explicit MemoryStore(StoreContents& contents) : contents_(contents) {}
    std::string describe() const override { return "the test's storage"; }
    std::optional<std::string> read() override { return contents_.text; }
    // Returns the reason for a failure, or an empty string on success. A failing write leaves the
    // stored text as it was.
    std::string write(const std::string& text) override {
        ++contents_.writes;
        if (contents_.write_failure.empty()) {
            contents_.text = text;
        }
        return contents_.write_failure;
    }
    // Follows the same rule as write(): on failure nothing is recorded and the reason is returned.
    std::string keep_aside(const std::string& text) override {
        if (contents_.aside_failure.empty()) {
            contents_.kept_aside.push_back(text);
        }
        return contents_.aside_failure;
    }

private:
    StoreContents& contents_;
};

class PrefsStoreTest : public ::testing::Test {
protected:
    Prefs open() {
        return Prefs::kept_in(std::make_unique<MemoryStore>(contents_),
                              [this](std::string_view text) { log_.emplace_back(text); });
    }
    StoreContents contents_;
    std::vector<std::string> log_;
};

TEST_F(PrefsStoreTest, ValuesSurviveARestartThroughTheStore) {
    // Each open() here is a temporary that ends with its statement, so the value has to pass
    // through the store to be seen by the next.
    open().set_int("PolicyAgreed", 1);
    EXPECT_EQ(open().get_int("PolicyAgreed"), 1);
    // The second open() only reads, and reading must not write.
    EXPECT_EQ(contents_.writes, 1);
    EXPECT_TRUE(log_.empty());
}

TEST_F(PrefsStoreTest, UnusableTextReadsAsNoValueAndIsKeptAsideBeforeTheFirstWrite) {
    // Has to outlive the table, which keeps a bare pointer to its characters.
    const std::string deep = std::string(1000, '[') + std::string(1000, ']');
    const std::pair<const char*, const char*> cases[] = {
        {"", "is empty"},
        {R"({"PolicyAgreed": 1)", "not valid JSON"},
        {"[1]", "not an object"},
        {deep.c_str(), "nested deeper"},
    };
    for (const auto& [text, reported] : cases) {
        SCOPED_TRACE(text);
        // Starts each case with no kept texts and a zero count, as one contents_ serves the whole
        // loop.
        contents_ = StoreContents{};
        contents_.text = text;
        log_.clear();
        Prefs p = open();
        EXPECT_EQ(p.get_int("PolicyAgreed"), std::nullopt);
        ASSERT_EQ(log_.size(), 1u);
        EXPECT_NE(log_[0].find("the test's storage"), std::string::npos) << log_[0];
        EXPECT_NE(log_[0].find(reported), std::string::npos) << log_[0];
        p.set_int("PolicyAgreed", 1);
        // The unusable text is handed over unchanged at the first write, before the new text
        // replaces it.
        EXPECT_EQ(contents_.kept_aside, std::vector<std::string>{text});
        // By now the store holds a text of our own, so there is nothing left to keep aside.
        p.set_int("PolicyAgreed", 2); // kept once, not again
        EXPECT_EQ(contents_.kept_aside.size(), 1u);
        EXPECT_EQ(open().get_int("PolicyAgreed"), 2);
    }
}

TEST_F(PrefsStoreTest, FailuresAreLoggedAndNothingUnreadableIsWrittenOver) {
    contents_.text = "not json";
    contents_.aside_failure = "storage full";
    Prefs p = open();
    p.set_int("PolicyAgreed", 1);
    // When keeping aside fails, the write is not even tried, because it would destroy the one copy
    // of the unreadable text.
    EXPECT_EQ(contents_.writes, 0);
    EXPECT_EQ(contents_.text, "not json");
    EXPECT_EQ(p.get_int("PolicyAgreed"), 1); // kept for the run all the same
    // The unusable text was reported earlier, so the failure to keep it aside is looked for in the
    // last line and not the first.
    ASSERT_FALSE(log_.empty());
    EXPECT_NE(log_.back().find("storage full"), std::string::npos) << log_.back();

    contents_ = StoreContents{};
    contents_.write_failure = "quota exceeded";
    log_.clear();
    Prefs q = open();
    q.set_int("PolicyAgreed", 1);
    EXPECT_EQ(q.get_int("PolicyAgreed"), 1);
    // Nothing was stored this time, so opening is silent and the one line comes from the failed
    // write.
    ASSERT_EQ(log_.size(), 1u);
    EXPECT_NE(log_[0].find("quota exceeded"), std::string::npos) << log_[0];
}

// An empty or relative XDG_CONFIG_HOME counts as unset and leads to ".config" under HOME. With
// neither variable set, the result is a bare file name, relative to the working directory.
TEST(DefaultPrefsPath, FollowsTheXdgRules) {
    struct Case {
        const char* xdg;  // null = unset
        const char* home; // null = unset
        const char* expected;
    };
    const Case cases[] = {
        {"/cfg", "/home/pip", "/cfg/gloopworks/prefs.json"},
        {"", "/home/pip", "/home/pip/.config/gloopworks/prefs.json"},
        {"relative/cfg", "/home/pip", "/home/pip/.config/gloopworks/prefs.json"},
        {nullptr, "/home/pip", "/home/pip/.config/gloopworks/prefs.json"},
        {nullptr, nullptr, "prefs.json"},
    };
    const char* old_xdg = std::getenv("XDG_CONFIG_HOME");
    const char* old_home = std::getenv("HOME");
    // Copied because setenv() may invalidate what getenv() returned. The old pointers are used
    // afterwards just to tell an unset variable from an empty one.
    const std::string saved_xdg = old_xdg ? old_xdg : "";
    const std::string saved_home = old_home ? old_home : "";
    // Null removes the variable, while "" sets it to nothing. The table needs both, as they are
    // separate cases.
    const auto put = [](const char* name, const char* value) {
        if (value) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    };
    for (const Case& c : cases) {
        put("XDG_CONFIG_HOME", c.xdg);
        put("HOME", c.home);
        EXPECT_EQ(default_prefs_path(), fs::path(c.expected));
    }
    // The environment belongs to the whole process, so later tests would see the last case's
    // values. The loop uses EXPECT, not ASSERT, so a mismatch still reaches this point.
    put("XDG_CONFIG_HOME", old_xdg ? saved_xdg.c_str() : nullptr);
    put("HOME", old_home ? saved_home.c_str() : nullptr);
}

} // namespace
} // namespace gloop
