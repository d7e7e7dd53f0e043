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

// Every sound set on a component of the scene (its sound fields): what a mixer decodes ahead of
// the scene. Sounds its code plays by name are learnt as they are first played.
std::set<std::string, std::less<>> sounds_of(const SceneDesc& scene, const AssetCatalog& catalog);

} // namespace gloop
