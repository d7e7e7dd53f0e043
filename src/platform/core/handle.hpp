// Handles to scene objects that may outlive them: a completion, a timed call, a field set in a
// scene file. Looking a handle up again is cheap and tells when its object is gone.
#pragma once

#include <cstdint>

namespace gloop {

// Index into the engine's object pool plus the generation the slot had when the object was made.
// Generation 0 is never used, so a default handle is null.
struct ObjectId {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;

    constexpr bool is_null() const { return generation == 0; }
    friend constexpr bool operator==(ObjectId, ObjectId) = default;
};

// A reference to a scene object set in a scene file (or by code). Null when unset.
struct ObjectRef {
    ObjectId id;
    constexpr bool is_null() const { return id.is_null(); }
    friend constexpr bool operator==(ObjectRef, ObjectRef) = default;
};

// Names a component across frames: its object plus a serial number unique for the whole run.
struct ComponentId {
    ObjectId object;
    std::uint64_t serial = 0;
    constexpr bool is_null() const { return serial == 0; }
    friend constexpr bool operator==(ComponentId, ComponentId) = default;
};

} // namespace gloop
