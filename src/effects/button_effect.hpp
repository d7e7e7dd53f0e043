// A wobble between +5 and -5 degrees about z, for ever (for an object that starts at 0).
// It starts one keyed tween on its object when it starts and does nothing more; removing it
// leaves the tween running.
#pragma once

#include "platform/world/component.hpp"

namespace gloop {

class ButtonEffect : public Component {
public:
    static constexpr std::string_view kTypeName = "ButtonEffect";
    static void describe(TypeBuilder<ButtonEffect>&) {}

    void start() override;
};

} // namespace gloop
