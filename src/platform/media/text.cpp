#include "platform/media/text.hpp"

namespace gloop {

void Text::describe(TypeBuilder<Text>& t) {
    t.field("text", &Text::text);
    t.field("fontSize", &Text::font_size, {0.01, 100});
    t.field("color", &Text::color);
    t.field("order", &Text::order, kSortingOrderRange);
    t.field(
        "alignment", &Text::alignment,
        {{"Left", TextAlign::Left}, {"Center", TextAlign::Center}, {"Right", TextAlign::Right}});
    t.field("bold", &Text::bold);
}

GLOOP_REGISTER_COMPONENT(Text)

} // namespace gloop
