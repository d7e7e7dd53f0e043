// A steady slow spin towards negative z, for ever (the conveyor wheels). The spin belongs to the
// object, so pausing or resuming its keyed tweens freezes and continues it.
// It starts one keyed tween on its object when it starts and does nothing more; removing it
// leaves the tween running.
#pragma once

#include "platform/world/component.hpp"

namespace gloop {

class LoopRotate : public Component {
public:
    static constexpr std::string_view kTypeName = "LoopRotate";
    static void describe(TypeBuilder<LoopRotate>&) {}

    void start() override;
};

} // namespace gloop
