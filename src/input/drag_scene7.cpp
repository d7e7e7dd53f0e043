/*
 * Lets the base drag rules run only for an item that which() recognises by name. Its answer is
 * stored in item_ first. The base then calls show_hint or hide_hint, which choose their arrows by
 * it.
 */
#include "input/drag_scene7.hpp"

#include "platform/media/sprite.hpp"
#include "platform/world/object.hpp"
#include "shell/game_manager.hpp"

#include <string>

namespace gloop {

namespace {
constexpr std::string_view kBottleBase = "Bottle";
constexpr std::string_view kBox = "PackBox";

void set_arrow(const Component& from, std::string_view arrow, float alpha) {
    set_alpha(from.find(arrow), alpha);
}
} // namespace

// Handing back the object's own tag makes the base's tag comparison hold for every item, leaving
// the choice to which().
std::string_view DragScene7::item_tag() const {
    return object().tag();
}

DragScene7::Item DragScene7::which() const {
    const std::string bottle =
        std::string(kBottleBase) + std::to_string(GameManager::Instance(engine()).Counter);
    if (object().name() == bottle) {
        return Item::Bottle;
    }
    if (object().name() == kBox) {
        return Item::Box;
    }
    return Item::None;
}

void DragScene7::press_rules() {
    item_ = which();
    if (item_ != Item::None) {
        DragVariant::press_rules();
    }
}

void DragScene7::release_rules() {
    item_ = which();
    if (item_ != Item::None) {
        DragVariant::release_rules();
    }
}

void DragScene7::lift_cap() {
    const auto* sprite = object().get<Sprite>();
    GameObject* cap = object().child(0);
    if (!sprite || !cap) {
        log("scene object \"" + object().name() + "\" needs a sprite and a first child to lift");
        return;
    }
    // The base sets the bottle's order before it calls the hint: held at 100 the cap gets 101, and
    // back at a resting 5 it gets 6.
    if (auto* cap_sprite = cap->get<Sprite>()) {
        cap_sprite->order = sprite->order + 1;
    }
}

void DragScene7::show_hint() {
    if (item_ == Item::Bottle) {
        lift_cap();
        GameManager& session = GameManager::Instance(engine());
        // The resting order captured at start, not the held 100 that the sprite has by now.
        session.DragSortOrder = sortOrder;
        log("SortOrder =" + std::to_string(session.DragSortOrder));
        set_arrow(*this, "Arrow1", 0);
        set_arrow(*this, "Arrow2", 1);
    } else {
        // None never gets past press_rules, so this is the box.
        set_arrow(*this, "Arrow3", 1);
        set_arrow(*this, "Arrow2", 0);
    }
}

void DragScene7::hide_hint() {
    if (item_ == Item::Bottle) {
        lift_cap();
        set_arrow(*this, "Arrow1", 1);
        set_arrow(*this, "Arrow2", 0);
    } else {
        set_arrow(*this, "Arrow3", 0);
        set_arrow(*this, "Arrow2", 1);
    }
}

GLOOP_REGISTER_COMPONENT(DragScene7)

} // namespace gloop
