/*
 * Plays keyframe tracks on an object's position, scale, z rotation and colour. describe ties the
 * fields to scene names and gives each track a check on the form and order of its keys. Enabling
 * the component calls restart, which sets the time to 0 and shows the first keys; after that
 * advance adds game time, ends or wraps the play, and calls apply. apply samples each track at the
 * current time and writes the result to the object, its Sprite and its Text, leaving alone what
 * has no keys.
 */
#include "platform/media/animation.hpp"

#include "platform/media/animation_system.hpp"
#include "platform/media/sprite.hpp"
#include "platform/media/text.hpp"
#include "platform/world/engine.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace gloop {

namespace {

std::string number_text(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
    return buf;
}

// The check of one keyframe track: rows of `widths` numbers (time first), all of one width,
// in time order.
FieldCheck key_rows(std::vector<std::size_t> widths, std::string shape) {
    // The check is called after key_rows has returned, so it owns its widths and shape instead of
    // referring to the parameters.
    return [widths = std::move(widths), shape = std::move(shape)](const FieldValue& value,
                                                                  const AssetCatalog&) {
        std::vector<FieldProblem> problems;
        const auto& rows = std::get<Animation::Keys>(value);
        for (std::size_t k = 0; k < rows.size(); ++k) {
            const std::string at = "[" + std::to_string(k) + "]";
            const auto& row = rows[k];
            if (std::find(widths.begin(), widths.end(), row.size()) == widths.end()) {
                problems.push_back({at, "expected a key " + shape + ", got " +
                                            std::to_string(row.size()) + " numbers"});
                // A row of the wrong width may be empty, so its time must not be read below.
                continue;
            }
            // The scale and colour tracks allow two widths, but not both in one track: sample
            // takes the number of values from the first key.
            if (k > 0 && row.size() != rows[0].size()) {
                problems.push_back(
                    {at, "every key of a track has the same form; the first key has " +
                             std::to_string(rows[0].size()) + " numbers, this one " +
                             std::to_string(row.size())});
                continue;
            }
            // Equal times pass the check: two keys at the same time make the value jump. The
            // previous row may have been reported as empty above, hence the test before its time
            // is read.
            if (row[0] < 0) {
                problems.push_back({at, "the key's time " + number_text(row[0]) + " is negative"});
            } else if (k > 0 && !rows[k - 1].empty() && row[0] < rows[k - 1][0]) {
                problems.push_back({at, "the key's time " + number_text(row[0]) +
                                            " comes before the previous key's " +
                                            number_text(rows[k - 1][0]) +
                                            "; keys go in time order"});
            }
        }
        return problems;
    };
}

// Every curve, by the name scene files use for it.
std::vector<std::pair<std::string, Ease>> ease_names() {
    std::vector<std::pair<std::string, Ease>> names;
    // Relies on InOutBounce being the last curve of the enum: one added after it would get no name
    // here.
    for (int i = 0; i <= static_cast<int>(Ease::InOutBounce); ++i) {
        const auto e = static_cast<Ease>(i);
        names.emplace_back(std::string(ease_name(e)), e);
    }
    return names;
}

// The values of a track at time t, into `out`; returns how many (0 for an empty track).
std::size_t sample(const Animation::Keys& keys, float t, Ease e, float out[4]) {
    if (keys.empty() || keys.front().size() < 2 ||
        std::any_of(keys.begin(), keys.end(), [](const auto& row) { return row.empty(); })) {
        return 0;
    }
    // The time is not a value, and `out` has room for four.
    const std::size_t n = std::min<std::size_t>(keys.front().size() - 1, 4);
    const std::vector<float>* a = &keys.front();
    const std::vector<float>* b = a;
    float u = 0;
    // Taking the last key here also means that the search below always has a key after the one it
    // stops at.
    if (t >= keys.back()[0]) {
        a = b = &keys.back();
    } else if (t > keys.front()[0]) {
        std::size_t i = 0;
        // Stops at the last key whose time is not after t. The next key is then strictly later, so
        // the division below is never by zero, even where two keys share a time.
        while (i + 1 < keys.size() && keys[i + 1][0] <= t) {
            ++i;
        }
        a = &keys[i];
        b = &keys[i + 1];
        // With scale keys [0.35, 1.2] and [0.6, 1] at t = 0.475, the progress is 0.125 / 0.25 =
        // 0.5, which gives 1.1 on a linear ease.
        u = ease(e, (t - (*a)[0]) / ((*b)[0] - (*a)[0]));
    }
    for (std::size_t j = 0; j < n; ++j) {
        // A row shorter than the first key's is not read past its end: a missing start value
        // counts as 0, and a missing end value holds the start value.
        const float from = j + 1 < a->size() ? (*a)[j + 1] : 0;
        const float to = j + 1 < b->size() ? (*b)[j + 1] : from;
        out[j] = from + (to - from) * u;
    }
    return n;
}

float last_key_time(const Animation::Keys& keys) {
    return keys.empty() || keys.back().empty() ? 0.0f : keys.back()[0];
}

} // namespace

// The widths given to key_rows count the time too: a colour row of 4 or 5 numbers holds 3 or 4
// channels.
void Animation::describe(TypeBuilder<Animation>& t) {
    t.field("duration", &Animation::duration, {0, 3600});
    t.field("loop", &Animation::loop);
    t.field("loopStart", &Animation::loop_start, {0, 3600});
    t.field("positionKeys", &Animation::position_keys, key_rows({3}, "[time, x, y]"));
    t.field("scaleKeys", &Animation::scale_keys, key_rows({2, 3}, "[time, s] or [time, x, y]"));
    t.field("rotationKeys", &Animation::rotation_keys, key_rows({2}, "[time, z degrees]"));
    t.field("colorKeys", &Animation::color_keys,
            key_rows({4, 5}, "[time, r, g, b] or [time, r, g, b, a]"));
    t.field("positionEase", &Animation::position_ease, ease_names());
    t.field("scaleEase", &Animation::scale_ease, ease_names());
    t.field("rotationEase", &Animation::rotation_ease, ease_names());
    t.field("colorEase", &Animation::color_ease, ease_names());
}

float Animation::length() const {
    // A duration shorter than the tracks cuts them off: keys after it are never reached.
    if (duration > 0) {
        return duration;
    }
    return std::max({last_key_time(position_keys), last_key_time(scale_keys),
                     last_key_time(rotation_keys), last_key_time(color_keys)});
}

void Animation::awake() {
    run_animations_in(engine());
}

void Animation::on_enable() {
    // This is just a notice: the animation still plays, and a Text on the object still takes the
    // alpha.
    if (!color_keys.empty() && !get<Sprite>()) {
        log("Animation on '" + object().name() + "' has colour keys but no Sprite to colour");
    }
    restart();
}

void Animation::restart() {
    time_ = 0;
    playing_ = true;
    started_frame_ = engine().clock().frame;
    // Read before apply writes the rotation, and read afresh at each restart.
    base_euler_ = object().local_euler();
    apply();
    // With no length there is nothing to play, so the end shows at once and not a frame later. A
    // looping animation without length keeps counting as playing.
    if (!loop && length() <= 0) {
        playing_ = false;
    }
}

void Animation::advance(double dt) {
    // The frame that started the play counts as time 0; adding its dt as well would put the play
    // one frame ahead.
    if (!playing_ || engine().clock().frame == started_frame_) {
        return;
    }
    time_ += dt;
    const double len = length();
    if (time_ >= len) {
        const double from = std::clamp(static_cast<double>(loop_start), 0.0, len);
        if (!loop) {
            time_ = len;
            playing_ = false;
        } else if (len - from > 0) {
            // The time past the end is carried into the next repeat, so loops do not drift. With a
            // length of 2 and a loop start of 0.5, time 2.3 becomes 0.5 + fmod(1.8, 1.5) = 0.8.
            time_ = from + std::fmod(time_ - from, len - from);
        } else {
            // The loop start lies at or past the end, so there is no stretch to repeat: the last
            // values are held, and playing_ stays true.
            time_ = len;
        }
    }
    apply();
}

void Animation::apply() {
    const float t = static_cast<float>(time_);
    float v[4];
    GameObject& obj = object();
    if (sample(position_keys, t, position_ease, v) >= 2) {
        const Vec3 p = obj.local_position();
        obj.set_local_position({v[0], v[1], p.z});
    }
    if (const std::size_t n = sample(scale_keys, t, scale_ease, v)) {
        const Vec3 s = obj.local_scale();
        // A key with a single number scales x and y alike; z keeps its present value.
        obj.set_local_scale({v[0], n >= 2 ? v[1] : v[0], s.z});
    }
    if (sample(rotation_keys, t, rotation_ease, v)) {
        // x and y come from the start of the play, so a change made to them elsewhere is
        // overwritten while a rotation track plays.
        obj.set_local_euler({base_euler_.x, base_euler_.y, v[0]});
    }
    if (const std::size_t n = sample(color_keys, t, color_ease, v); n >= 3) {
        if (Sprite* sprite = get<Sprite>()) {
            // The whole colour is replaced: keys without alpha make the sprite fully opaque,
            // whatever alpha it had before.
            sprite->color = {v[0], v[1], v[2], n >= 4 ? v[3] : 1.0f};
        }
        // Lettering on the picture (a banner's words) comes and goes with it, in its own colour.
        if (Text* text = get<Text>()) {
            text->color.a = n >= 4 ? v[3] : 1.0f;
        }
    }
}

GLOOP_REGISTER_COMPONENT(Animation)

} // namespace gloop
