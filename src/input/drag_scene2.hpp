// The drag of the ingredient bottles in scene 2. A bottle gets it once its lid is off. While a
// "Bottle" is held it is lifted above everything, its pulse pauses and the hint arrow at the bowl
// shows; a release that the bowl did not intercept puts it back at its stop on the conveyor.
// Objects of any other tag are dragged by the frame alone.
#pragma once

#include "input/drag.hpp"

namespace gloop {

class DragScene2 : public DragVariant {
public:
    static constexpr std::string_view kTypeName = "DragScene2";
    static void describe(TypeBuilder<DragScene2>& t) { describe_variant(t); }

protected:
    std::string_view item_tag() const override { return "Bottle"; }
    void show_hint() override;
    void hide_hint() override;
};

} // namespace gloop
