/*
 * Translates between ease curves and their names by scanning one shared table in both directions,
 * so a name written by one lookup is read back by the other.
 */
#include "platform/core/ease.hpp"

#include <array>
#include <utility>

namespace gloop {

namespace {

// Order does not matter to the lookups, but a curve added to the enum needs its pair here and a
// larger count.
constexpr std::array<std::pair<Ease, std::string_view>, 31> kNames{{
    {Ease::Linear, "Linear"},
    {Ease::InQuad, "InQuad"},
    {Ease::OutQuad, "OutQuad"},
    {Ease::InOutQuad, "InOutQuad"},
    {Ease::InCubic, "InCubic"},
    {Ease::OutCubic, "OutCubic"},
    {Ease::InOutCubic, "InOutCubic"},
    {Ease::InQuart, "InQuart"},
    {Ease::OutQuart, "OutQuart"},
    {Ease::InOutQuart, "InOutQuart"},
    {Ease::InQuint, "InQuint"},
    {Ease::OutQuint, "OutQuint"},
    {Ease::InOutQuint, "InOutQuint"},
    {Ease::InSine, "InSine"},
    {Ease::OutSine, "OutSine"},
    {Ease::InOutSine, "InOutSine"},
    {Ease::InExpo, "InExpo"},
    {Ease::OutExpo, "OutExpo"},
    {Ease::InOutExpo, "InOutExpo"},
    {Ease::InCirc, "InCirc"},
    {Ease::OutCirc, "OutCirc"},
    {Ease::InOutCirc, "InOutCirc"},
    {Ease::InElastic, "InElastic"},
    {Ease::OutElastic, "OutElastic"},
    {Ease::InOutElastic, "InOutElastic"},
    {Ease::InBack, "InBack"},
    {Ease::OutBack, "OutBack"},
    {Ease::InOutBack, "InOutBack"},
    {Ease::InBounce, "InBounce"},
    {Ease::OutBounce, "OutBounce"},
    {Ease::InOutBounce, "InOutBounce"},
}};

} // namespace

// The view points at a string literal, so it stays valid. A value outside the table reads as
// "Linear".
std::string_view ease_name(Ease e) {
    for (const auto& [ease, name] : kNames) {
        if (ease == e) {
            return name;
        }
    }
    return "Linear";
}

// The match is exact, case included: "OutQuad" is found, "outquad" gives nullopt.
std::optional<Ease> ease_from_name(std::string_view name) {
    for (const auto& [ease, n] : kNames) {
        if (n == name) {
            return ease;
        }
    }
    return std::nullopt;
}

} // namespace gloop
