/*
 * Shows one picture, which can be switched by its index in a collection. sprite_id() turns a name
 * into the index that set_sprite_id() takes, and current_id() finds the index of the picture
 * shown. The free functions recolour the Sprite of a given object.
 */
#include "platform/media/sprite.hpp"

#include "platform/world/engine.hpp"

namespace gloop {

void Sprite::describe(TypeBuilder<Sprite>& t) {
    t.field("picture", &Sprite::picture);
    t.field("color", &Sprite::color);
    t.field("order", &Sprite::order, kSortingOrderRange);
    t.field("pivot", &Sprite::pivot);
    t.field("collection", &Sprite::collection);
    t.field("clip", &Sprite::clip);
    t.field("uvOffset", &Sprite::uv_offset);
}

// World units before the object's own scale, and of the whole picture whatever the clip. It is
// zero without a picture or when the catalogue has no size for it.
Vec2 Sprite::size() const {
    if (picture.is_null()) {
        return {};
    }
    const auto& px = engine().catalog().picture_pixels;
    const auto it = px.find(picture.name);
    if (it == px.end()) {
        return {};
    }
    return {it->second.x / kPicturePixelsPerUnit, it->second.y / kPicturePixelsPerUnit};
}

// The first match wins, by full name or by the part after a slash: "next" finds "shared/next",
// where the character at 11 - 4 - 1 = 6 is the slash. The length test comes first so that this
// index cannot wrap.
int Sprite::sprite_id(std::string_view name) const {
    for (std::size_t i = 0; i < collection.size(); ++i) {
        const std::string& n = collection[i].name;
        if (n == name ||
            (n.size() > name.size() && n.ends_with(name) && n[n.size() - name.size() - 1] == '/')) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void Sprite::set_sprite_id(int id) {
    // The -1 of a failed sprite_id() ends here too: it is logged and the picture stays as it was.
    if (id < 0 || id >= static_cast<int>(collection.size())) {
        log("sprite id " + std::to_string(id) + " is not in the collection of \"" +
            object().name() + "\"");
        return;
    }
    picture = collection[static_cast<std::size_t>(id)];
}

int Sprite::current_id() const {
    for (std::size_t i = 0; i < collection.size(); ++i) {
        if (collection[i] == picture) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

GLOOP_REGISTER_COMPONENT(Sprite)

void set_alpha(GameObject* sprite_object, float alpha) {
    // A null object is passed over silently, but one without a Sprite is logged.
    if (!sprite_object) {
        return;
    }
    if (auto* sprite = sprite_object->get<Sprite>()) {
        sprite->color.a = alpha;
    } else {
        sprite_object->engine().log("scene object \"" + sprite_object->name() +
                                    "\" has no Sprite to show or hide");
    }
}

void set_color(GameObject* sprite_object, Color color) {
    if (!sprite_object) {
        return;
    }
    if (auto* sprite = sprite_object->get<Sprite>()) {
        sprite->color = color;
    } else {
        sprite_object->engine().log("scene object \"" + sprite_object->name() +
                                    "\" has no Sprite to colour");
    }
}

} // namespace gloop
