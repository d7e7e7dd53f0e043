#include "platform/core/json_view.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <optional>
#include <vector>

namespace gloop {

namespace {

// nlohmann's words for a parse error, without its tag and with a place where it gives none.
std::string describe_parse_error(std::size_t position, const nlohmann::detail::exception& e) {
    std::string error = e.what();
    // "[json.exception.parse_error.101] parse error at ...": the tag says nothing to a reader.
    if (error.rfind("[json.exception.", 0) == 0) {
        if (const auto end = error.find("] "); end != std::string::npos) {
            error.erase(0, end + 2);
        }
    }
    // Some errors (a number too large) carry no place of their own.
    if (error.find(" at ") == std::string::npos) {
        error += " at byte " + std::to_string(position);
    }
    return error;
}

// The first object in the tree that holds a key twice, as "duplicate key \"k\" at /a/0".
// Iterative: the depth is bounded by the parser, but the walk should not need a deep stack.
std::optional<std::string> find_duplicate_key(JsonView root) {
    struct Step {
        JsonView value;
        std::string where;
    };
    std::vector<Step> todo{{root, ""}};
    std::vector<std::string_view> keys;
    while (!todo.empty()) {
        Step step = std::move(todo.back());
        todo.pop_back();
        if (step.value.is_object()) {
            keys.clear();
            step.value.for_each_member([&](std::string_view key, const JsonView& value) {
                keys.push_back(key);
                if (value.is_object() || value.is_array()) {
                    todo.push_back({value, step.where + "/" + std::string(key)});
                }
            });
            std::sort(keys.begin(), keys.end());
            if (const auto twice = std::adjacent_find(keys.begin(), keys.end());
                twice != keys.end()) {
                return "duplicate key \"" + std::string(*twice) + "\" in the object at " +
                       (step.where.empty() ? "/" : step.where);
            }
        } else if (step.value.is_array()) {
            step.value.for_each_element([&](std::size_t i, const JsonView& value) {
                if (value.is_object() || value.is_array()) {
                    todo.push_back({value, step.where + "/" + std::to_string(i)});
                }
            });
        }
    }
    return std::nullopt;
}

// Objects and arrays nest at most this deep.
constexpr std::size_t kMaxJsonDepth = 1024;

// What both parsers refuse before either reads a byte, in the same words: they differ on these
// (one stops at a NUL, one skips a byte-order mark, and they count nesting differently).
std::string refuse_before_parsing(std::string_view text) {
    if (text.starts_with("\xEF\xBB\xBF")) {
        return "a UTF-8 byte-order mark (EF BB BF) stands before the JSON text; save the file as "
               "UTF-8 without it";
    }
    if (const auto nul = text.find('\0'); nul != std::string_view::npos) {
        return "malformed JSON: a NUL byte at byte " + std::to_string(nul + 1) +
               " (JSON text holds none: the file is damaged, or has bytes after the document)";
    }
    if (json_nesting_depth(text) > kMaxJsonDepth) {
        return "nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
    }
    return "";
}

#if GLOOP_JSON_NLOHMANN

// Builds the tree as the text has it, a key given twice included (find_duplicate_key refuses
// it after), and refuses what simdjson refuses beyond the JSON grammar: nesting deeper than its
// limit and integers too large for 64 bits (which nlohmann would read as floats).
class TreeBuilder final : public JsonTree::json_sax_t {
public:
    explicit TreeBuilder(JsonTree& root) : root_(root) {}

    const std::string& error() const { return error_; }

    bool null() override { return put(nullptr) != nullptr; }
    bool boolean(bool b) override { return put(b) != nullptr; }
    bool number_integer(number_integer_t v) override { return put(v) != nullptr; }
    bool number_unsigned(number_unsigned_t v) override { return put(v) != nullptr; }
    bool number_float(number_float_t v, const string_t& text) override {
        if (text.find_first_of(".eE") == std::string::npos) {
            error_ = "malformed JSON: Problem while parsing a number"; // simdjson's words
            return false;
        }
        return put(v) != nullptr;
    }
    bool string(string_t& s) override { return put(std::move(s)) != nullptr; }
    bool binary(binary_t&) override { return false; } // JSON text has none
    bool start_object(std::size_t) override { return open(JsonTree::object()); }
    bool key(string_t& k) override {
        key_ = std::move(k);
        return true;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(JsonTree::array()); }
    bool end_array() override { return close(); }
    bool parse_error(std::size_t position, const std::string&,
                     const nlohmann::detail::exception& e) override {
        error_ = "malformed JSON: " + describe_parse_error(position, e);
        return false;
    }

private:
    JsonTree* put(JsonTree v) {
        if (open_.empty()) {
            root_ = std::move(v);
            return &root_;
        }
        JsonTree& parent = *open_.back();
        if (parent.is_array()) {
            auto& elements = parent.get_ref<JsonTree::array_t&>();
            elements.push_back(std::move(v));
            return &elements.back();
        }
        // Through the vector the ordered map is made of, which keeps a second equal key.
        auto& members = parent.get_ref<JsonTree::object_t&>();
        members.JsonTree::object_t::Container::emplace_back(std::move(key_), std::move(v));
        return &members.back().second;
    }
    bool open(JsonTree container) {
        if (open_.size() >= kMaxJsonDepth) {
            error_ = "nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
            return false;
        }
        // Only the innermost open container grows, so the pointers to those around it hold.
        JsonTree* made = put(std::move(container));
        open_.push_back(made);
        return true;
    }
    bool close() {
        open_.pop_back();
        return true;
    }

    JsonTree& root_;
    std::vector<JsonTree*> open_; // the containers being filled, outermost first
    std::string key_;
    std::string error_;
};

#else

// Finds where the text breaks, for the message: the fast parser only says that it does. A SAX
// pass builds nothing, so no input can make it throw or allocate much.
class ErrorLocator final : public nlohmann::json::json_sax_t {
public:
    std::string error;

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
        error = describe_parse_error(position, e);
        return false;
    }
};

#endif

} // namespace

void JsonReader::read(std::string_view text) {
    text_.assign(text);
    read_buffer();
}

#if GLOOP_JSON_NLOHMANN

void JsonReader::read_buffer() {
    root_.reset();
    error_.clear();
    const std::string_view text = text_;
    if (std::string why = refuse_before_parsing(text); !why.empty()) {
        error_ = std::move(why);
        value_ = nullptr;
        return;
    }
    value_ = nullptr;
    TreeBuilder builder(value_);
    if (!JsonTree::sax_parse(text.begin(), text.end(), &builder)) {
        error_ = builder.error();
        value_ = nullptr;
        return;
    }
    if (auto duplicate = find_duplicate_key(JsonView(value_))) {
        error_ = *duplicate;
        return;
    }
    root_ = JsonView(value_);
}

#else

void JsonReader::read_buffer() {
    root_.reset();
    error_.clear();
    const std::size_t length = text_.size();
    if (std::string why = refuse_before_parsing(text_); !why.empty()) {
        error_ = std::move(why);
        return;
    }
    // simdjson reads up to its padding past the text's end; the padding is written into the
    // buffer (and taken off again below) so that it lies within the string's own bytes.
    text_.resize(length + simdjson::SIMDJSON_PADDING);
    const std::string_view text(text_.data(), length);
    // A parser made bigger keeps its size: only a text larger than any before makes it grow.
    // simdjson counts a value inside the innermost container as one level more.
    const std::size_t capacity = std::max<std::size_t>(length, 64);
    if ((parser_.capacity() < capacity || parser_.max_depth() != kMaxJsonDepth + 1) &&
        parser_.allocate(std::max(capacity, parser_.capacity()), kMaxJsonDepth + 1) !=
            simdjson::SUCCESS) {
        text_.resize(length);
        error_ = "the JSON text is too large to read";
        return;
    }
    simdjson::dom::element root;
    const simdjson::error_code code =
        parser_.parse(simdjson::padded_string_view(text_.data(), length, text_.size())).get(root);
    text_.resize(length);
    if (code == simdjson::SUCCESS) {
        if (auto duplicate = find_duplicate_key(JsonView(root))) {
            error_ = *duplicate;
            return;
        }
        root_ = JsonView(root);
        return;
    }
    if (code == simdjson::DEPTH_ERROR) {
        error_ = "nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
        return;
    }
    error_ = "malformed JSON";
    ErrorLocator locator;
    nlohmann::json::sax_parse(text.begin(), text.end(), &locator);
    if (!locator.error.empty()) {
        error_ += ": " + locator.error;
    } else {
        error_ += std::string(": ") + simdjson::error_message(code);
    }
}

#endif

std::size_t json_nesting_depth(std::string_view text) {
    std::size_t depth = 0;
    std::size_t deepest = 0;
    bool in_string = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                in_string = false;
            }
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return deepest;
}

} // namespace gloop
