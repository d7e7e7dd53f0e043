// Asset files as the loader finds them on disk: what is not a regular file, too large, a broken
// manifest, and pictures or sounds lost after the build. None may hang, crash or lock the game.
#include "app/app.hpp"
#include "platform/backend/headless/driver.hpp"
#include "platform/scene_file.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace gloop {
namespace {

namespace fs = std::filesystem;

// A prior file is replaced whole. The stream is a temporary that closes at the end of the
// statement, so the text is written out before the next call reads it.
void write_file(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
}

// A small build of its own: one scene, "menu", in the scene list.
class AssetFilesTest : public ::testing::Test {
protected:
    // Also called by hand for each table case, so it must build a complete, valid scene folder
    // from nothing each time.
    void SetUp() override {
        // mkdtemp needs the six X's at the end and writes the real name over them, so the template
        // is a writable string and becomes root_ only after the call.
        std::string tmpl = (fs::temp_directory_path() / "gloop_assets_XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        root_ = tmpl;
        write_file(root_ / "scenes/manifest.json", R"({"scenes": ["menu"]})");
        write_file(root_ / "scenes/menu.json", R"({"objects": [{"name": "A"}]})");
        // mkfifo does not make parent folders, so the prefab case needs this one to exist.
        fs::create_directories(root_ / "prefabs");
    }
    void TearDown() override {
        // With an error code given, remove_all reports failure instead of throwing. It removes a
        // symbolic link itself, not its target, which matters for the /dev/zero case.
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    std::string first_error(const SceneLoadResult& result) const {
        const auto* errors = std::get_if<std::vector<AssetError>>(&result);
        return errors && !errors->empty() ? errors->front().to_string() : "(loaded)";
    }
    // Runs the program's entry point in this process; its exit code is returned as text, "1" where
    // the check finds errors.
    std::string check_assets() {
        return std::to_string(run_app({"--check-assets", "--assets", root_.string()}));
    }

    fs::path root_;
};

TEST_F(AssetFilesTest, FilesThatAreNotPlainSmallJsonAreNamedErrors) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> make;
        const char* error; // of the menu scene, or of the manifest when it cannot be read
    };
    const Case cases[] = {
        {"scene file that is a FIFO",
         [](const fs::path& r) {
             // The path must be free first, since mkfifo fails on an existing name. Opening a FIFO
             // for reading normally blocks until a writer comes, so the loader has to look at the
             // file type before it opens it.
             fs::remove(r / "scenes/menu.json");
             ASSERT_EQ(::mkfifo((r / "scenes/menu.json").c_str(), 0600), 0);
         },
         "scenes/menu.json: cannot read the scene file: is not a regular file"},
        {"scene file linked to /dev/zero",
         [](const fs::path& r) {
             // Reading /dev/zero never reaches an end, and the type that counts is that of the
             // link's target, not of the link.
             fs::remove(r / "scenes/menu.json");
             fs::create_symlink("/dev/zero", r / "scenes/menu.json");
         },
         "scenes/menu.json: cannot read the scene file: is not a regular file"},
        {"scene file above the size cap",
         [](const fs::path& r) {
             // Spaces are valid JSON filler, so size alone is wrong: 5 << 20 is 5,242,880 bytes.
             write_file(r / "scenes/menu.json",
                        R"({"objects": [)" + std::string(5 << 20, ' ') + "]}");
         },
         "scenes/menu.json: cannot read the scene file: is larger than 4 MB"},
        {"prefab that is a FIFO",
         [](const fs::path& r) {
             write_file(r / "scenes/menu.json", R"({"objects": [{"prefab": "p", "name": "P"}]})");
             ASSERT_EQ(::mkfifo((r / "prefabs/p.json").c_str(), 0600), 0);
         },
         "scenes/menu.json: object 'P', key 'prefab': prefab 'p': prefabs/p.json is not a regular "
         "file"},
        {"prefab name leading out of the prefab folder",
         [](const fs::path& r) {
             // The target exists and is valid JSON, so the refusal must come from the name and not
             // from a missing file.
             write_file(r / "secret.json", R"({"name": "Secret"})");
             write_file(r / "scenes/menu.json",
                        R"({"objects": [{"prefab": "../secret", "name": "P"}]})");
         },
         "scenes/menu.json: object 'P', key 'prefab': the prefab name \"../secret\" must be a file "
         "name under prefabs/"},
        {"manifest with a number too large for a double",
         [](const fs::path& r) {
             // The scene list itself is fine; 1e309 exceeds the largest double, about 1.8e308, and
             // that spoils the whole file.
             write_file(r / "scenes/manifest.json", R"({"scenes": ["menu"], "v": 1e309})");
         },
         "scenes/manifest.json: malformed JSON: number overflow parsing '1e309'"},
        {"manifest with a duplicate key",
         [](const fs::path& r) {
             write_file(r / "scenes/manifest.json", R"({"scenes": ["menu"], "scenes": ["x"]})");
         },
         "scenes/manifest.json: duplicate key \"scenes\" in the object at /"},
        {"manifest that is a FIFO",
         [](const fs::path& r) {
             fs::remove(r / "scenes/manifest.json");
             ASSERT_EQ(::mkfifo((r / "scenes/manifest.json").c_str(), 0600), 0);
         },
         "scenes/manifest.json: cannot read the build's scene list: is not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The framework has already called SetUp once. The old folder goes first, because SetUp
        // overwrites root_ and the path would be lost; the last one is removed by the framework's
        // own TearDown.
        TearDown();
        SetUp();
        c.make(root_);
        const ManifestResult manifest = load_manifest(root_);
        std::string error;
        if (const auto* errors = std::get_if<std::vector<AssetError>>(&manifest)) {
            error = errors->front().to_string();
        } else {
            // Reached when the manifest was readable: the fault is then in the scene. The catalog
            // is scanned after the damage was done.
            error = first_error(load_scene_file(root_, "menu", AssetCatalog::scan(root_)));
        }
        EXPECT_EQ(error.substr(0, std::string(c.error).size()), c.error) << error;
        // The game says so and exits; it neither waits on the FIFO nor reads for ever.
        EXPECT_EQ(check_assets(), "1");
    }
}

TEST_F(AssetFilesTest, APictureOrSoundLostAfterTheBuildIsLeftOutAndTheSceneStillLoads) {
    write_file(root_ / "art/shared/broken.png", "not a PNG at all");
    write_file(root_ / "scenes/menu.json", R"({"objects": [
        {"name": "Main Camera", "position": [0, 0, -10], "components": [{"type": "Camera"}]},
        {"name": "Gone", "components": [{"type": "Sprite", "picture": "shared/gone"},
                                        {"type": "AudioSource", "clip": "gone", "playOnAwake": true}]},
        {"name": "Broken", "components": [{"type": "Sprite", "picture": "shared/broken"}]}]})");

    // The check of the build names every one of them.
    const SceneLoadResult strict = load_scene_file(root_, "menu", AssetCatalog::scan(root_));
    const auto* errors = std::get_if<std::vector<AssetError>>(&strict);
    ASSERT_NE(errors, nullptr);
    ASSERT_EQ(errors->size(), 3u);
    EXPECT_EQ((*errors)[0].to_string(),
              "scenes/menu.json: object 'Gone', component 'Sprite', field 'picture': missing "
              "picture \"shared/gone\" (no art/shared/gone.svg in the build)");
    EXPECT_EQ((*errors)[1].to_string(),
              "scenes/menu.json: object 'Gone', component 'AudioSource', field 'clip': missing "
              "sound \"gone\" (no sounds/gone.wav)");
    EXPECT_EQ((*errors)[2].to_string(),
              "scenes/menu.json: object 'Broken', component 'Sprite', field 'picture': picture "
              "\"shared/broken\": art/shared/broken.png is not a readable PNG");
    EXPECT_EQ(check_assets(), "1");

    // The game loads the scene anyway and runs on.
    Driver d{{.assets = root_}};
    // This is the same folder the check just refused. start() returns nothing to report here,
    // since a lost picture or sound does not stop the game's own load.
    ASSERT_TRUE(d.start("menu").empty());
    d.frames(30);
    EXPECT_EQ(d.engine().scene_name(), "menu");
    ASSERT_NE(d.find("Gone"), nullptr);
    ASSERT_NE(d.find("Broken"), nullptr);
    // read_scene yields a description where load_scene_file gave errors; the three losses are
    // listed in missing_files instead.
    const SceneLoadResult played = d.engine().read_scene("menu");
    ASSERT_TRUE(std::holds_alternative<SceneDesc>(played));
    EXPECT_EQ(std::get<SceneDesc>(played).missing_files.size(), 3u);
}

} // namespace
} // namespace gloop
