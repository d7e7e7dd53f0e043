// An elastic swelling and shrinking, for ever (the scene-2 bottles).
// It starts one keyed tween on its object when it starts and does nothing more; removing it
// leaves the tween running.
#pragma once

#include "platform/world/component.hpp"

namespace gloop {

class ScaleBtnEffect : public Component {
public:
    static constexpr std::string_view kTypeName = "ScaleBtnEffect";
    static void describe(TypeBuilder<ScaleBtnEffect>&) {}

    void start() override;
};

} // namespace gloop
