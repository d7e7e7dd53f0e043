/*
 * Keeps integer preferences in a map by key; a lookup never inserts, and an absent key gives an
 * empty optional, which the two-argument form turns into the caller's fallback.
 */
#include "platform/prefs.hpp"

namespace gloop {

Prefs::Prefs(std::filesystem::path file, Logger log) : file_(std::move(file)), log_(std::move(log)) {
    load();
}

std::optional<int> Prefs::get_int(std::string_view key) const {
    if (auto it = values_.find(key); it != values_.end()) {
        return it->second;
    }
    return std::nullopt;
}

int Prefs::get_int(std::string_view key, int fallback) const { return get_int(key).value_or(fallback); }

void Prefs::set_int(std::string_view key, int value) {
    values_[std::string(key)] = value;
    save();
}

void Prefs::load() {}
void Prefs::save() {}

std::filesystem::path default_prefs_path() { return "prefs.json"; }

} // namespace gloop
