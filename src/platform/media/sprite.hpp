// A sprite: one picture drawn at its object's transform, tinted by a colour, in a sorting order.
// Also the sprite toolkit's sprite: a collection of pictures with ids (their index) looked up by
// name, and a clip rectangle that limits the part drawn.
#pragma once

#include "platform/core/math.hpp"
#include "platform/world/component.hpp"

#include <vector>

namespace gloop {

class Sprite : public Component {
public:
    static constexpr std::string_view kTypeName = "Sprite";
    static void describe(TypeBuilder<Sprite>& t);

    PictureRef picture;                 // what is drawn; empty = nothing
    Color color{1, 1, 1, 1};            // tint; alpha 0 hides the sprite
    int order = 0;                      // sorting order: higher draws on top
    Vec2 pivot{0.5f, 0.5f};             // the point of the picture at the object's position, 0..1
    std::vector<PictureRef> collection; // the pictures an id can name (id = index)
    // The visible part of the picture, in fractions of its own size (0..1, origin bottom left).
    Rect clip;
    // Shift of the texture inside the sprite, in fractions of the picture's size; the picture
    // repeats, so a scrolling background only needs this to grow and wrap.
    Vec2 uv_offset{};

    // The picture's size in local units (before the object's scale); (0, 0) without a picture.
    Vec2 size() const;
    // Id of the collection picture whose name is `name` or ends in "/name"; -1 if none.
    int sprite_id(std::string_view name) const;
    // Shows collection picture `id`; ids outside the collection are ignored (and logged).
    void set_sprite_id(int id);
    int current_id() const;
};

// Shows or hides a sprite by its colour's alpha (1 or 0), keeping red, green and blue. Null
// objects are ignored; an object without a Sprite is logged.
void set_alpha(GameObject* sprite_object, float alpha);
// Sets the whole sprite colour.
void set_color(GameObject* sprite_object, Color color);

} // namespace gloop
