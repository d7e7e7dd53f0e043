#pragma once

#include "platform/component.hpp"

namespace gloop {

class BusCollider : public Component {
public:
    static constexpr std::string_view kTypeName = "BusCollider";
    static void describe(TypeBuilder<BusCollider>&) {}
};

} // namespace gloop
