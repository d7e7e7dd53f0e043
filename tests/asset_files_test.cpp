// Asset files as the loader finds them on disk: what is not a regular file, too large, a broken
// manifest, pictures or sounds lost after the build, and the build's list of assets that a backend
// without directories reads instead. None may hang, crash or lock the game.
#include "app/app.hpp"
#include "platform/backend/headless/driver.hpp"
#include "platform/storage/prefs.hpp"
#include "platform/world/engine.hpp"
#include "platform/world/scene_file.hpp"
#include "test_files.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include <sys/stat.h>

namespace gloop {
namespace {

namespace fs = std::filesystem;

// Makes the folders on the way and replaces what the file held. The stream closes at the end of
// the statement, so a load right after sees the whole text. Binary mode writes the bytes as given,
// which the cases with a NUL or a byte-order mark rely on.
void write_file(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
}

// A small build of its own: one scene, "menu", in the scene list.
class AssetFilesTest : public ::testing::Test {
protected:
    // Also called by hand between cases, to lay the same small build down again in an emptied
    // folder.
    void SetUp() override {
        write_file(root_ / "scenes/manifest.json", R"({"scenes": ["menu"]})");
        write_file(root_ / "scenes/menu.json", R"({"objects": [{"name": "A"}]})");
        // The prefab cases put a FIFO in here, and mkfifo does not make missing folders.
        fs::create_directories(root_ / "prefabs");
    }
    std::string first_error(const SceneLoadResult& result) const {
        const auto* errors = std::get_if<std::vector<AssetError>>(&result);
        // A result without errors gives a text that matches no expected error, so a bad file that
        // loads all the same fails the comparison.
        return errors && !errors->empty() ? errors->front().to_string() : "(loaded)";
    }
    std::string check_assets() {
        // Runs the program's own check within the test and gives its exit code as text: "0" for a
        // build in order, "1" for one with problems.
        return std::to_string(run_app({"--check-assets", "--assets", root_.string()}));
    }

    // Must stay above root_, which is made from it.
    test::TempDir temp_{"assets"};
    const fs::path root_ = temp_.path();
};

// Each case spoils one file of a fresh build and is then read twice: by the loader, for the exact
// error, and by the program's check, for its exit code.
TEST_F(AssetFilesTest, FilesThatAreNotPlainSmallJsonAreNamedErrors) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> make;
        const char* error; // of the menu scene, or of the manifest when it cannot be read
    };
    const Case cases[] = {
        {"scene file that is a FIFO",
         [](const fs::path& r) {
             // mkfifo fails where a file already exists, so the good one goes first. Opening a
             // FIFO to read would wait for a writer that never comes.
             fs::remove(r / "scenes/menu.json");
             ASSERT_EQ(::mkfifo((r / "scenes/menu.json").c_str(), 0600), 0);
         },
         "scenes/menu.json: cannot read the scene file: is not a regular file"},
        {"scene file linked to /dev/zero",
         [](const fs::path& r) {
             fs::remove(r / "scenes/menu.json");
             // The link leads to a device that gives zero bytes without end, so the kind of file
             // has to be found out before reading and not from its size.
             fs::create_symlink("/dev/zero", r / "scenes/menu.json");
         },
         "scenes/menu.json: cannot read the scene file: is not a regular file"},
        {"scene file above the size cap",
         [](const fs::path& r) {
             // 5 << 20 is 5,242,880 spaces, above the cap of 4 MB. Apart from its size the file is
             // well-formed, so nothing else can refuse it.
             write_file(r / "scenes/menu.json",
                        R"({"objects": [)" + std::string(5 << 20, ' ') + "]}");
         },
         "scenes/menu.json: cannot read the scene file: is larger than 4 MB"},
        {"prefab that is a FIFO",
         [](const fs::path& r) {
             write_file(r / "scenes/menu.json", R"({"objects": [{"prefab": "p", "name": "P"}]})");
             // The scene names this prefab, so the error is told at the object that asks for it,
             // with the prefab's file after it.
             ASSERT_EQ(::mkfifo((r / "prefabs/p.json").c_str(), 0600), 0);
         },
         "scenes/menu.json: object 'P', key 'prefab': prefab 'p': prefabs/p.json is not a regular "
         "file"},
        {"prefab name leading out of the prefab folder",
         [](const fs::path& r) {
             // The file is really there, and "../secret" seen from prefabs/ would find it. The
             // error must therefore come from the name and not from a missing file.
             write_file(r / "secret.json", R"({"name": "Secret"})");
             write_file(r / "scenes/menu.json",
                        R"({"objects": [{"prefab": "../secret", "name": "P"}]})");
         },
         "scenes/menu.json: object 'P', key 'prefab': the prefab name \"../secret\" must be a file "
         "name under prefabs/"},
        {"manifest with a number too large for a double",
         [](const fs::path& r) {
             // The largest double is about 1.8e308, so 1e309 has no finite value.
             write_file(r / "scenes/manifest.json", R"({"scenes": ["menu"], "v": 1e309})");
         },
         "scenes/manifest.json: malformed JSON: number overflow parsing '1e309'"},
        {"manifest with a duplicate key",
         [](const fs::path& r) {
             // Without this error one of the two lists would win unseen.
             write_file(r / "scenes/manifest.json", R"({"scenes": ["menu"], "scenes": ["x"]})");
         },
         "scenes/manifest.json: duplicate key \"scenes\" in the object at /"},
        {"manifest that is a FIFO",
         [](const fs::path& r) {
             fs::remove(r / "scenes/manifest.json");
             ASSERT_EQ(::mkfifo((r / "scenes/manifest.json").c_str(), 0600), 0);
         },
         "scenes/manifest.json: cannot read the build's scene list: is not a regular file"},
        // A scene name becomes a file name: nothing past its end, nothing out of scenes/.
        {"manifest scene name with a NUL",
         [](const fs::path& r) {
             // The raw string keeps the escape as it is, and the JSON parser turns it into a real
             // NUL. A path handed on as a C string would end there and open another file than the
             // name says.
             write_file(r / "scenes/manifest.json", R"({"scenes": ["menu\u0000evil"]})");
         },
         "scenes/manifest.json, key 'scenes'[0]: the scene name \"menu\\u0000evil\" may hold "
         "only letters, digits, '_' and '-'"},
        {"manifest scene name leading to the prefabs",
         [](const fs::path& r) {
             // The names under "extras" follow the same rule as those under "scenes".
             write_file(r / "scenes/manifest.json",
                        R"({"scenes": ["menu"], "extras": ["../prefabs/item"]})");
         },
         "scenes/manifest.json, key 'extras'[0]: the scene name \"../prefabs/item\" may hold only "
         "letters, digits, '_' and '-'"},
        {"manifest with an unknown key",
         [](const fs::path& r) {
             // "scene" is one letter from a real key; passed over in silence, its list would just
             // be missing.
             write_file(r / "scenes/manifest.json", R"({"scenes": ["menu"], "scene": ["x"]})");
         },
         "scenes/manifest.json, key \"scene\": unknown key (expected \"scenes\" and \"extras\")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        temp_.clear(); // a case may have left a FIFO where the next one writes
        // Clearing took the manifest and the menu scene along with what the last case left, so
        // both are written again.
        SetUp();
        c.make(root_);
        // The manifest is read first, as its errors stand before any scene's. The menu scene is
        // loaded when the manifest is in order.
        const ManifestResult manifest = load_manifest(root_);
        std::string error;
        if (const auto* errors = std::get_if<std::vector<AssetError>>(&manifest)) {
            error = errors->front().to_string();
        } else {
            error = first_error(load_scene_file(root_, "menu", AssetCatalog::scan(root_)));
        }
        // Compared up to the expected text's length, so the rest of a message is free; the whole
        // of it is printed on failure.
        EXPECT_EQ(error.substr(0, std::string(c.error).size()), c.error) << error;
        // The game says so and exits; it neither waits on the FIFO nor reads for ever.
        EXPECT_EQ(check_assets(), "1");
    }
}

// Well-formed scenes far inside the file cap that once took gigabytes or wrote megabytes of
// errors: each gives its error (or its bounded list) at load.
TEST_F(AssetFilesTest, ASceneWithinTheFileCapIsBoundedInWhatItAsks) {
    // 31 objects of 1,000-character names nested, 200 leaves below: 6 MB of paths.
    std::string deep = "{\"name\": \"L\"}";
    for (int i = 1; i < 200; ++i) {
        deep += ", {\"name\": \"L\"}";
    }
    // Every round wraps what is there in one more parent. Each of the 200 leaves then has a path
    // of some 31,000 characters, about 6.2 million in all against a limit of 4,194,304, from a
    // file of about 35 KB.
    for (int i = 0; i < 31; ++i) {
        deep = R"({"name": ")" + std::string(1000, static_cast<char>('a' + i % 26)) +
               R"(", "children": [)" + deep + "]}";
    }
    // Ten thousand numbers where objects belong. The load lists 50 of them and one closing line
    // for the other 9,950, which makes the 51 entries expected below.
    std::string zeros = "0";
    for (int i = 1; i < 10000; ++i) {
        zeros += ",0";
    }
    // Every effect can keep its whole burst of 10,000 alive. Three make 30,000 and are refused;
    // two make 20,000 and load, so the limit lies between.
    auto effects = [](int n) {
        std::string list;
        for (int i = 0; i < n; ++i) {
            list +=
                std::string(i ? "," : "") + R"({"name": "E)" + std::to_string(i) +
                R"(", "components": [{"type": "ParticleEffect", "burst": 10000, "lifetime": 60}]})";
        }
        return list;
    };
    struct Case {
        const char* what;
        std::string objects;
        std::size_t errors; // listed, the "and N more" line included; 0: the scene loads
        const char* first;
        const char* last;
    };
    const Case cases[] = {
        {"long names nested deep", deep, 1,
         "scenes/menu.json: the objects' paths (\"Parent/Child\") add up to more than 4194304 "
         "bytes",
         nullptr},
        {"10,000 entries that are no objects", R"({"name": "A", "children": [)" + zeros + "]}", 51,
         "scenes/menu.json: object 'A/children[0]': an object entry must be a JSON object",
         "scenes/menu.json: and 9950 more problems"},
        {"three effects of the largest burst", effects(3), 1,
         "scenes/menu.json: object 'E0', component 'ParticleEffect': the scene's 3 particle "
         "effects can keep 30000 particles alive at once",
         nullptr},
        {"two effects of the largest burst", effects(2), 0, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_file(root_ / "scenes/menu.json", R"({"objects": [)" + c.objects + "]}");
        const SceneLoadResult result = load_scene_file(root_, "menu", AssetCatalog::scan(root_));
        const auto* errors = std::get_if<std::vector<AssetError>>(&result);
        if (c.errors == 0) {
            // The streamed text is evaluated just when the check fails, so a null pointer is not
            // read here.
            EXPECT_EQ(errors, nullptr) << errors->front().to_string();
            // A scene that loads has no first or last message to compare.
            continue;
        }
        ASSERT_NE(errors, nullptr);
        // The exact number matters as much as the text: it shows that the list of problems is cut
        // off.
        EXPECT_EQ(errors->size(), c.errors);
        EXPECT_EQ(errors->front().to_string().substr(0, std::string(c.first).size()), c.first);
        // Where a last line is given, it is compared whole, since it holds the number of problems
        // left out.
        if (c.last) {
            EXPECT_EQ(errors->back().to_string(), c.last);
        }
    }
}

// What a load gives, written out: its problems, or each object with its place, tag, flags and
// components, and their plain fields' values.
std::string written_out(const SceneLoadResult& result) {
    std::string out;
    if (const auto* errors = std::get_if<std::vector<AssetError>>(&result)) {
        for (const AssetError& e : *errors) {
            out += e.to_string() + "\n";
        }
        return out;
    }
    // The errors have returned above, so the result holds a scene here.
    const SceneDesc& desc = std::get<SceneDesc>(result);
    for (std::size_t i = 0; i < desc.objects.size(); ++i) {
        const ObjectDesc& o = desc.objects[i];
        // The path names the object with its parents, so a change in the tree shows in the text
        // too. Numbers come out with six decimals, as in "0.000000", which the expected pieces in
        // the test below follow.
        out += desc.path_of(static_cast<int>(i)) + " " + o.tag + (o.active ? "" : " inactive") +
               " at " + std::to_string(o.position.x) + "," + std::to_string(o.position.y);
        for (const ComponentDesc& c : o.components) {
            out += std::string(" ") + std::string(c.type->name) + (c.enabled ? "" : " off");
            for (const auto& [field, value] : c.fields) {
                out += " " + std::string(field->name) + "=";
                // Text is written as it is, and numbers and booleans as numbers. For the other
                // kinds "#" and the variant's index stand in, so of those just the kind is
                // compared.
                std::visit(
                    [&](const auto& v) {
                        using T = std::decay_t<decltype(v)>;
                        if constexpr (std::is_same_v<T, std::string>) {
                            out += v;
                        } else if constexpr (std::is_arithmetic_v<T>) {
                            out += std::to_string(v);
                        } else {
                            out += "#" + std::to_string(value.index());
                        }
                    },
                    value);
            }
        }
        out += "\n";
    }
    // The count also keeps the text from being empty for a scene without objects.
    return out + std::to_string(desc.missing_files.size()) + " missing files\n";
}

// The engine's reader keeps the scene's and the prefabs' text and parse from one load to the
// next. Through a run of files changed between loads (a prefab rewritten or broken, a shorter
// scene where a longer one lay, files the loader refuses), it reads every one as a fresh read
// does, and sees each file as it is now.
TEST_F(AssetFilesTest, OneReaderReadsEveryLoadAsAFreshReadDoes) {
    // Gives a scene of the entries passed in, then n objects T0, T1 and so on, each at its own x
    // and with its own text. Every T begins with a comma, so the entries passed in must not be
    // empty.
    const auto objects = [](int n, const std::string& prefabs) {
        std::string list = prefabs;
        for (int i = 0; i < n; ++i) {
            list += R"(, {"name": "T)" + std::to_string(i) + R"(", "position": [)" +
                    std::to_string(i) + R"(, 1], "components": [{"type": "Text", "text": "line )" +
                    std::to_string(i) + R"("}]})";
        }
        return R"({"objects": [)" + list + "]}";
    };
    // The names given here replace the prefabs' own, so the objects show up as PA and PB.
    const std::string both = R"({"prefab": "a", "name": "PA"}, {"prefab": "b", "name": "PB"})";
    const std::string prefab_a =
        R"({"name": "A", "tag": "Ta", "components": [{"type": "Text", "text": "from a"}]})";
    struct Step {
        const char* what;
        std::function<void(const fs::path&)> change;
        const char* holds; // in what the load gives
    };
    // The order matters: a step changes some files and leaves the rest as the steps before it made
    // them.
    const Step steps[] = {
        {"a big scene with two prefabs",
         [&](const fs::path& r) {
             // The big scene comes first so that the reader has the most kept text and parse to
             // mix up with later, smaller files.
             write_file(r / "prefabs/a.json", prefab_a);
             write_file(r / "prefabs/b.json", R"({"name": "B", "children": [{"name": "C"}]})");
             write_file(r / "scenes/menu.json", objects(500, both));
         },
         "T499 Untagged at 499"},
        {"the second prefab rewritten",
         [&](const fs::path& r) {
             // The scene file stays the same and just the prefab changes. The reader must take the
             // new text, and the child C of the old one must be gone.
             write_file(r / "prefabs/b.json",
                        R"({"name": "B", "components": [{"type": "Text", "text": "b anew"}]})");
         },
         "PB Untagged at 0.000000,0.000000 Text text=b anew"},
        {"the first prefab broken",
         [&](const fs::path& r) { write_file(r / "prefabs/a.json", R"({"name": "A",)"); },
         "prefabs/a.json: malformed JSON"},
        {"a shorter scene, the second prefab in the first one's place",
         [&](const fs::path& r) {
             // prefabs/a.json is still broken on the disk, but this scene does not name it, so it
             // loads. PB followed directly by T0 shows that nothing of the longer scene is left.
             write_file(r / "scenes/menu.json", objects(2, R"({"prefab": "b", "name": "PB"})"));
         },
         "PB Untagged at 0.000000,0.000000 Text text=b anew\nT0"},
        {"a prefab gone", [&](const fs::path& r) { fs::remove(r / "prefabs/b.json"); },
         "missing prefab 'b' (no file prefabs/b.json)"},
        {"a scene above the size cap",
         [&](const fs::path& r) {
             write_file(r / "scenes/menu.json",
                        R"({"objects": [)" + std::string(5 << 20, ' ') + "]}");
         },
         "cannot read the scene file: is larger than 4 MB"},
        {"a scene with a byte-order mark",
         [&](const fs::path& r) {
             // Here prefab_a is put in as a plain object of the scene and not named as a prefab.
             write_file(r / "scenes/menu.json", "\xEF\xBB\xBF" + objects(1, prefab_a));
         },
         "a UTF-8 byte-order mark"},
        {"a scene that holds a NUL",
         [&](const fs::path& r) {
             // The NUL is made by count, since a string literal would end at it. It comes after
             // the closing brace, so the JSON before it is whole.
             write_file(r / "scenes/menu.json", objects(1, prefab_a) + std::string(1, '\0'));
         },
         "a NUL byte"},
        {"both prefabs again, the first mended",
         [&](const fs::path& r) {
             // After a run of refused files both prefabs come back, the second now inactive:
             // neither an old error nor an old parse may show.
             write_file(r / "prefabs/a.json", prefab_a);
             write_file(r / "prefabs/b.json", R"({"name": "B", "active": false})");
             write_file(r / "scenes/menu.json", objects(10, both));
         },
         "PA Ta at 0.000000,0.000000 Text text=from a\nPB Untagged inactive"},
        {"the scene gone", [&](const fs::path& r) { fs::remove(r / "scenes/menu.json"); },
         "cannot read the scene file: no such file"},
    };
    // One reader for all the steps, since what it keeps between loads is what is on trial.
    SceneReader reader;
    // Scanned once is enough: the steps change scenes and prefabs, and these use no pictures or
    // sounds.
    const AssetCatalog catalog = AssetCatalog::scan(root_);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change(root_);
        // The kept reader goes first, then a fresh read of the same files, and both must give the
        // same text.
        const std::string kept = written_out(reader.load(root_, "menu", catalog));
        EXPECT_EQ(kept, written_out(load_scene_file(root_, "menu", catalog)));
        // Equal texts could still both be wrong, so a piece that belongs to this step must be
        // there too. A failure prints just the first 400 characters, as the big scene's text is
        // long.
        EXPECT_NE(kept.find(step.holds), std::string::npos) << kept.substr(0, 400);
    }
}

// A headless run that cannot load its scene says each problem once, not once from the engine
// and again from the program.
TEST_F(AssetFilesTest, AHeadlessRunPrintsEachLoadErrorOnce) {
    // An unknown key is enough to make the scene fail to load.
    write_file(root_ / "scenes/menu.json", R"({"objects": [{"name": "A", "colour": 1}]})");
    // Preferences are kept in the test's own folder, which goes with it.
    const std::string prefs = (root_ / "prefs.json").string();
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(run_app({"--headless", "--assets", root_.string(), "--prefs", prefs}), 1);
    // Taking the text also ends the capture, so it comes before the checks that may print.
    const std::string err = ::testing::internal::GetCapturedStderr();
    const std::string line = "scenes/menu.json: object 'A', key 'colour': unknown key";
    const auto at = err.find(line);
    ASSERT_NE(at, std::string::npos) << err;
    // Searching on from one past the first find would meet a second copy of the same line.
    EXPECT_EQ(err.find(line, at + 1), std::string::npos) << err;
}

// A text naming a message that a catalogue lacks would show its key: the check names the
// object and the catalogue.
TEST_F(AssetFilesTest, AMessageACatalogueLacksIsNamed) {
    // The start of every catalogue written here: the language, with "{}" where its code goes, and
    // the language's own name. With nothing added it is a valid catalogue that lacks "menu.title".
    const std::string header = "msgid \"\"\nmsgstr \"Language: {}\\n\"\n\n"
                               "msgid \"language.name\"\nmsgstr \"x\"\n\n";
    const auto catalogue = [&](const std::string& code, const std::string& entries) {
        std::string text = header;
        // Replaces the two characters of "{}" with the code, in a copy, so the header serves for
        // the next language.
        text.replace(text.find("{}"), 2, code);
        write_file(root_ / "lang" / (code + ".po"), text + entries);
    };
    // The scene stays as it is from here on; just the catalogues change between the checks.
    write_file(
        root_ / "scenes/menu.json",
        R"({"objects": [{"name": "Title", "components": [{"type": "Text", "message": "menu.title"}]}]})");
    EXPECT_EQ(check_assets(), "1") << "no catalogue at all";
    catalogue("en", "msgid \"menu.title\"\nmsgstr \"Menu\"\n");
    EXPECT_EQ(check_assets(), "0");
    // English still has the message, but that does not make up for a catalogue without it.
    catalogue("fr", "");
    EXPECT_EQ(check_assets(), "1") << "French lacks it";
    // The French text is the same as the English one and passes: the check asks whether the
    // message is there, not whether it differs.
    catalogue("fr", "msgid \"menu.title\"\nmsgstr \"Menu\"\n");
    EXPECT_EQ(check_assets(), "0");
    // The quote is never closed, so the file cannot be parsed, and the two good catalogues beside
    // it do not save the check.
    write_file(root_ / "lang/de.po", "msgid \"broken");
    EXPECT_EQ(check_assets(), "1") << "a catalogue that cannot be read";
}

// The same scene is read in two ways: strictly, as the check of a build does, where each lost file
// is an error, and as the game does, where it is noted and the scene goes on.
TEST_F(AssetFilesTest, APictureOrSoundLostAfterTheBuildIsLeftOutAndTheSceneStillLoads) {
    // The file has the right name and place but not a PNG's contents, so it has to be opened to be
    // found out; "shared/gone" has no file at all.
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
    // Two problems from one object and one from another: the first error does not end the reading.
    // They come in the order of the file.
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
    ASSERT_TRUE(d.start("menu").empty());
    // Half a second of frames, so the sprites and the sound set to play on awake get their turn
    // without their files.
    d.frames(30);
    EXPECT_EQ(d.engine().scene_name(), "menu");
    // The objects are there even though their picture or sound is not.
    ASSERT_NE(d.find("Gone"), nullptr);
    ASSERT_NE(d.find("Broken"), nullptr);
    const SceneLoadResult played = d.engine().read_scene("menu");
    ASSERT_TRUE(std::holds_alternative<SceneDesc>(played));
    // The same three problems as above, now counted within a scene that loaded.
    EXPECT_EQ(std::get<SceneDesc>(played).missing_files.size(), 3u);
}

} // namespace
} // namespace gloop

namespace gloop {
namespace {

// A backend that cannot look into directories: the build's list and its own storage stand in.
class ListingBackend : public HeadlessBackend {
public:
    std::optional<std::string> list;
    // Points at a text the test owns, which must outlive the backend and every store made from it.
    // While it is null, prefs_store gives no store.
    std::optional<std::string>* stored = nullptr;

    std::optional<std::string> asset_list() override { return list; }
    std::unique_ptr<PrefsStore> prefs_store() override {
        // Reads and writes go straight to the test's text, so what one engine saves is there after
        // it is gone.
        struct Store : PrefsStore {
            std::optional<std::string>* text;
            std::string describe() const override { return "the page's storage"; }
            std::optional<std::string> read() override { return *text; }
            std::string write(const std::string& t) override {
                *text = t;
                return "";
            }
            std::string keep_aside(const std::string&) override { return ""; }
        };
        if (stored == nullptr) {
            // Without a text to point at there is nothing for a store to read or write.
            return nullptr;
        }
        auto store = std::make_unique<Store>();
        // The pointer has no value until this line, so it is set before the store is handed out.
        store->text = stored;
        return store;
    }
};

// Writes the scanned catalogue as a list and reads it back; pictures, sounds and the pictures'
// sizes must all come through.
TEST(AssetList, ReadsBackWhatTheBuildScanned) {
    const AssetCatalog scanned = AssetCatalog::scan(GLOOP_BUILD_ASSETS);
    // Two empty catalogues would compare equal and prove nothing, so the build must have some of
    // each.
    ASSERT_FALSE(scanned.pictures.empty());
    ASSERT_FALSE(scanned.sounds.empty());
    auto listed = AssetCatalog::from_list(GLOOP_BUILD_ASSETS, "list", scanned.to_list());
    const auto* catalog = std::get_if<AssetCatalog>(&listed);
    ASSERT_NE(catalog, nullptr);
    EXPECT_EQ(catalog->pictures, scanned.pictures);
    EXPECT_EQ(catalog->sounds, scanned.sounds);
    EXPECT_EQ(catalog->picture_pixels, scanned.picture_pixels);
}

TEST(AssetList, EveryBadLineIsNamed) {
    // The good lines are mixed in with the bad ones: the first, the empty second and the last,
    // whose carriage return is accepted.
    const std::string list = "picture a/b 10 20\n"
                             "\n"
                             "picture a/c 10\n"    // a size short
                             "sound click extra\n" // a word too many
                             "music theme\n"       // no such kind
                             "picture a/d -1 5\n"  // a negative size
                             "sound\n"             // no name
                             "sound pop\r\n";      // a line end of another system
    auto listed = AssetCatalog::from_list("/x", "asset-list.txt", list);
    const auto* errors = std::get_if<std::vector<AssetError>>(&listed);
    ASSERT_NE(errors, nullptr);
    std::vector<std::string> lines;
    for (const AssetError& e : *errors) {
        // The errors carry the name given to from_list, not a path made from the folder.
        EXPECT_EQ(e.file, "asset-list.txt");
        lines.push_back(e.field);
    }
    // Lines count from 1 and the empty one counts too. Reading goes on after an error, so all five
    // bad lines are named, in order.
    EXPECT_EQ(lines, (std::vector<std::string>{"line 3", "line 4", "line 5", "line 6", "line 7"}));
}

TEST_F(AssetFilesTest, TheEngineTakesTheBackendsListAndStorage) {
    ListingBackend backend;
    std::optional<std::string> stored = R"({"PolicyAgreed": 1})";
    backend.stored = &stored;
    // A picture's line gives its name and two sizes, a sound's line just its name.
    backend.list = "picture only/one 30 15\nsound beep\n";
    // This file is on the disk but not in the list. It must not turn up in the catalogue, which
    // shows that the list is used instead of a scan.
    write_file(root_ / "art/elsewhere/two.png", "not looked at");
    EngineDesc desc;
    desc.backend = &backend;
    desc.assets = root_;
    desc.log_to_stderr = false;
    {
        // The engine lives in a block of its own, so it has been destroyed before the stored text
        // is looked at.
        Engine engine(desc);
        EXPECT_TRUE(engine.startup_errors().empty());
        EXPECT_EQ(engine.catalog().pictures, (std::set<std::string, std::less<>>{"only/one"}));
        EXPECT_EQ(engine.catalog().sounds, (std::set<std::string, std::less<>>{"beep"}));
        // The value comes from the text put in the backend's storage above, so the preferences
        // were read through the backend's store.
        EXPECT_EQ(engine.prefs().get_int("PolicyAgreed"), 1);
        engine.prefs().set_int("PolicyAgreed", 0);
    }
    // Changed by the engine and found in the test's own text: the value was written back through
    // the same store.
    EXPECT_NE(stored->find("\"PolicyAgreed\": 0"), std::string::npos) << *stored;

    // The desc still points at this backend, so the next engine gets the new list. Its one line
    // lacks the sizes.
    backend.list = "picture broken\n";
    Engine engine(desc);
    ASSERT_EQ(engine.startup_errors().size(), 1u);
    // A list from the backend has no file of its own, so the error names it in words.
    EXPECT_EQ(engine.startup_errors()[0].file, "the build's asset list");
}

} // namespace
} // namespace gloop
