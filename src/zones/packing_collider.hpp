#pragma once

#include "platform/component.hpp"

namespace gloop {

class PackingCollider : public Component {
public:
    static constexpr std::string_view kTypeName = "PackingCollider";
    static void describe(TypeBuilder<PackingCollider>&) {}
};

} // namespace gloop
