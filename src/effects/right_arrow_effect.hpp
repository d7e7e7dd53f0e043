// A hint arrow's bob of 0.2 world units towards negative x and back, for ever.
// It starts one keyed tween on its object when it starts and does nothing more; removing it
// leaves the tween running.
#pragma once

#include "platform/world/component.hpp"

namespace gloop {

class RightArrowEffect : public Component {
public:
    static constexpr std::string_view kTypeName = "RightArrowEffect";
    static void describe(TypeBuilder<RightArrowEffect>&) {}

    void start() override;
};

} // namespace gloop
