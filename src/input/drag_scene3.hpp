// The drag of the colour bottle in scene 3, "Bottle" followed by the chosen colour number. The
// scene attaches a fresh one each time the bottle arrives at its waiting place: first for machine
// 1, then for machine 2 (GameManager's BottleDrag says which). While the bottle is held the drag
// base's rule applies (lifted, click), the hint at the bottle hides and the hint at the target
// machine shows; a failed drop puts it back and swaps the hints back. The six bottles share the
// tag "Bottle", so only the chosen one's name, asked afresh at every press and release, lets the
// rule run; any other object is dragged by the frame alone.
#pragma once

#include "input/drag.hpp"

namespace gloop {

class DragScene3 : public DragVariant {
public:
    static constexpr std::string_view kTypeName = "DragScene3";
    static void describe(TypeBuilder<DragScene3>& t) { describe_variant(t); }

protected:
    std::string_view item_tag() const override { return "Bottle"; }
    void show_hint() override;
    void hide_hint() override;
    void press_rules() override;
    void release_rules() override;

private:
    bool is_chosen_bottle() const;
    // Shows or hides the hint at the machine whose turn it is (none for other BottleDrag values).
    void set_machine_arrow(float alpha) const;
};

} // namespace gloop
