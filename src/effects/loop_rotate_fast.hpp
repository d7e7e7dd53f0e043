// A steady fast spin towards negative z, for ever (fans and rotors added by the scenes).
// It starts one keyed tween on its object when it starts and does nothing more; removing it
// leaves the tween running.
#pragma once

#include "platform/world/component.hpp"

namespace gloop {

class LoopRotateFast : public Component {
public:
    static constexpr std::string_view kTypeName = "LoopRotateFast";
    static void describe(TypeBuilder<LoopRotateFast>&) {}

    void start() override;
};

} // namespace gloop
