// The JSON reader of scene files. Built twice: with the desktop's parser in the main tests and
// with the header-only one the web build uses (gloop_json_nlohmann_tests), so that both accept,
// refuse and read the same texts the same way.
#include "platform/core/json_view.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace gloop {
namespace {

// The innermost pair is empty, so nested(2) is [[]]: valid JSON at one level or more, while
// nested(0) is an empty text. Depth is then the one reason such a text can be refused.
std::string nested(std::size_t levels) {
    return std::string(levels, '[') + std::string(levels, ']');
}

// {"a":{"a":...1}}: objects `levels` deep around a number.
std::string nested_objects(std::size_t levels) {
    std::string text;
    for (std::size_t i = 0; i < levels; ++i) {
        text += "{\"a\":";
    }
    // The number in the middle adds no level of its own: nested_objects(2) is {"a":{"a":1}}, two
    // levels deep. That is why 1024 objects around it are accepted and 1025 refused.
    return text + "1" + std::string(levels, '}');
}

// The tail of a message: each NUL case puts the byte's position, counted from 1, in front of it.
// kBom is a whole message.
const char* const kNul = " (JSON text holds none: the file is damaged, or has bytes after the "
                         "document)";
const char* const kBom = "a UTF-8 byte-order mark (EF BB BF) stands before the JSON text; save "
                         "the file as UTF-8 without it";

// The error is compared whole, position and wording included, so rewording a message in the reader
// means changing its row here.
struct Refused {
    std::string text;
    std::string error;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Refused.
// The cut at 40 bytes keeps texts of a thousand brackets out of the test output.
void PrintTo(const Refused& c, std::ostream* os) {
    *os << c.text.substr(0, 40);
}

class RefusedJson : public ::testing::TestWithParam<Refused> {};

TEST_P(RefusedJson, SaysWhy) {
    const JsonDocument doc(GetParam().text);
    EXPECT_FALSE(doc.root().has_value());
    EXPECT_EQ(doc.error(), GetParam().error);
}

// Columns and bytes count from 1: in {"a": 1,} the stray brace is the ninth character. A duplicate
// key is refused even when both values are equal, and the message gives the path of the object
// holding it, so /b/c/0 is the first element of the array c in b. Texts with a NUL are built with
// an explicit length, because a string made from the bare literal would end before the NUL:
// "123\0" would become the valid text 123.
INSTANTIATE_TEST_SUITE_P(
    Table, RefusedJson,
    ::testing::Values(
        Refused{"", "malformed JSON: parse error at line 1, column 1: syntax error while parsing "
                    "value - unexpected end of input; expected '[', '{', or a literal"},
        Refused{"{\"a\": 1,}",
                "malformed JSON: parse error at line 1, column 9: syntax error while parsing "
                "object key - unexpected '}'; expected string literal"},
        Refused{"[1] 2", "malformed JSON: parse error at line 1, column 5: syntax error while "
                         "parsing value - unexpected number literal; expected end of input"},
        Refused{"{\"a\": 1, \"b\": {\"c\": [{\"k\": 1, \"k\": 2}]}}",
                "duplicate key \"k\" in the object at /b/c/0"},
        Refused{"{\"x\": 1, \"x\": 1}", "duplicate key \"x\" in the object at /"},
        Refused{nested(1025), "nested deeper than 1024 levels"},
        Refused{"[99999999999999999999]", "malformed JSON: Problem while parsing a number"},
        Refused{"-99999999999999999999", "malformed JSON: Problem while parsing a number"},
        Refused{"1e400", "malformed JSON: number overflow parsing '1e400' at byte 5"},
        Refused{"\"\xff\"", "malformed JSON: parse error at line 1, column 2: syntax error while "
                            "parsing value - invalid string: ill-formed UTF-8 byte; last read: "
                            "'\"\xff'"},
        // Where the two parsers once gave two answers: a NUL (one of them stopped there), a
        // byte-order mark (one skipped it) and the deepest nesting (counted one level apart).
        Refused{std::string("123\0", 4),
                std::string("malformed JSON: a NUL byte at byte 4") + kNul},
        Refused{std::string("{\"a\":1}\0", 8),
                std::string("malformed JSON: a NUL byte at byte 8") + kNul},
        Refused{std::string("{\"a\":1}\0garbage", 15),
                std::string("malformed JSON: a NUL byte at byte 8") + kNul},
        Refused{std::string("[\"a\0b\"]", 7),
                std::string("malformed JSON: a NUL byte at byte 4") + kNul},
        Refused{"\xEF\xBB\xBF{}", kBom}, Refused{"\xEF\xBB\xBF[\"\xEF\xBB\xBF\"]", kBom},
        Refused{nested_objects(1025), "nested deeper than 1024 levels"},
        Refused{std::string(1025, '[') + "1" + std::string(1025, ']'),
                "nested deeper than 1024 levels"},
        Refused{"{\"a\":1} x",
                "malformed JSON: parse error at line 1, column 9: syntax error while "
                "parsing value - invalid literal; last read: '1} x'; expected end "
                "of input"},
        Refused{"[01]",
                "malformed JSON: parse error at line 1, column 3: syntax error while parsing "
                "array - unexpected number literal; expected ']'"},
        Refused{"[-]",
                "malformed JSON: parse error at line 1, column 3: syntax error while parsing "
                "value - invalid number; expected digit after '-'; last read: '-]'"},
        Refused{"{1:2}", "malformed JSON: parse error at line 1, column 2: syntax error while "
                         "parsing object key - unexpected number literal; expected string "
                         "literal"},
        Refused{"[\"\\uD800\"]",
                "malformed JSON: parse error at line 1, column 9: syntax error while parsing "
                "value - invalid string: surrogate U+D800..U+DBFF must be followed by "
                "U+DC00..U+DFFF; last read: '\"\\uD800\"'"},
        Refused{"[\"\t\"]", "malformed JSON: parse error at line 1, column 3: syntax error while "
                            "parsing value - invalid string: control character U+0009 (HT) must "
                            "be escaped to \\u0009 or \\t; last read: '\"<U+0009>'"}));

// No expected value is stored: what nlohmann's parser makes of the same text serves as one.
struct Accepted {
    std::string text;
};

void PrintTo(const Accepted& c, std::ostream* os) {
    *os << c.text.substr(0, 40);
}

class AcceptedJson : public ::testing::TestWithParam<Accepted> {};

// ordered_json keeps members in the order of the text, where plain nlohmann::json would sort them
// by key, so comparing the dumps checks the order too.
TEST_P(AcceptedJson, ReadsAsTheReferenceParserDoes) {
    const JsonDocument doc(GetParam().text);
    ASSERT_TRUE(doc.root().has_value()) << doc.error();
    EXPECT_EQ(doc.root()->dump(), nlohmann::ordered_json::parse(GetParam().text).dump());
}

INSTANTIATE_TEST_SUITE_P(
    Table, AcceptedJson,
    ::testing::Values(Accepted{nested_objects(1024)},
                      Accepted{std::string(1024, '[') + "1" + std::string(1024, ']')},
                      Accepted{"[\"\\u0000\"]"}, Accepted{" [1] \n"}, Accepted{"123 "},
                      Accepted{"\"\xEF\xBB\xBF\""}, Accepted{"{\"\":0}"}));

TEST(JsonView, ReadsValuesInFileOrder) {
    const JsonDocument doc(
        R"({"z": 1, "a": [true, null, "t\u00e9"], "m": {"n": -2, "f": 1.5}, "big": 18446744073709551615})");
    ASSERT_TRUE(doc.root().has_value()) << doc.error();
    const JsonView root = *doc.root();
    ASSERT_TRUE(root.is_object());
    EXPECT_EQ(root.size(), 4u);
    std::vector<std::string> keys;
    root.for_each_member([&](std::string_view k, const JsonView&) { keys.emplace_back(k); });
    // Sorted keys would come out as a, big, m, z.
    EXPECT_EQ(keys, (std::vector<std::string>{"z", "a", "m", "big"}));

    const JsonView a = *root.find("a");
    ASSERT_EQ(a.size(), 3u);
    EXPECT_TRUE(a.at(0).is_boolean() && a.at(0).boolean());
    EXPECT_TRUE(a.at(1).is_null());
    // The raw literal hands the parser the six characters of the escape; U+00E9 comes back as the
    // two UTF-8 bytes C3 A9.
    EXPECT_EQ(a.at(2).str(), "t\xc3\xa9");
    EXPECT_FALSE(root.contains("y"));
    EXPECT_FALSE(a.find("z").has_value()); // an array has no members

    const JsonView m = *root.find("m");
    EXPECT_TRUE(m.find("n")->is_number_integer());
    EXPECT_EQ(m.find("n")->integer(), -2);
    EXPECT_TRUE(m.find("f")->is_number_float());
    EXPECT_FALSE(m.find("f")->is_number_integer());
    EXPECT_DOUBLE_EQ(m.find("f")->number(), 1.5);
    // Beyond int64: clamped as an integer, still a number.
    EXPECT_EQ(root.find("big")->integer(), INT64_MAX);
    // 2^64 - 1 has no exact double; both sides round to 2^64.
    EXPECT_DOUBLE_EQ(root.find("big")->number(), 18446744073709551615.0);
    EXPECT_EQ(JsonDocument(nested(1024)).error(), "");
}

TEST(JsonView, WritesValuesBackTheSameWay) {
    const JsonDocument doc(
        R"([1.0, 1e39, 0.1, -0, 1E5, 123456789012345678, {"a": [ "x" , false ]}])");
    ASSERT_TRUE(doc.root().has_value()) << doc.error();
    // Spacing goes, but a float stays recognisable as one: 1.0 keeps its fraction and 1E5 becomes
    // 100000.0, while -0 is read as an integer and loses its sign.
    EXPECT_EQ(doc.root()->dump(),
              R"([1.0,1e+39,0.1,0,100000.0,123456789012345678,{"a":["x",false]}])");
    EXPECT_EQ(doc.root()->at(6).dump(), R"({"a":["x",false]})");
}

// One reader keeps its buffers from text to text: whatever came before, each text is accepted or
// refused, and read, exactly as a fresh document reads it.
TEST(JsonReader, ReadsEachTextAsAFreshDocumentDoes) {
    // Over 100,000 bytes once built, so the texts after it are read into buffers that have held
    // far more.
    std::string big = "[";
    for (int i = 0; i < 2000; ++i) {
        big += (i ? "," : "") + std::string(R"({"name": "obj)") + std::to_string(i) +
               R"(", "position": [1.5, 2], "tag": "t"})";
    }
    big += "]";
    // The order matters: refused and accepted texts alternate in places, and big returns after a
    // run of them, so a leftover error, depth or value from an earlier text would show.
    const std::string texts[] = {
        big,
        "",
        big.substr(0, big.size() / 2), // a shorter text where a longer one lay
        R"({"a": 1, "b": [true, null]})",
        "{\"a\": 1,}",
        "\xEF\xBB\xBF[1]",
        std::string("[1, 2]\0 ", 8),
        nested(1025),
        nested_objects(1024),
        R"({"k": 1, "k": 2})",
        "[1e309]",
        "[18446744073709551616]",
        "[\"\\uD800\"]",
        big,
        "7",
    };
    // Declared outside the loop on purpose: a new reader for each text would have no earlier state
    // to carry over.
    JsonReader reader;
    for (const std::string& text : texts) {
        SCOPED_TRACE(text.substr(0, 40));
        reader.read(text);
        const JsonDocument fresh(text);
        // Stops the test on a mismatch, so that below a root in the fresh document means the
        // reader has one to dereference too.
        ASSERT_EQ(reader.root().has_value(), fresh.root().has_value()) << reader.error();
        EXPECT_EQ(reader.error(), fresh.error());
        if (fresh.root()) {
            EXPECT_EQ(reader.root()->dump(), fresh.root()->dump());
        }
    }
}

// A missing directory makes the iterator throw, which fails the test.
TEST(JsonView, ReadsEveryFileOfTheBuildAsAReferenceParserDoes) {
    namespace fs = std::filesystem;
    int files = 0;
    for (const char* dir : {"scenes", "prefabs"}) {
        for (const auto& entry :
             fs::recursive_directory_iterator(fs::path(GLOOP_BUILD_ASSETS) / dir)) {
            if (!entry.is_regular_file() || entry.path().extension() != ".json") {
                continue;
            }
            SCOPED_TRACE(entry.path().string());
            // Binary mode keeps line endings as they are on disk, so both parsers get the file's
            // exact bytes. A file that can't be opened leaves the text empty, which the reader
            // refuses.
            std::ifstream in(entry.path(), std::ios::binary);
            std::ostringstream text;
            text << in.rdbuf();
            const JsonDocument doc(text.str());
            ASSERT_TRUE(doc.root().has_value()) << doc.error();
            EXPECT_EQ(doc.root()->dump(), nlohmann::ordered_json::parse(text.str()).dump());
            ++files;
        }
    }
    // Without this, a walk that found no JSON files would pass having compared nothing.
    EXPECT_GT(files, 10);
}

} // namespace
} // namespace gloop
