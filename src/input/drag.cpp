#include "input/drag.hpp"

#include "effects/down_arrow_effect.hpp"
#include "effects/left_arrow_effect.hpp"
#include "platform/audio_source.hpp"
#include "platform/camera.hpp"
#include "platform/engine.hpp"
#include "platform/sprite.hpp"
#include "platform/tween.hpp"

namespace gloop {

std::uint64_t DragNotification::subscribe(Listener listener) {
    const std::uint64_t token = next_token_++;
    listeners_.emplace_back(token, std::move(listener));
    return token;
}

void DragNotification::unsubscribe(std::uint64_t token) {
    std::erase_if(listeners_, [token](const auto& entry) { return entry.first == token; });
}

void DragNotification::operator()() const {
    if (listeners_.empty()) {
        return;
    }
    // A copy, so that a listener may subscribe or unsubscribe while the list is being called.
    const auto listeners = listeners_;
    for (const auto& [token, listener] : listeners) {
        listener();
    }
}

Vec3 DragFrame::pointer_world() const {
    const Camera* camera = Camera::main(engine());
    if (!camera) {
        // Without a camera there is no world point under the finger; the item stays put.
        return object().position() - offset;
    }
    return camera->screen_to_world(engine().physics().pointer_position(),
                                   engine().backend().screen_size(), screenPoint.z);
}

void DragFrame::on_pointer_down() {
    offset = object().position() - pointer_world();
    press_rules();
    ActionDownEvent();
}

void DragFrame::on_pointer_drag() {
    const Vec3 q = pointer_world() + offset;
    // Flattened to z 0 while held, whatever depth the item rests at.
    object().set_position({q.x, q.y, 0});
    ActionMoveEvent();
}

void DragFrame::on_pointer_up() {
    release_rules();
    ActionUpEvent();
}

void DragFrame::downArrow(float pX, float pY) {
    GameObject* arrow = find("Arrow");
    if (!arrow) {
        return;
    }
    Sprite* sprite = arrow->get<Sprite>();
    if (sprite) {
        sprite->color = {1, 1, 1, 0};
    }
    // The old bob belongs to the arrow, not to its effect component: stop it before moving on.
    keyed::stop(*arrow);
    arrow->remove<DownArrowEffect>();
    arrow->remove<LeftArrowEffect>();
    arrow->set_position({pX, pY, 0});
    arrow->add<DownArrowEffect>();
    if (sprite) {
        sprite->color = {1, 1, 1, 1};
    }
}

void DragVariant::start() {
    pos = object().position();
    if (const Sprite* sprite = get<Sprite>()) {
        sortOrder = sprite->order;
    }
}

void DragVariant::set_sort_order(int order) {
    if (Sprite* sprite = get<Sprite>()) {
        sprite->order = order;
    }
}

void DragVariant::press_rules() {
    if (object().tag() != item_tag()) {
        return;
    }
    // The idle wobble or pulse holds still while the child carries the item.
    keyed::pause(object());
    set_sort_order(held_order());
    show_hint();
    if (GameObject* click = find("ClickSound")) {
        if (auto* source = click->get<AudioSource>()) {
            source->play();
        }
    }
}

void DragVariant::release_rules() {
    if (object().tag() != item_tag()) {
        return;
    }
    // Reaching here means no zone took the item: back where it rested, at once.
    keyed::resume(object());
    set_sort_order(sortOrder);
    object().set_position(pos);
    hide_hint();
}

void remove_drag(GameObject& object) {
    if (DragFrame* drag = drag_of(object)) {
        object.remove(*drag);
    }
}

void set_arrow_alpha(const Component& from, std::string_view arrow, float alpha) {
    // Only the alpha: an arrow keeps the colour its scene gave it.
    if (GameObject* o = from.find(arrow)) {
        if (auto* sprite = o->get<Sprite>()) {
            sprite->color.a = alpha;
        }
    }
}

DragFrame* drag_of(const GameObject& object) {
    for (const auto& c : object.components()) {
        if (c->is_destroyed()) {
            continue;
        }
        if (auto* drag = dynamic_cast<DragFrame*>(c.get())) {
            return drag;
        }
    }
    return nullptr;
}

GLOOP_REGISTER_COMPONENT(Drag)

} // namespace gloop
