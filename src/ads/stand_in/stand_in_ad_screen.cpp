#include "ads/stand_in/stand_in_ads.hpp"

#include "platform/core/timing.hpp"
#include "platform/physics/box_collider.hpp"
#include "platform/physics/physics.hpp"
#include "platform/world/engine.hpp"

#include <algorithm>
#include <cmath>

// The stand-in networks on the screen: where banners sit, the full-screen card and its close
// button, what the pointer may reach meanwhile, and the drawing of it all.
namespace gloop {

namespace {

// The right and top edges are left out, so a point on the border of two adjoining rectangles
// belongs to one of them.
bool inside(const ScreenRect& r, Vec2 p) {
    return p.x >= r.x && p.x < r.x + r.w && p.y >= r.y && p.y < r.y + r.h;
}

bool top_anchor(AdPosition p) {
    return p == AdPosition::Top || p == AdPosition::TopLeft || p == AdPosition::TopRight;
}
bool bottom_anchor(AdPosition p) {
    return p == AdPosition::Bottom || p == AdPosition::BottomLeft || p == AdPosition::BottomRight;
}

// Corners run anticlockwise from the bottom left, with v 1 at the bottom: v runs down the screen
// while y runs up.
DrawItem picture_item(std::string picture, const ScreenRect& r, Color color = {1, 1, 1, 1}) {
    DrawItem d;
    d.kind = DrawKind::Picture;
    d.source = std::move(picture);
    d.corners = {Vec2{r.x, r.y}, Vec2{r.x + r.w, r.y}, Vec2{r.x + r.w, r.y + r.h},
                 Vec2{r.x, r.y + r.h}};
    d.uv = {Vec2{0, 1}, Vec2{1, 1}, Vec2{1, 0}, Vec2{0, 0}};
    d.color = color;
    return d;
}

DrawItem text_item(std::string text, Vec2 centre, float pixels, Color color,
                   const TextMeasure& measure) {
    DrawItem d;
    d.kind = DrawKind::Text;
    d.source = std::move(text);
    d.font_pixels = std::max(1, static_cast<int>(std::lround(pixels)));
    d.color = color;
    // The text and font_pixels must be set first, since measure gets nothing but the item.
    const Vec2 size = measure(d);
    d.corners = {Vec2{centre.x - size.x * 0.5f, centre.y - size.y * 0.5f},
                 Vec2{centre.x + size.x * 0.5f, centre.y - size.y * 0.5f},
                 Vec2{centre.x + size.x * 0.5f, centre.y + size.y * 0.5f},
                 Vec2{centre.x - size.x * 0.5f, centre.y + size.y * 0.5f}};
    d.uv = {Vec2{0, 1}, Vec2{1, 1}, Vec2{1, 0}, Vec2{0, 0}};
    return d;
}

// A banner's height on a screen: a phone banner's 50 of a landscape phone's 400 points.
float banner_height(Vec2 screen) {
    return std::round(screen.y * 0.08f);
}

} // namespace

std::optional<ScreenRect> StandInAds::close_button(Vec2 screen) const {
    if (!card_ ||
        engine_.clock().real_time < card_->opened_at + settings_.countdown - kTimeTolerance) {
        return std::nullopt;
    }
    const float s = std::round(std::min(screen.x, screen.y) * 0.11f);
    const float margin = std::round(s * 0.3f);
    return ScreenRect{screen.x - margin - s, screen.y - margin - s, s, s};
}

// The order matters: the presses are copied first, then the card or the banners take theirs out of
// the pointer, and the taps are reported last.
void StandInAds::take_input(PointerState& pointer, Vec2 screen) {
    std::vector<Vec2> presses;
    if (pointer.mouse_went_down) {
        presses.push_back(pointer.mouse_position);
    }
    for (const Touch& t : pointer.touches) {
        if (t.phase == TouchPhase::Began) {
            presses.push_back(t.position);
        }
    }
    if (card_) {
        if (const auto close = close_button(screen)) {
            if (std::any_of(presses.begin(), presses.end(),
                            [&](Vec2 p) { return inside(*close, p); })) {
                // The pointer is still wiped below in this call, so the press that closes the card
                // doesn't reach the game.
                close_card();
            }
        }
        // Under the card the game sees no pointer at all.
        const bool multi = pointer.multi_touch;
        pointer = PointerState{};
        pointer.multi_touch = multi;
        return;
    }
    // A press on a banner belongs to the banner, never to the game beneath; the network hears
    // of it only as a tap the game may let through (not at all while a gate shades the banners).
    auto banner_at = [&](Vec2 p) {
        for (const auto& [id, ad] : ads_) {
            if (ad.spec.format == AdFormat::Banner && ad.state == State::Loaded &&
                inside(banner_rect(ad.spec, screen), p)) {
                return AdId{id};
            }
        }
        return AdId{};
    };
    // Gathered first and reported after the pointer is cleaned, so a shade can silence the reports
    // while the banners still swallow their presses.
    std::vector<AdId> tapped_banners;
    if (pointer.mouse_went_down) {
        if (const AdId b = banner_at(pointer.mouse_position); !b.is_null()) {
            pointer.mouse_went_down = false;
            pointer.mouse_held = false;
            tapped_banners.push_back(b);
        }
    }
    // Only a touch that begins on a banner is removed; a finger that started in the game and
    // slides over a banner stays the game's.
    std::erase_if(pointer.touches, [&](const Touch& t) {
        if (t.phase != TouchPhase::Began) {
            return false;
        }
        const AdId b = banner_at(t.position);
        if (!b.is_null()) {
            tapped_banners.push_back(b);
        }
        return !b.is_null();
    });
    if (shaded_) {
        return;
    }
    for (const AdId b : tapped_banners) {
        tapped(b);
    }
    // Taps on a native ad's shown icon are the network's to know about, through the game.
    Camera* camera = Camera::main(engine_);
    if (!camera) {
        return;
    }
    // Unlike banner presses, these stay in the pointer, so the game sees them as well.
    std::vector<AdId> tapped_icons;
    for (auto& [id, ad] : ads_) {
        // An ad whose view is unset, gone, inactive or without a BoxCollider can't be tapped.
        GameObject* view = engine_.get(ad.icon_view);
        BoxCollider* box = view && view->active_in_hierarchy() ? view->get<BoxCollider>() : nullptr;
        if (!box) {
            continue;
        }
        for (Vec2 p : presses) {
            if (engine_.physics().raycast(*box, engine_.physics().screen_ray(*camera, p))) {
                tapped_icons.push_back(AdId{id});
            }
        }
    }
    for (const AdId a : tapped_icons) {
        tapped(a);
    }
}

// --- Layout and drawing
// ----------------------------------------------------------------------------

ScreenRect StandInAds::banner_rect(const AdSpec& spec, Vec2 screen) const {
    const float h = banner_height(screen);
    // On a 1920 by 1080 screen h is 86 and a normal banner 550 wide (6.4 times that, rounded), so
    // a centred one starts at x 685 and a top one at y 994. On a narrow screen the width stops at
    // the screen's.
    const float w = spec.full_width ? screen.x : std::min(screen.x, std::round(h * 6.4f));
    const float left = 0, centre = std::round((screen.x - w) * 0.5f), right = screen.x - w;
    const float top = screen.y - h, bottom = 0, middle = std::round((screen.y - h) * 0.5f);
    switch (spec.position) {
    case AdPosition::Top:
        return {centre, top, w, h};
    case AdPosition::Bottom:
        return {centre, bottom, w, h};
    case AdPosition::TopLeft:
        return {left, top, w, h};
    case AdPosition::TopRight:
        return {right, top, w, h};
    case AdPosition::BottomLeft:
        return {left, bottom, w, h};
    case AdPosition::BottomRight:
        return {right, bottom, w, h};
    case AdPosition::Center:
        break;
    }
    return {centre, middle, w, h};
}

ScreenBands StandInAds::bands(Vec2 screen) const {
    // Asked for by every screen-to-world conversion: no allocation here.
    ScreenBands b;
    for (const auto& [id, ad] : ads_) {
        if (ad.spec.format != AdFormat::Banner || ad.state != State::Loaded) {
            continue;
        }
        const AdSpec& s = ad.spec;
        const float h = banner_height(screen);
        if (top_anchor(s.position)) {
            // Banners at one edge overlap rather than stack, so the band takes the tallest, not
            // the sum.
            b.top = std::max(b.top, h);
        } else if (bottom_anchor(s.position)) {
            b.bottom = std::max(b.bottom, h);
        } else if (!centre_banner_logged_) {
            // Remembered, so that the message comes once although bands is asked again and again.
            centre_banner_logged_ = true;
            const_cast<Engine&>(engine_).log(
                "ads: a centred banner covers the middle of the scene; anchor banners at the top "
                "or the bottom");
        }
    }
    // Never more than a third of the screen, whatever the banners ask.
    b.top = std::min(b.top, screen.y / 3);
    b.bottom = std::min(b.bottom, screen.y / 3);
    return b;
}

// The list runs from back to front: the banners, then the card, which fills the screen, then its
// texts and button.
void StandInAds::draw(Vec2 screen, const TextMeasure& measure, std::vector<DrawItem>& out) const {
    for (const AdSpec& b : banners_shown()) {
        const ScreenRect r = banner_rect(b, screen);
        out.push_back(picture_item("ads/banner", r));
        out.push_back(text_item("Ad", {r.x + r.h * 0.48f, r.y + r.h * 0.5f}, r.h * 0.3f,
                                {1, 1, 1, 1}, measure));
        out.push_back(text_item("Stand-in banner", {r.x + r.w * 0.5f, r.y + r.h * 0.5f},
                                r.h * 0.36f, {0.25f, 0.16f, 0.42f, 1}, measure));
        if (shaded_) {
            // The gate's shade, over the band too.
            out.push_back(picture_item("gate/shade", r));
        }
    }
    if (!card_) {
        return;
    }
    out.push_back(picture_item("ads/card", {0, 0, screen.x, screen.y}));
    const float u = std::min(screen.x, screen.y);
    const std::string title = card_->network == "video" ? "Stand-in video ad" : "Stand-in ad";
    out.push_back(text_item(title, {screen.x * 0.5f, screen.y * 0.56f}, u * 0.09f,
                            {0.25f, 0.16f, 0.42f, 1}, measure));
    out.push_back(text_item("Advertisement", {screen.x * 0.5f, screen.y * 0.42f}, u * 0.05f,
                            {0.42f, 0.35f, 0.58f, 1}, measure));
    // Once the button exists it replaces the countdown, so the two never share the corner.
    if (const auto close = close_button(screen)) {
        out.push_back(picture_item("ads/close", *close));
        return;
    }
    // The countdown stands where the close button will be.
    const float s = std::round(u * 0.11f);
    const float margin = std::round(s * 0.3f);
    const double left = card_->opened_at + settings_.countdown - engine_.clock().real_time;
    // Rounds up, so a countdown of 3 shows 3 at first, 2 with 1.5 s left and 1 with 0.1 s left.
    // The tolerance keeps a hair above 2 from showing as 3, and 0 is never shown.
    const int seconds = std::max(1, static_cast<int>(std::ceil(left - kTimeTolerance)));
    out.push_back(
        picture_item("ads/countdown", {screen.x - margin - s, screen.y - margin - s, s, s}));
    out.push_back(text_item(std::to_string(seconds),
                            {screen.x - margin - s * 0.5f, screen.y - margin - s * 0.5f}, s * 0.5f,
                            {1, 1, 1, 1}, measure));
}

} // namespace gloop
