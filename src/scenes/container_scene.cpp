/*
 * Helpers for a controller with six numbered compartments check its arrays, look up entries and
 * run its taps. deliver stores a tap's number and fires one shared signal. That resumes the
 * waiting tap_with_hint routines inside the call, and each compares the number with its own.
 */
#include "scenes/container_scene.hpp"

#include "platform/world/engine.hpp"
#include "platform/world/scene_file.hpp"

#include <variant>

namespace gloop {

namespace {
constexpr Color kShown{1, 1, 1, 1};
constexpr Color kHidden{1, 1, 1, 0};
} // namespace

SceneCheck six_entries_each(std::vector<std::string> fields) {
    return [fields = std::move(fields)](const SceneDesc&, int, const ComponentDesc& c) {
        std::vector<SceneProblem> problems;
        for (const std::string& f : fields) {
            const FieldValue* v = field_value(c, f);
            // A field that is absent or of another type counts as 0 entries and is reported.
            const auto* list = v ? std::get_if<std::vector<SceneObjectIndex>>(v) : nullptr;
            const std::size_t n = list ? list->size() : 0;
            if (n != kCompartments) {
                problems.push_back(
                    {f, "needs one object per compartment, 6, not " + std::to_string(n)});
            }
        }
        return problems;
    };
}

GameObject* entry(const Component& controller, const std::vector<ObjectRef>& list, int n) {
    if (n < 1 || static_cast<std::size_t>(n) > list.size()) {
        controller.log("no compartment " + std::to_string(n) + " (the scene has " +
                       std::to_string(list.size()) + ")");
        return nullptr;
    }
    return controller.get(list[static_cast<std::size_t>(n - 1)]);
}

void taps_off(const Component& controller) {
    for (int n = 1; n <= kCompartments; ++n) {
        disable_control(controller.find("Gol", n));
    }
}

void CompartmentTaps::deliver(int n) {
    // Must be set before fire, since the resumed routines read it at once.
    number_ = n;
    tapped_.fire();
}

Routine CompartmentTaps::tap_with_hint(const Component& controller, int n) {
    set_color(controller.find("Arrow", n), kShown);
    enable_control(controller.find("Gol", n));
    // number_ still holds the previous tap, so the wait comes before the test. On deliver(5),
    // routine 2 wakes, sees 5 and waits for the next fire, while routine 5 goes on.
    do {
        co_await tapped_;
    } while (number_ != n);
    set_color(controller.find("Arrow", n), kHidden);
    disable_control(controller.find("Gol", n));
}

} // namespace gloop
