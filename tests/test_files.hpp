// Small file helpers shared by the tests.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace gloop::test {

// The whole file as text ("" when it cannot be read).
inline std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A new empty folder for one test, removed with all it holds when the test is done. A folder that
// cannot be made fails the test at once, rather than letting it write somewhere shared.
class TempDir {
public:
    explicit TempDir(const std::string& label) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / ("gloop_" + label + "_XXXXXX")).string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot make a folder from " + pattern + ": " +
                                     std::strerror(errno));
        }
        path_ = pattern;
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
    // Empties the folder, for the next case of a table.
    void clear() const {
        for (const auto& entry : std::filesystem::directory_iterator(path_)) {
            std::filesystem::remove_all(entry.path());
        }
    }

private:
    std::filesystem::path path_;
};

// A build's worth of assets for one test, in a folder of its own that goes with it: a scene list
// with the one scene "empty", whose objects are `objects` (a JSON array).
class TempAssets {
public:
    explicit TempAssets(const std::string& objects = R"([ { "name": "Floor" } ])") {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(test->test_suite_name()) + "_" + test->name();
        for (char& c : name) {
            c = c == '/' ? '_' : c; // parameterised tests: "Table/Case"
        }
        root_ = std::filesystem::temp_directory_path() /
                ("gloop_" + std::to_string(::getpid()) + "_" + name);
        std::filesystem::create_directories(root_ / "scenes");
        std::ofstream(root_ / "scenes" / "manifest.json") << R"({ "scenes": ["empty"] })";
        std::ofstream(root_ / "scenes" / "empty.json") << R"({ "objects": )" << objects << "}";
    }
    TempAssets(const TempAssets&) = delete;
    TempAssets& operator=(const TempAssets&) = delete;
    ~TempAssets() {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    const std::filesystem::path& root() const { return root_; }

private:
    std::filesystem::path root_;
};

} // namespace gloop::test
