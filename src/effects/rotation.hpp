// A slow spin towards negative z that lasts about twelve minutes, then stops.
// It starts one keyed tween on its object when it starts and does nothing more; removing it
// leaves the tween running.
#pragma once

#include "platform/world/component.hpp"

namespace gloop {

class Rotation : public Component {
public:
    static constexpr std::string_view kTypeName = "Rotation";
    static void describe(TypeBuilder<Rotation>&) {}

    void start() override;
};

} // namespace gloop
