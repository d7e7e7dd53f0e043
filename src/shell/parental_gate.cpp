#include "shell/parental_gate.hpp"

#include "platform/media/camera.hpp"
#include "platform/media/text.hpp"
#include "platform/world/engine.hpp"
#include "platform/world/messages.hpp"
#include "shell/child_settings.hpp"
#include "shell/parental_gate_words.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace gloop {

namespace {
// The gate stands this far in front of the camera, before everything of the scene.
constexpr float kInFront = 1.0f; // world units

// Wrong tries in a row and the lock they led to, shared by every gate of the run: closing one
// gate and opening another does not start the count again.
struct GateLock {
    int wrong = 0;
    double until = -1; // real seconds; the gate waits before this
};

// Every word of the gate is a message, drawn in the language's font and direction.
void show_message(GameObject* o, std::string_view key, MessageArgs args = {}) {
    if (auto* t = o ? o->get<Text>() : nullptr) {
        t->show(key, std::move(args));
    }
}
} // namespace

void ParentalGate::describe(TypeBuilder<ParentalGate>& t) {
    t.ref("GateQuestion", &ParentalGate::GateQuestion);
    t.ref("GateEntry", &ParentalGate::GateEntry);
    t.ref("GateKeys", &ParentalGate::GateKeys);
    t.numbered("GateKey", 1, kKeys);
    t.op<&ParentalGate::Key>("Key");
    t.op<&ParentalGate::Cancel>("Cancel");
}

bool ParentalGate::accepts(std::span<const int> code, std::span<const int> entry) {
    return entry.size() == code.size() && std::equal(code.begin(), code.end(), entry.begin());
}

bool ParentalGate::is_open() const {
    return object().active_self();
}

bool ParentalGate::locked() const {
    return engine().clock().real_time < engine().session<GateLock>().until;
}

void ParentalGate::open(ObjectRef asker, std::string_view on_pass, std::string_view for_what) {
    asker_ = asker;
    on_pass_ = std::string(on_pass);
    for_ = std::string(for_what);
    // In front of wherever the camera is now (scene 8's camera travels along the road).
    if (const Camera* camera = Camera::main(engine())) {
        const Vec3 c = camera->object().position();
        object().set_position({c.x, c.y, c.z + kInFront});
    }
    object().set_active(true);
    // The banners lie outside the camera's picture: their networks shade them and keep their
    // taps while the gate is open.
    engine().ad_provider().shade_banners(true);
    trace("opened");
    if (locked()) {
        show_locked();
        trace("locked");
    } else {
        ask(false);
    }
}

void ParentalGate::ask(bool after_wrong) {
    showing_lock_ = false;
    entry_.clear();
    for (int& d : code_) {
        d = engine().random_range(0, 10);
    }
    // The keys in a new order every time: where a digit was gives nothing away.
    for (int k = 0; k < kKeys; ++k) {
        key_digits_[static_cast<std::size_t>(k)] = k;
    }
    for (int k = kKeys - 1; k > 0; --k) {
        std::swap(key_digits_[static_cast<std::size_t>(k)],
                  key_digits_[static_cast<std::size_t>(engine().random_range(0, k + 1))]);
    }
    // The keys show the language's own digits; the instruction writes them as its words.
    for (int k = 1; k <= kKeys; ++k) {
        show_message(find("GateKey", k), "gate.key",
                     {{"n", std::int64_t{key_digits_[static_cast<std::size_t>(k - 1)]}}});
    }
    if (after_wrong) {
        show_message(get(GateQuestion), "gate.not_quite",
                     {{"instruction", gate_instruction(engine(), code_)}});
    } else {
        show_message(get(GateQuestion), "gate.tap_numbers", gate_digit_words(engine(), code_));
    }
    if (GameObject* keys = get(GateKeys)) {
        keys->set_active(true);
    }
    show_entry();
}

void ParentalGate::show_locked() {
    showing_lock_ = true;
    entry_.clear();
    // The wait in whole minutes, for a message that counts them in the language's own way.
    const auto minutes = static_cast<std::int64_t>(std::ceil(kLockSeconds / 60));
    show_message(get(GateQuestion), "gate.locked", {{"n", minutes}});
    if (GameObject* keys = get(GateKeys)) {
        keys->set_active(false);
    }
    // No entry while the gate waits: the line goes until it asks again.
    if (GameObject* entry = get(GateEntry)) {
        entry->set_active(false);
    }
}

void ParentalGate::show_entry() {
    const Catalogue& language = messages(engine()).current();
    const std::string blank = tr(engine(), "gate.blank");
    std::string shown;
    for (int k = 0; k < kDigits; ++k) {
        if (k > 0) {
            shown += "  ";
        }
        shown += k < static_cast<int>(entry_.size())
                     ? language.number(entry_[static_cast<std::size_t>(k)])
                     : blank;
    }
    if (GameObject* entry = get(GateEntry)) {
        entry->set_active(true);
    }
    show_message(get(GateEntry), "gate.entry", {{"entry", shown}});
}

void ParentalGate::update() {
    // The minute is over while the gate stands open: it asks again.
    if (showing_lock_ && !locked()) {
        ask(false);
    }
}

void ParentalGate::Key(int number) {
    if (!is_open() || showing_lock_ || number < 1 || number > kKeys) {
        return;
    }
    entry_.push_back(key_digits_[static_cast<std::size_t>(number - 1)]);
    show_entry();
    if (static_cast<int>(entry_.size()) < kDigits) {
        return;
    }
    GateLock& lock = engine().session<GateLock>();
    if (accepts(code_, entry_)) {
        lock.wrong = 0;
        trace("passed");
        const ObjectRef asker = asker_;
        const std::string on_pass = on_pass_;
        close();
        if (GameObject* target = get(asker)) {
            engine().send_message(*target, on_pass);
        }
        return;
    }
    trace("failed");
    if (++lock.wrong >= kTries) {
        lock.wrong = 0;
        lock.until = engine().clock().real_time + kLockSeconds;
        trace("locked");
        show_locked();
        return;
    }
    ask(true);
}

void ParentalGate::Cancel() {
    if (!is_open()) {
        return;
    }
    trace("closed");
    close();
}

void ParentalGate::close() {
    asker_ = {};
    on_pass_.clear();
    entry_.clear();
    showing_lock_ = false;
    object().set_active(false);
}

void ParentalGate::on_disable() {
    engine().ad_provider().shade_banners(false);
}

void ParentalGate::trace(std::string_view result) {
    engine().trace_event("gate", {{"for", for_}, {"result", std::string(result)}});
}

void ask_parent(Component& from, ObjectRef gate, std::string_view on_pass, GateRule rule) {
    if (rule == GateRule::FollowsSetting &&
        !setting_on(from.engine(), ChildSetting::ParentalGate)) {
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
    if (g->is_open()) {
        return; // already asking (a second tap on the link behind it)
    }
    g->open(from.object().ref(), on_pass, on_pass);
}

GLOOP_REGISTER_COMPONENT(ParentalGate)

} // namespace gloop
