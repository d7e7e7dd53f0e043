/*
 * Names the collider's fields for the type builder and sizes the box from the sprite on the same
 * object.
 */
#include "platform/box_collider.hpp"

#include "platform/object.hpp"
#include "platform/sprite.hpp"

namespace gloop {

void BoxCollider::describe(TypeBuilder<BoxCollider>& t) {
    t.field("center", &BoxCollider::center);
    t.field("size", &BoxCollider::size);
    t.field("isTrigger", &BoxCollider::is_trigger);
}

// A sprite without positive width and height changes nothing. Size 2 by 4 with pivot (0.5, 0)
// gives centre (0, 2).
void BoxCollider::fit_to_sprite() {
    if (const Sprite* s = get<Sprite>()) {
        const Vec2 sz = s->size();
        if (sz.x > 0 && sz.y > 0) {
            size.x = sz.x;
            size.y = sz.y;
            // The picture is drawn about its pivot; the box follows it.
            center.x = (0.5f - s->pivot.x) * sz.x;
            center.y = (0.5f - s->pivot.y) * sz.y;
        }
    }
}

GLOOP_REGISTER_COMPONENT(BoxCollider)

} // namespace gloop
