// The drag of scene 7's items: the bottle in play ("Bottle" + GameManager::Counter) and the closed
// "PackBox". Items are told apart by name, not tag. While a bottle is held it is lifted above
// everything with its first child (its cap) one sorting step above it, its resting order is
// recorded in GameManager::DragSortOrder for the packing zone, and the hint moves from the bottle
// ("Arrow1") to the box ("Arrow2"); while the box is held the hint moves from the box ("Arrow2")
// to the bus ("Arrow3"). A release that no zone intercepted puts the item back and the hints with
// it. The hints are shown and hidden by alpha alone, so they keep the colours the scene gives them.
// Any other item is dragged by the frame alone.
#pragma once

#include "input/drag.hpp"

namespace gloop {

class DragScene7 : public DragVariant {
public:
    static constexpr std::string_view kTypeName = "DragScene7";
    static void describe(TypeBuilder<DragScene7>& t) { describe_variant(t); }

protected:
    void press_rules() override;
    void release_rules() override;
    // Scene 7 picks its items by name (press_rules and release_rules), whatever their tag.
    std::string_view item_tag() const override;
    void show_hint() override;
    void hide_hint() override;

private:
    enum class Item { None, Bottle, Box };
    // What this item is right now: the bottle test first, then the box test.
    Item which() const;
    // Keeps the first child's sprite (the cap) one sorting step above the item.
    void lift_cap();

    Item item_ = Item::None; // set at the start of each press and release
};

} // namespace gloop
