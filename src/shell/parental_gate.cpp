#include "shell/parental_gate.hpp"

#include "platform/media/camera.hpp"
#include "platform/media/text.hpp"
#include "platform/physics/physics.hpp"
#include "platform/world/engine.hpp"
#include "shell/child_settings.hpp"

#include <algorithm>

namespace gloop {

namespace {
constexpr int kAnswers = 4;
// The wrong answers lie this close to the right one, so a guess is rarely right (1 in 4) and
// none of them gives itself away by being far off.
constexpr int kSpread = 4;
// The gate stands this far in front of the camera, before everything of the scene.
constexpr float kInFront = 1.0f; // world units
} // namespace

void ParentalGate::describe(TypeBuilder<ParentalGate>& t) {
    t.ref("GateHold", &ParentalGate::GateHold);
    t.ref("GateHoldFill", &ParentalGate::GateHoldFill);
    t.ref("GateQuestion", &ParentalGate::GateQuestion);
    t.ref("GateAnswers", &ParentalGate::GateAnswers);
    t.numbered("GateAnswer", 1, kAnswers);
    t.op<&ParentalGate::Answer>("Answer");
    t.op<&ParentalGate::Cancel>("Cancel");
}

bool ParentalGate::is_open() const {
    return object().active_self();
}

void ParentalGate::open(ObjectRef asker, std::string_view on_pass) {
    asker_ = asker;
    on_pass_ = std::string(on_pass);
    // In front of wherever the camera is now (scene 8's camera travels along the road).
    if (const Camera* camera = Camera::main(engine())) {
        const Vec3 c = camera->object().position();
        object().set_position({c.x, c.y, c.z + kInFront});
    }
    object().set_active(true);
    show_hold();
    log("parental gate opened for " + on_pass_);
}

void ParentalGate::show_hold() {
    asking_ = false;
    held_ = 0;
    if (GameObject* hold = get(GateHold)) {
        hold->set_active(true);
    }
    if (GameObject* answers = get(GateAnswers)) {
        answers->set_active(false);
    }
    if (GameObject* question = get(GateQuestion)) {
        if (auto* text = question->get<Text>()) {
            text->show("gate.hold", {{"n", std::int64_t{static_cast<int>(kHoldSeconds)}}});
        }
    }
    if (GameObject* fill = get(GateHoldFill)) {
        fill->set_local_scale({0, 1, 1});
    }
}

void ParentalGate::update() {
    if (asking_) {
        return;
    }
    GameObject* hold = get(GateHold);
    const bool holding = hold && engine().physics().pressed_object() == hold->id();
    // Letting go starts the count again: a grown-up holds on, a child pressing around does not.
    held_ = holding ? held_ + engine().clock().real_delta : 0;
    if (GameObject* fill = get(GateHoldFill)) {
        const float f = static_cast<float>(std::min(held_ / kHoldSeconds, 1.0));
        fill->set_local_scale({f, 1, 1});
    }
    if (held_ >= kHoldSeconds) {
        show_question();
    }
}

void ParentalGate::show_question() {
    asking_ = true;
    first_ = engine().random_range(kLowest, kHighest + 1);
    second_ = engine().random_range(kLowest, kHighest + 1);
    const int sum = first_ + second_;
    // Four different answers: the sum and three neighbours, in a random order.
    answers_[0] = sum;
    for (int k = 1; k < kAnswers;) {
        int offset = engine().random_range(1, kSpread + 1);
        if (engine().random_range(0, 2) == 0) {
            offset = -offset;
        }
        const int candidate = sum + offset;
        if (std::find(answers_.begin(), answers_.begin() + k, candidate) == answers_.begin() + k) {
            answers_[static_cast<std::size_t>(k++)] = candidate;
        }
    }
    for (int k = kAnswers - 1; k > 0; --k) {
        std::swap(answers_[static_cast<std::size_t>(k)],
                  answers_[static_cast<std::size_t>(engine().random_range(0, k + 1))]);
    }
    if (GameObject* hold = get(GateHold)) {
        hold->set_active(false);
    }
    if (GameObject* question = get(GateQuestion)) {
        if (auto* text = question->get<Text>()) {
            text->show("gate.sum", {{"a", std::int64_t{first_}}, {"b", std::int64_t{second_}}});
        }
    }
    if (GameObject* answers = get(GateAnswers)) {
        answers->set_active(true);
    }
    for (int k = 1; k <= kAnswers; ++k) {
        if (GameObject* button = find("GateAnswer", k)) {
            if (auto* text = button->get<Text>()) {
                text->show("gate.answer",
                           {{"n", std::int64_t{answers_[static_cast<std::size_t>(k - 1)]}}});
            }
        }
    }
}

void ParentalGate::Answer(int number) {
    if (!asking_ || number < 1 || number > kAnswers) {
        return;
    }
    const bool right = answers_[static_cast<std::size_t>(number - 1)] == first_ + second_;
    const ObjectRef asker = asker_;
    const std::string on_pass = on_pass_;
    close();
    if (!right) {
        log("parental gate: wrong answer");
        return;
    }
    if (GameObject* target = get(asker)) {
        engine().send_message(*target, on_pass);
    }
}

void ParentalGate::Cancel() {
    close();
}

void ParentalGate::close() {
    asking_ = false;
    held_ = 0;
    asker_ = {};
    on_pass_.clear();
    object().set_active(false);
}

void ask_parent(Component& from, ObjectRef gate, std::string_view on_pass) {
    if (!setting_on(from.engine(), ChildSetting::ParentalGate)) {
        from.engine().send_message(from.object(), on_pass);
        return;
    }
    GameObject* o = from.get(gate);
    auto* g = o ? o->get<ParentalGate>() : nullptr;
    if (!g) {
        from.log("no parental gate in scene \"" + from.engine().scene_name() +
                 "\": " + std::string(on_pass) + " stays closed");
        return;
    }
    g->open(from.object().ref(), on_pass);
}

GLOOP_REGISTER_COMPONENT(ParentalGate)

} // namespace gloop
