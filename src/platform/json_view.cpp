#include "platform/json_view.hpp"

#include <nlohmann/json.hpp>

namespace gloop {

JsonDocument::JsonDocument(std::string_view text) : text_(text) {
    simdjson::dom::element root;
    if (parser_.parse(text_).get(root) == simdjson::SUCCESS) {
        root_ = JsonView(root);
        return;
    }
    // The fast parser only says that the text is broken; ask the slow one where.
    error_ = "malformed JSON";
    try {
        const nlohmann::json again = nlohmann::json::parse(text);
        (void)again;
    } catch (const nlohmann::json::parse_error& e) {
        error_ += std::string(": ") + e.what();
    }
}

} // namespace gloop
