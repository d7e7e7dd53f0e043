// A hint arrow's bob of 0.2 world units upwards and back, for ever.
// It starts one keyed tween on its object when it starts and does nothing more; removing it
// leaves the tween running.
#pragma once

#include "platform/world/component.hpp"

namespace gloop {

class UpArrowEffect : public Component {
public:
    static constexpr std::string_view kTypeName = "UpArrowEffect";
    static void describe(TypeBuilder<UpArrowEffect>&) {}

    void start() override;
};

} // namespace gloop
