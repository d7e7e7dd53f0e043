// Inside the scene loader: the table of a scene's object names and the checks that need the
// whole scene at once. Game code reads scenes through scene_file.hpp.
#pragma once

#include "platform/world/scene_file.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace gloop {

// How many objects of a scene have each name (or path) and the first of them, for the loader's
// lookups. One flat table sized once from the object count: a scene of thousands of objects is
// looked up thousands of times, and a table of separately allocated entries spreads over memory.
// It views the names it is given: they must stay where they are while it is used.
class ObjectNames {
public:
    struct Entry {
        int first = -1;
        int count = 0;
    };
    // Makes room for `names` names without growing.
    void reserve(std::size_t names);
    void add(std::string_view name, int index);
    Entry find(std::string_view name) const;

private:
    struct Slot {
        std::string_view name;
        Entry entry; // count 0: a free slot
        std::uint32_t tag = 0;
    };
    void rehash(std::size_t capacity);
    std::vector<Slot> slots_;
    std::size_t used_ = 0;
};

// The objects of a scene as names and parent indexes, with a lookup of an object by its path
// "Parent/Child". A path is spelled out only for a message: stored per object, paths would cost
// the names' length times the depth times the descendants.
// It views the names it is given: they must stay where they are while it is used.
class ObjectPaths {
public:
    void reserve(std::size_t objects);
    // Adds an object named `name` below `parent` (-1: at the root); returns its index.
    int add(std::string_view name, int parent);
    // The objects whose path is `path`: siblings of one name share it.
    ObjectNames::Entry find(std::string_view path) const;
    std::string path_of(int index) const;
    std::size_t size() const { return names_.size(); }

private:
    struct Slot {
        std::uint64_t hash = 0;
        ObjectNames::Entry entry; // count 0: a free slot
    };
    bool path_is(int index, std::string_view path) const;
    bool same_path(int a, int b) const;
    void rehash(std::size_t capacity);
    std::vector<std::string_view> names_;
    std::vector<int> parents_;
    std::vector<std::uint64_t> hashes_; // of each object's path, continued by its children
    std::vector<Slot> slots_;
    std::size_t used_ = 0;
};

// The checks that need the whole scene: binds the reference fields the file left unset to the
// objects of their names, and checks every component's declared names and scene checks. Adds
// what it finds to `errors`.
void bind_and_check_scene(SceneDesc& scene, std::vector<AssetError>& errors);
} // namespace gloop
