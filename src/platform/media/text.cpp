/*
 * Keeps words and layout in step with the language in use. A Text copies its message's words into
 * `text` when it is enabled, shown or refreshed, and a Mirror flips its object's x and alignment
 * when the direction changes. change_language drives both: it chooses the catalogue first, because
 * refresh() and apply() read the language at the moment they run.
 */
#include "platform/media/text.hpp"

#include "platform/world/engine.hpp"

namespace gloop {

void Text::describe(TypeBuilder<Text>& t) {
    t.field("text", &Text::text);
    t.field("message", &Text::message);
    t.field("fontSize", &Text::font_size, {0.01, 100});
    t.field("color", &Text::color);
    t.field("order", &Text::order, kSortingOrderRange);
    t.field(
        "alignment", &Text::alignment,
        {{"Left", TextAlign::Left}, {"Center", TextAlign::Center}, {"Right", TextAlign::Right}});
    t.field("bold", &Text::bold);
    t.field("box", &Text::box);
    t.field("outline", &Text::outline);
    t.field("outlineWidth", &Text::outline_width, {0, 10});
}

void Text::on_enable() {
    refresh();
}

void Text::show(std::string_view key, MessageArgs message_args) {
    message = std::string(key);
    args = std::move(message_args);
    refresh();
}

void Text::refresh() {
    // With an empty message the old words stay, so show("") does not clear the text.
    if (!message.empty()) {
        text = tr(engine(), message, args);
    }
}

// Comfortaa in bold, not OpenType, gives "fonts/Comfortaa-Bold.ttf".
std::string Text::font_file(std::string_view family, bool bold, bool open_type) {
    return "fonts/" + std::string(family) + (bold ? "-Bold" : "-Regular") +
           (open_type ? ".otf" : ".ttf");
}

void Mirror::describe(TypeBuilder<Mirror>& t) {
    t.field("alignStart", &Mirror::alignStart);
}

void Mirror::on_enable() {
    apply();
}

void Mirror::apply() {
    const bool want = messages(engine()).current().right_to_left;
    // The flag records what was done to the object, so a repeated call does not flip it back.
    if (want == mirrored_) {
        return;
    }
    mirrored_ = want;
    Vec3 p = object().local_position();
    Text* text = get<Text>();
    // The shift was added after the flip, so it has to come off before x is negated again.
    if (!want && start_shift_ != 0) { // back from the start of its box to the middle
        p.x -= start_shift_;
        start_shift_ = 0;
        text->alignment = TextAlign::Center;
    } else if (text && text->alignment == TextAlign::Left) {
        text->alignment = TextAlign::Right;
    } else if (text && text->alignment == TextAlign::Right) {
        text->alignment = TextAlign::Left;
    }
    p.x = -p.x;
    if (want && alignStart && text && text->alignment == TextAlign::Center && text->box.x > 0) {
        // With x at 3, a box 4 wide and scale 0.5, the flip gives -3, the shift is 1 and x ends at
        // -2; going back, -2 - 1 = -3 is negated to 3.
        start_shift_ = text->box.x * 0.5f * object().local_scale().x;
        p.x += start_shift_;
        text->alignment = TextAlign::Right;
    }
    object().set_local_position(p);
}

bool change_language(Engine& engine, std::string_view language) {
    Messages& m = messages(engine);
    // An unknown language returns before anything changes, the stored preference included.
    if (!m.find(language)) {
        engine.log("no catalogue for the language \"" + std::string(language) + "\"");
        return false;
    }
    m.choose({std::string(language)});
    engine.prefs().set_string(kLanguageKey, language);
    for (Component* c : engine.components_of(type_of<Text>())) {
        if (!c->is_destroyed()) {
            static_cast<Text*>(c)->refresh();
        }
    }
    for (Component* c : engine.components_of(type_of<Mirror>())) {
        if (!c->is_destroyed()) {
            static_cast<Mirror*>(c)->apply();
        }
    }
    engine.log("language: " + std::string(language));
    return true;
}

GLOOP_REGISTER_COMPONENT(Text)
GLOOP_REGISTER_COMPONENT(Mirror)

} // namespace gloop
