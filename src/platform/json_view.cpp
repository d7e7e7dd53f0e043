/*
 * Turns JSON text into a view of its root or into an error message for a reader. The text goes
 * through simdjson first; a tree that parses is then searched for objects holding a key twice, and
 * root_ is set when none is found. When the parse fails for a reason other than depth, the text is
 * read a second time with nlohmann's SAX parser, just to say where it breaks. json_nesting_depth
 * stands apart: it scans the raw characters and needs no parse.
 */
#include "platform/json_view.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <vector>

namespace gloop {

namespace {

// Finds where the text breaks, for the message: the fast parser only says that it does. A SAX
// pass builds nothing, so no input can make it throw or allocate much.
class ErrorLocator final : public nlohmann::json::json_sax_t {
public:
    std::string error;

    // The value callbacks return true to keep the parser going until it meets the error.
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return true; }
    bool key(string_t&) override { return true; }
    bool end_object() override { return true; }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    bool parse_error(std::size_t position, const std::string&,
                     const nlohmann::detail::exception& e) override {
        error = e.what();
        // "[json.exception.parse_error.101] parse error at ...": the tag says nothing to a reader.
        if (error.rfind("[json.exception.", 0) == 0) {
            if (const auto end = error.find("] "); end != std::string::npos) {
                error.erase(0, end + 2);
            }
        }
        // Some errors (a number too large) carry no place of their own.
        if (error.find(" at ") == std::string::npos) {
            // The position is a byte count handed over by the parser, so the message still gives a
            // place.
            error += " at byte " + std::to_string(position);
        }
        // False stops the parse, so the message kept is that of the first error.
        return false;
    }
};

// The first object in the tree that holds a key twice, as "duplicate key \"k\" at /a/0".
// Iterative: the depth is bounded by the parser, but the walk should not need a deep stack.
std::optional<std::string> find_duplicate_key(simdjson::dom::element root) {
    struct Step {
        simdjson::dom::element element;
        std::string where;
    };
    // The container pushed last is looked at first, so with several faulty objects the one
    // reported need not be the earliest in the text.
    std::vector<Step> todo{{root, ""}};
    std::vector<std::string_view> keys;
    while (!todo.empty()) {
        Step step = std::move(todo.back());
        todo.pop_back();
        if (step.element.type() == simdjson::dom::element_type::OBJECT) {
            keys.clear();
            for (auto field : simdjson::dom::object(step.element)) {
                keys.push_back(field.key);
                const auto type = field.value.type();
                if (type == simdjson::dom::element_type::OBJECT ||
                    type == simdjson::dom::element_type::ARRAY) {
                    todo.push_back({field.value, step.where + "/" + std::string(field.key)});
                }
            }
            // Sorting puts equal keys side by side, where one pass finds them: b, a, b becomes a,
            // b, b.
            std::sort(keys.begin(), keys.end());
            if (const auto twice = std::adjacent_find(keys.begin(), keys.end());
                twice != keys.end()) {
                return "duplicate key \"" + std::string(*twice) + "\" in the object at " +
                       (step.where.empty() ? "/" : step.where);
            }
        } else if (step.element.type() == simdjson::dom::element_type::ARRAY) {
            std::size_t i = 0;
            for (auto value : simdjson::dom::array(step.element)) {
                const auto type = value.type();
                if (type == simdjson::dom::element_type::OBJECT ||
                    type == simdjson::dom::element_type::ARRAY) {
                    // In {"a": [5, {"k": 1, "k": 2}]} the array is pushed as "/a" and its object
                    // as "/a/1": plain values are not pushed, but they still count in the index.
                    todo.push_back({value, step.where + "/" + std::to_string(i)});
                }
                ++i;
            }
        }
    }
    return std::nullopt;
}

} // namespace

JsonDocument::JsonDocument(std::string_view text) : text_(text) {
    simdjson::dom::element root;
    const simdjson::error_code code = parser_.parse(text_).get(root);
    if (code == simdjson::SUCCESS) {
        if (auto duplicate = find_duplicate_key(root)) {
            // root_ is left as it was, so a document with a duplicate key gives an error and no
            // partial result.
            error_ = *duplicate;
            return;
        }
        root_ = JsonView(root);
        return;
    }
    // Text that is too deep may be well formed, and then the second parser would find no error to
    // point at.
    if (code == simdjson::DEPTH_ERROR) {
        error_ = "nested deeper than " + std::to_string(parser_.max_depth()) + " levels";
        return;
    }
    error_ = "malformed JSON";
    ErrorLocator locator;
    nlohmann::json::sax_parse(text.begin(), text.end(), &locator);
    if (!locator.error.empty()) {
        error_ += ": " + locator.error;
    } else {
        // The two parsers need not agree on what is malformed; when the second one finds nothing,
        // simdjson's own reason is given.
        error_ += std::string(": ") + simdjson::error_message(code);
    }
}

std::size_t json_nesting_depth(std::string_view text) {
    std::size_t depth = 0;
    std::size_t deepest = 0;
    bool in_string = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            if (c == '\\') {
                // Skips the escaped character, so that the quote in \" does not end the string and
                // brackets after it are not counted.
                ++i;
            } else if (c == '"') {
                in_string = false;
            }
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            // For [1, {"a": []}] the depth goes 1, 2, 3 and the result is 3; text without brackets
            // gives 0.
            deepest = std::max(deepest, ++depth);
        } else if ((c == ']' || c == '}') && depth > 0) {
            // Bracket kinds are not matched, and a stray closing one at depth 0 is ignored, which
            // keeps the unsigned count from wrapping round.
            --depth;
        }
    }
    return deepest;
}

} // namespace gloop
