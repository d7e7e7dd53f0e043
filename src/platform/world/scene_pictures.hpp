// The pictures and sounds a scene names: what a renderer (a mixer) must have ready before the
// scene's first frame.
// Pictures that code picks at run time by name are not known here; a renderer learns those as
// they are first drawn.
#pragma once

#include "platform/world/scene_file.hpp"

#include <set>
#include <string>

namespace gloop {

// Every picture set on a component of the scene: picture fields, picture arrays, and names of
// the build's pictures in text fields and inside structured values (sprite animator clips).
std::set<std::string, std::less<>> pictures_of(const SceneDesc& scene, const AssetCatalog& catalog);

// Every sound set on a component of the scene, found the same way: sound fields, and names of the
// build's sounds in text fields and structured values. What a mixer decodes ahead of the scene.
std::set<std::string, std::less<>> sounds_of(const SceneDesc& scene, const AssetCatalog& catalog);

} // namespace gloop
