#include "input/drag.hpp"

#include "effects/down_arrow_effect.hpp"
#include "effects/left_arrow_effect.hpp"
#include "input/touch_button.hpp"
#include "platform/media/audio_source.hpp"
#include "platform/media/camera.hpp"
#include "platform/media/sprite.hpp"
#include "platform/tween/tween.hpp"
#include "platform/world/engine.hpp"
#include "shell/child_settings.hpp"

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
    was_chosen_ = placing_ == Placing::Chosen;
    if (placing_ != Placing::None) {
        let_go_of_choice();
    }
    press_world_ = pointer_world();
    moved_ = false;
    offset = object().position() - press_world_;
    press_rules();
    ActionDownEvent();
}

void DragFrame::on_pointer_drag() {
    const Vec3 w = pointer_world();
    if (distance(Vec3{w.x, w.y, 0}, Vec3{press_world_.x, press_world_.y, 0}) > kTapSlop) {
        moved_ = true;
    }
    const Vec3 q = w + offset;
    // Flattened to z 0 while held, whatever depth the item rests at.
    object().set_position({q.x, q.y, 0});
    ActionMoveEvent();
}

void DragFrame::on_pointer_up() {
    release_rules();
    ActionUpEvent();
    // A second tap on a chosen item lets it go; a first one chooses it.
    if (!moved_ && !was_chosen_ && setting_on(engine(), ChildSetting::TapToPlace)) {
        choose();
    }
    was_chosen_ = false;
}

void DragFrame::choose() {
    placing_ = Placing::Chosen;
    rest_scale_ = object().local_scale();
    object().set_local_scale(rest_scale_ * kChosenScale);
}

void DragFrame::let_go_of_choice() {
    // An idle pulse may have rescaled the item meanwhile; then the pulse owns the scale.
    if (placing_ == Placing::Chosen && object().local_scale() == rest_scale_ * kChosenScale) {
        object().set_local_scale(rest_scale_);
    }
    placing_ = Placing::None;
}

void DragFrame::glide_to(Vec3 target) {
    let_go_of_choice();
    glide_target_ = {target.x, target.y, 0};
    placing_ = Placing::Gliding;
    // From here on as if a finger had pressed the item and carried it.
    offset = {};
    press_rules();
    ActionDownEvent();
}

void DragFrame::update() {
    if (placing_ == Placing::Chosen && press_began(engine().pointer())) {
        GameObject* pressed = engine().get(engine().physics().pressed_object());
        if (pressed == &object()) {
            return; // on_pointer_down has dealt with it
        }
        const bool elsewhere = !pressed || (!drag_of(*pressed) && !pressed->get<TouchButton>());
        if (elsewhere) {
            glide_to(pointer_world());
        } else {
            let_go_of_choice();
        }
        return;
    }
    if (placing_ != Placing::Gliding) {
        return;
    }
    const Vec3 p = object().position();
    const Vec3 from{p.x, p.y, 0};
    const float left = distance(from, glide_target_);
    const float step = kGlideSpeed * static_cast<float>(engine().clock().delta);
    if (left > step) {
        object().set_position(from + (glide_target_ - from) * (step / left));
        ActionMoveEvent();
        return;
    }
    object().set_position(glide_target_);
    ActionMoveEvent();
    // Arrived and no zone took it (a zone would have removed this component): a failed drop.
    placing_ = Placing::None;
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
        if (c->type().family == family_tag<DragFrame>() && !c->is_destroyed()) {
            return static_cast<DragFrame*>(c.get());
        }
    }
    return nullptr;
}

GLOOP_REGISTER_COMPONENT(Drag)

} // namespace gloop
