// A read-only view of a parsed JSON value, for reading scene files fast. The document it points
// into (a JsonDocument) must outlive it.
#pragma once

// Two parsers behind the one interface: simdjson where it is built (the desktop), nlohmann's
// (header-only) where it is not (the web build defines GLOOP_JSON_NLOHMANN). Both accept and
// refuse the same texts with the same messages.
#if GLOOP_JSON_NLOHMANN
#include <nlohmann/json.hpp>
#else
#include <simdjson.h>
#endif

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace gloop {

#if GLOOP_JSON_NLOHMANN

// Members keep the file's order, as simdjson's do.
using JsonTree = nlohmann::ordered_json;

class JsonView {
public:
    JsonView() = default;
    explicit JsonView(const JsonTree& v) : v_(&v) {}

    bool is_object() const { return v_ && v_->is_object(); }
    bool is_array() const { return v_ && v_->is_array(); }
    bool is_string() const { return v_ && v_->is_string(); }
    bool is_boolean() const { return v_ && v_->is_boolean(); }
    bool is_null() const { return v_ && v_->is_null(); }
    bool is_number_integer() const { return v_ && v_->is_number_integer(); }
    bool is_number_float() const { return v_ && v_->is_number_float(); }
    bool is_number() const { return is_number_integer() || is_number_float(); }

    // Elements of an array or members of an object; 0 for anything else.
    std::size_t size() const { return is_array() || is_object() ? v_->size() : 0; }
    // Element `i` of an array (the caller checks the size).
    JsonView at(std::size_t i) const { return JsonView((*v_)[i]); }
    // The member `key` of an object, if it has one.
    std::optional<JsonView> find(std::string_view key) const {
        if (!is_object()) {
            return std::nullopt;
        }
        for (const auto& [k, v] : v_->get_ref<const JsonTree::object_t&>()) {
            if (k == key) {
                return JsonView(v);
            }
        }
        return std::nullopt;
    }
    bool contains(std::string_view key) const { return find(key).has_value(); }

    std::string_view str() const { return v_->get_ref<const std::string&>(); }
    bool boolean() const { return v_->get<bool>(); }
    // Any number as a double.
    double number() const { return v_->get<double>(); }
    // An integer number, clamped into int64 (unsigned values beyond it come back as INT64_MAX).
    std::int64_t integer() const {
        if (v_->is_number_unsigned()) {
            const std::uint64_t u = v_->get<std::uint64_t>();
            return u > static_cast<std::uint64_t>(INT64_MAX) ? INT64_MAX
                                                             : static_cast<std::int64_t>(u);
        }
        return v_->get<std::int64_t>();
    }

    // Calls f(key, value) for each member of an object, in file order.
    template <class F> void for_each_member(F&& f) const {
        if (is_object()) {
            for (const auto& [k, v] : v_->get_ref<const JsonTree::object_t&>()) {
                f(std::string_view(k), JsonView(v));
            }
        }
    }
    // Calls f(index, value) for each element of an array.
    template <class F> void for_each_element(F&& f) const {
        if (is_array()) {
            std::size_t i = 0;
            for (const JsonTree& v : *v_) {
                f(i++, JsonView(v));
            }
        }
    }

    // The value written back as compact JSON text.
    std::string dump() const { return v_ ? v_->dump() : std::string(); }

private:
    const JsonTree* v_ = nullptr;
};

#else

class JsonView {
public:
    JsonView() = default;
    explicit JsonView(simdjson::dom::element e) : e_(e) {}

    bool is_object() const { return e_.type() == simdjson::dom::element_type::OBJECT; }
    bool is_array() const { return e_.type() == simdjson::dom::element_type::ARRAY; }
    bool is_string() const { return e_.type() == simdjson::dom::element_type::STRING; }
    bool is_boolean() const { return e_.type() == simdjson::dom::element_type::BOOL; }
    bool is_null() const { return e_.type() == simdjson::dom::element_type::NULL_VALUE; }
    bool is_number_integer() const {
        const auto t = e_.type();
        return t == simdjson::dom::element_type::INT64 || t == simdjson::dom::element_type::UINT64;
    }
    bool is_number_float() const { return e_.type() == simdjson::dom::element_type::DOUBLE; }
    bool is_number() const { return is_number_integer() || is_number_float(); }

    // Elements of an array or members of an object; 0 for anything else.
    std::size_t size() const {
        if (is_array()) {
            return simdjson::dom::array(e_).size();
        }
        if (is_object()) {
            return simdjson::dom::object(e_).size();
        }
        return 0;
    }
    // Element `i` of an array (the caller checks the size).
    JsonView at(std::size_t i) const {
        return JsonView(simdjson::dom::array(e_).at(i).value_unsafe());
    }
    // The member `key` of an object, if it has one.
    std::optional<JsonView> find(std::string_view key) const {
        if (!is_object()) {
            return std::nullopt;
        }
        simdjson::dom::element v;
        if (simdjson::dom::object(e_).at_key(key).get(v) != simdjson::SUCCESS) {
            return std::nullopt;
        }
        return JsonView(v);
    }
    bool contains(std::string_view key) const { return find(key).has_value(); }

    std::string_view str() const { return std::string_view(e_.get_string().value_unsafe()); }
    bool boolean() const { return e_.get_bool().value_unsafe(); }
    // Any number as a double.
    double number() const {
        switch (e_.type()) {
        case simdjson::dom::element_type::INT64:
            return static_cast<double>(e_.get_int64().value_unsafe());
        case simdjson::dom::element_type::UINT64:
            return static_cast<double>(e_.get_uint64().value_unsafe());
        default:
            return e_.get_double().value_unsafe();
        }
    }
    // An integer number, clamped into int64 (unsigned values beyond it come back as INT64_MAX).
    std::int64_t integer() const {
        if (e_.type() == simdjson::dom::element_type::UINT64) {
            const std::uint64_t u = e_.get_uint64().value_unsafe();
            return u > static_cast<std::uint64_t>(INT64_MAX) ? INT64_MAX
                                                             : static_cast<std::int64_t>(u);
        }
        return e_.get_int64().value_unsafe();
    }

    // Calls f(key, value) for each member of an object, in file order.
    template <class F> void for_each_member(F&& f) const {
        if (is_object()) {
            for (auto field : simdjson::dom::object(e_)) {
                f(std::string_view(field.key), JsonView(field.value));
            }
        }
    }
    // Calls f(index, value) for each element of an array.
    template <class F> void for_each_element(F&& f) const {
        if (is_array()) {
            std::size_t i = 0;
            for (auto v : simdjson::dom::array(e_)) {
                f(i++, JsonView(v));
            }
        }
    }

    // The value written back as compact JSON text.
    std::string dump() const { return simdjson::minify(e_); }

private:
    simdjson::dom::element e_;
};

#endif

// Parses JSON texts one after another into memory it keeps: its copy of the text (with the
// parser's padding past it) and the parser's working memory grow to the largest text read and
// are not given back, so a text read again, or one no larger, touches no fresh memory. The views
// of a text stay valid until the reader reads the next one or goes. Texts are accepted and
// refused exactly as by a JsonDocument.
class JsonReader {
public:
    JsonReader() = default;
    JsonReader(const JsonReader&) = delete;
    JsonReader& operator=(const JsonReader&) = delete;

    // Parses a copy of `text`; on failure root() is empty and error() says what is wrong.
    void read(std::string_view text);
    // The reader's own copy of the text: a caller may read a file straight into it (replacing
    // what it holds) and then parse it where it lies with read_buffer().
    std::string& buffer() { return text_; }
    void read_buffer();

    const std::optional<JsonView>& root() const { return root_; }
    const std::string& error() const { return error_; }

private:
    std::string text_;
#if GLOOP_JSON_NLOHMANN
    JsonTree value_;
#else
    simdjson::dom::parser parser_;
#endif
    std::optional<JsonView> root_;
    std::string error_;
};

// A parsed JSON document that owns its text and parse; views into it stay valid while it lives.
class JsonDocument {
public:
    // Parses `text`; on failure root() is empty and error() says what is wrong. An object that
    // holds a key twice is a failure too: which of the two was meant cannot be known.
    explicit JsonDocument(std::string_view text) { reader_.read(text); }

    const std::optional<JsonView>& root() const { return reader_.root(); }
    const std::string& error() const { return reader_.error(); }

private:
    JsonReader reader_;
};

// How deeply arrays and objects nest in JSON text (0 for a bare value), without parsing it: lets
// a reader refuse a file before a recursive parser or writer walks it.
std::size_t json_nesting_depth(std::string_view text);

} // namespace gloop
