// The drag family: every item the player moves with a finger carries one of these components.
//
// DragFrame holds what all of them share: at press the item remembers where on it the finger
// landed, while the pointer stays down the item follows the finger in the z = 0 plane, and at
// release the variant's own rules run. A drag never decides that a drop succeeded: a trigger zone
// takes the item over while it is held (and removes the drag component), so a release that reaches
// the component is always a failed drop.
//
// DragVariant adds the resting place and sorting order that the scene variants put the item back
// to; Drag is the frame alone, for items that simply stay where they are let go.
//
// Tap to place, the one-finger way to do every drag (on unless a parent switches it off): a tap on
// an item (down and up without moving it) chooses it, and it grows a little to say so; the next
// tap anywhere but on a control or another item sends it gliding there as if it were dragged: the
// press rules run, it moves in the z = 0 plane, so a zone it crosses takes it exactly as it would
// take a dragged item, and where none does the release rules put it back. A tap on the item again,
// on another item or on a control lets the choice go.
#pragma once

#include "platform/core/math.hpp"
#include "platform/world/component.hpp"

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace gloop {

// A list of parameterless listeners, called in the order they subscribed.
class DragNotification {
public:
    using Listener = std::function<void()>;

    // Returns the token that unsubscribes this listener.
    std::uint64_t subscribe(Listener listener);
    void unsubscribe(std::uint64_t token);
    bool empty() const { return listeners_.empty(); }
    // Calls the listeners that were subscribed when the call began.
    void operator()() const;

private:
    std::vector<std::pair<std::uint64_t, Listener>> listeners_;
    std::uint64_t next_token_ = 1;
};

class DragFrame : public Component {
public:
    // Every variant is found by drag_of through its type's family tag.
    using Family = DragFrame;

    // Screen point whose z is the depth (world units in front of the camera) at which pointer
    // positions become world points. Nothing assigns it, so the depth stays 0.
    Vec3 screenPoint{};
    // Item world position minus the pointer's world point, taken at press (world units).
    Vec3 offset{};

    DragNotification ActionDownEvent; // at the end of press
    DragNotification ActionMoveEvent; // at the end of each drag step
    DragNotification ActionUpEvent;   // at the end of release

    void on_pointer_down() final;
    void on_pointer_drag() final;
    void on_pointer_up() final;
    // Tap to place: waits for the second tap while chosen, moves the item while it glides.
    void update() final;

    // A press that moves the item less than this far (world units) before it is let go is a tap.
    static constexpr float kTapSlop = 0.25f;
    // How much a chosen item grows, and how fast a placed item glides (world units per second of
    // game time, about a child's drag).
    static constexpr float kChosenScale = 1.15f;
    static constexpr float kGlideSpeed = 9.0f;

    enum class Placing { None, Chosen, Gliding };
    Placing placing() const { return placing_; }

    // Places the shared hint arrow "Arrow" at world point (pX, pY) and starts it bobbing there.
    void downArrow(float pX, float pY);

protected:
    // The variant's own rules at press and at release; the plain frame has none.
    virtual void press_rules() {}
    virtual void release_rules() {}

    // The frame's fields, for the scene-file tables of the registered types.
    template <class T> static void describe_frame(TypeBuilder<T>& t) {
        t.field("screenPoint", static_cast<Vec3 T::*>(&DragFrame::screenPoint));
        t.field("offset", static_cast<Vec3 T::*>(&DragFrame::offset));
    }

private:
    // W(P): the world point under the pointer, through the main camera at screenPoint's depth.
    Vec3 pointer_world() const;
    void choose();
    void let_go_of_choice();
    void glide_to(Vec3 target);

    Placing placing_ = Placing::None;
    bool was_chosen_ = false; // the press now held began on a chosen item
    Vec3 press_world_{};      // where the pointer went down, world units
    bool moved_ = false;      // the pointer has left kTapSlop since the press
    Vec3 rest_scale_{1, 1, 1};
    Vec3 glide_target_{};
};

// The scene variants: they remember where the item rests and put it back at a failed drop.
// One rule for all of them: only an item with the variant's tag is handled; while it is held its
// idle motion pauses, it is drawn above everything and the variant's hint shows the way, with a
// click; a release that reached the component (no zone took the item) puts it back where it
// rested, in its resting order, and hides the hint. A variant names its tag and its hint.
class DragVariant : public DragFrame {
public:
    // The item's world position when the component starts (world units).
    Vec3 pos{};
    // The sorting order of the item's sprite when the component starts.
    int sortOrder = 0;

    // Captures pos and sortOrder, so a component attached at run time rests where the item stands
    // at that moment, not where the scene put it at load.
    void start() override;

protected:
    template <class T> static void describe_variant(TypeBuilder<T>& t) {
        describe_frame(t);
        t.field("pos", static_cast<Vec3 T::*>(&DragVariant::pos));
        t.field("sortOrder", static_cast<int T::*>(&DragVariant::sortOrder), kSortingOrderRange);
    }

    // Sets the sorting order of the item's sprite (no sprite: nothing).
    void set_sort_order(int order);

    // The tag an item must carry to be handled; other items are dragged by the frame alone.
    virtual std::string_view item_tag() const = 0;
    // Sorting order while held: above everything else in the scene.
    virtual int held_order() const { return 100; }
    // The way to the drop target, shown while the item is held.
    virtual void show_hint() = 0;
    virtual void hide_hint() = 0;

    void press_rules() override;
    void release_rules() override;
};

// The frame alone: the item follows the finger and stays where it is released.
class Drag : public DragFrame {
public:
    static constexpr std::string_view kTypeName = "Drag";
    static void describe(TypeBuilder<Drag>& t) { describe_frame(t); }
};

// The drag component of an object, whichever member of the family it is; null when it has none.
DragFrame* drag_of(const GameObject& object);
// Takes the drag component off an object, whichever member of the family it is (a zone does this
// when it takes the item over).
void remove_drag(GameObject& object);
// Shows or hides the hint arrow sprite of that name (alpha 1 or 0, its colour kept).
void set_arrow_alpha(const Component& from, std::string_view arrow, float alpha);

} // namespace gloop
