/*
 * Two collectors walk a scene description by object, component and field and gather asset names
 * into an ordered set, so a name used many times comes out once. The type that each field value
 * holds decides how it is treated. For pictures, structured values are also searched recursively.
 */
#include "platform/world/scene_pictures.hpp"

#include <nlohmann/json.hpp>

namespace gloop {

namespace {

// Searches arrays and objects to any depth; of an object the values are visited, not the keys.
// Strings that are no catalog picture are passed over, and numbers, booleans and null end the
// recursion.
void add_named(const nlohmann::json& value, const AssetCatalog& catalog,
               std::set<std::string, std::less<>>& into) {
    if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        if (catalog.pictures.contains(text)) {
            into.insert(text);
        }
    } else if (value.is_structured()) {
        for (const auto& element : value) {
            add_named(element, catalog, into);
        }
    }
}

} // namespace

std::set<std::string, std::less<>> pictures_of(const SceneDesc& scene,
                                               const AssetCatalog& catalog) {
    std::set<std::string, std::less<>> out;
    for (const ObjectDesc& object : scene.objects) {
        for (const ComponentDesc& component : object.components) {
            for (const auto& [field, value] : component.fields) {
                // Typed picture fields are taken without asking the catalog, so a name the build
                // lacks is returned too. Plain text has to match a catalog entry.
                if (const auto* one = std::get_if<PictureRef>(&value)) {
                    if (!one->name.empty()) {
                        out.insert(one->name);
                    }
                } else if (const auto* list = std::get_if<std::vector<PictureRef>>(&value)) {
                    for (const PictureRef& p : *list) {
                        if (!p.name.empty()) {
                            out.insert(p.name);
                        }
                    }
                } else if (const auto* text = std::get_if<std::string>(&value)) {
                    if (catalog.pictures.contains(*text)) {
                        out.insert(*text); // a name the component draws by
                    }
                } else if (const auto* json = std::get_if<JsonValue>(&value); json && json->json) {
                    add_named(*json->json, catalog, out);
                }
            }
        }
    }
    return out;
}

// The catalog is not consulted, so a sound the build lacks is returned as well; text and
// structured values are not searched.
std::set<std::string, std::less<>> sounds_of(const SceneDesc& scene, const AssetCatalog&) {
    std::set<std::string, std::less<>> out;
    for (const ObjectDesc& object : scene.objects) {
        for (const ComponentDesc& component : object.components) {
            for (const auto& [field, value] : component.fields) {
                if (const auto* one = std::get_if<SoundRef>(&value); one && !one->name.empty()) {
                    out.insert(one->name);
                }
            }
        }
    }
    return out;
}

} // namespace gloop
