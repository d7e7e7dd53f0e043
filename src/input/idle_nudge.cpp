#include "input/idle_nudge.hpp"

#include "input/drag.hpp"
#include "input/touch_button.hpp"
#include "platform/media/audio_source.hpp"
#include "platform/media/sprite.hpp"
#include "platform/physics/box_collider.hpp"
#include "platform/tween/tween.hpp"
#include "platform/world/engine.hpp"
#include "shell/child_settings.hpp"
#include "shell/parental_gate.hpp"
#include "shell/parents_corner.hpp"
#include "shell/pause_panel.hpp"

#include <algorithm>

namespace gloop {

namespace {
const SoundRef kNudgeSound{"pop"};
constexpr std::string_view kWayOn = "NextButton";
constexpr std::string_view kNeverNudged = "RateUsButton";

bool sends(const TouchButton& button, std::string_view message) {
    return button.TouchUp == message || button.TouchDown == message;
}

bool shown(const GameObject& o) {
    const Sprite* sprite = o.get<Sprite>();
    return o.active_in_hierarchy() && (!sprite || sprite->color.a > 0);
}

bool hittable(const GameObject& o) {
    const BoxCollider* box = o.get<BoxCollider>();
    return box && box->enabled() && shown(o);
}

// A grown-up's panel is open in front of the scene.
bool covered(const Engine& engine) {
    const auto* gate = engine.find_component<ParentalGate>();
    const auto* corner = engine.find_component<ParentsCorner>();
    const auto* pause = engine.find_component<PausePanel>();
    return (gate && gate->is_active_and_enabled()) || (corner && corner->is_active_and_enabled()) ||
           (pause && pause->is_open());
}
} // namespace

void IdleNudge::describe(TypeBuilder<IdleNudge>&) {}

void IdleNudge::update() {
    if (touching(engine().pointer()) || covered(engine()) ||
        !setting_on(engine(), ChildSetting::IdleNudge)) {
        idle_ = 0;
        // Only the child's own touch starts the nudges afresh; a panel just holds them.
        if (touching(engine().pointer())) {
            nudges_ = 0;
        }
        return;
    }
    idle_ += engine().clock().delta;
    if (idle_ >= gap()) {
        idle_ = 0;
        nudge();
    }
}

double IdleNudge::gap() const {
    double gap = kIdleSeconds;
    for (int n = kSteadyNudges; n <= nudges_ && gap < kLongestGap; ++n) {
        gap *= 2;
    }
    return std::min(gap, kLongestGap);
}

std::vector<GameObject*> IdleNudge::nudge_targets() const {
    // The way out of a scene (Next, which scene 1 offers from the start) is the last thing to
    // point a child to; a link out is never pointed to.
    std::vector<GameObject*> controls;
    std::vector<GameObject*> ways_on;
    for (Component* c : engine().components_of(type_of<TouchButton>())) {
        const auto* button = static_cast<const TouchButton*>(c);
        if (!c->is_active_and_enabled() || !hittable(c->object()) || sends(*button, kNeverNudged)) {
            continue;
        }
        (sends(*button, kWayOn) ? ways_on : controls).push_back(&c->object());
    }
    if (!controls.empty()) {
        return controls;
    }
    // No control is live: the step waits for an item to be carried.
    std::vector<GameObject*> item;
    engine().for_each_object([&](GameObject& o) {
        // A chosen item (tap to place) already shows itself by its size.
        const DragFrame* drag = drag_of(o);
        if (item.empty() && drag && drag->is_active_and_enabled() &&
            drag->placing() == DragFrame::Placing::None && hittable(o)) {
            item.push_back(&o);
        }
    });
    return item.empty() ? ways_on : item;
}

void IdleNudge::nudge() {
    const std::vector<GameObject*> targets = nudge_targets();
    if (targets.empty()) {
        return; // the scene is busy with its own motion; nothing waits for the child
    }
    for (GameObject* o : targets) {
        bounce(*o);
    }
    ++nudges_;
    if (nudges_ <= kSteadyNudges) {
        AudioSource* source = get<AudioSource>();
        if (!source) {
            source = object().add<AudioSource>();
        }
        source->play_one_shot(kNudgeSound, kSoundVolume);
    }
    engine().trace_event("nudge", {{"objects", static_cast<int>(targets.size())}});
}

void IdleNudge::bounce(GameObject& object) {
    // An object already pulsing shows itself; a bounce would fight its pulse.
    if (keyed::scaling(object)) {
        return;
    }
    const Vec3 rest = object.local_scale();
    const ObjectRef ref = object.ref();
    tween::scale(object, rest * kBounceScale, kBounceUp).on_complete(*this, [this, ref, rest] {
        if (GameObject* o = get(ref)) {
            tween::scale(*o, rest, kBounceDown);
        }
    });
}

GLOOP_REGISTER_COMPONENT(IdleNudge)

} // namespace gloop
