// A slight horizontal squeeze and release, for ever (0.2 s each way from a scale of 1).
// It starts one keyed tween on its object when it starts and does nothing more; removing it
// leaves the tween running.
#pragma once

#include "platform/world/component.hpp"

namespace gloop {

class ArrowEffect : public Component {
public:
    static constexpr std::string_view kTypeName = "ArrowEffect";
    static void describe(TypeBuilder<ArrowEffect>&) {}

    void start() override;
};

} // namespace gloop
