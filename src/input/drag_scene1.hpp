// The drag of the items the player picks onto the belt in scene 1. While a "PickItems" item is
// held it is lifted above everything, its idle motion pauses and the hint arrow points at the
// belt; a release that the belt did not intercept puts it back where it rested. Items of any other
// tag are dragged by the frame alone.
#pragma once

#include "input/drag.hpp"

namespace gloop {

class DragScene1 : public DragVariant {
public:
    static constexpr std::string_view kTypeName = "DragScene1";
    static void describe(TypeBuilder<DragScene1>& t) { describe_variant(t); }

protected:
    std::string_view item_tag() const override { return "PickItems"; }
    void show_hint() override;
    void hide_hint() override;
};

} // namespace gloop
