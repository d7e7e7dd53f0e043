// The drag family as code finds it: every registered type that is a drag frame is tagged as one
// (and nothing else is), and drag_of finds the live drag component among an object's others.
#include "input/drag.hpp"
#include "platform/backend/headless/headless_backend.hpp"
#include "platform/physics/box_collider.hpp"
#include "platform/world/engine.hpp"

#include <gtest/gtest.h>

namespace gloop {
namespace {

TEST(DragFamily, TheTagMarksExactlyTheRegisteredDragFrames) {
    int drags = 0;
    for (const auto& type : TypeRegistry::global().types()) {
        const std::unique_ptr<Component> made = type->create();
        const bool is_drag = dynamic_cast<DragFrame*>(made.get()) != nullptr;
        drags += is_drag ? 1 : 0;
        EXPECT_EQ(type->family == family_tag<DragFrame>(), is_drag) << type->name;
    }
    EXPECT_GE(drags, 2) << "the game registers several members of the drag family";
}

TEST(DragFamily, DragOfFindsEachMemberAmongOtherComponentsAndForgetsARemovedOne) {
    HeadlessBackend backend;
    Engine engine({.backend = &backend, .assets = GLOOP_BUILD_ASSETS, .log_to_stderr = false});
    for (const auto& type : TypeRegistry::global().types()) {
        if (type->family != family_tag<DragFrame>()) {
            continue;
        }
        GameObject& o = engine.create_object("item");
        o.add<BoxCollider>();
        EXPECT_EQ(drag_of(o), nullptr) << type->name;
        Component& drag = o.add(*type);
        EXPECT_EQ(drag_of(o), &drag) << type->name;
        o.remove(drag);
        EXPECT_EQ(drag_of(o), nullptr) << type->name << " removed this frame";
    }
}

} // namespace
} // namespace gloop
