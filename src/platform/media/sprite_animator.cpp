/*
 * Turns a scene file's JSON clips into SpriteClips and steps their pictures through the object's
 * Sprite. check_clips reports what is wrong with the JSON; read_clips then converts it with no
 * checks of its own, so the two must agree on keys and types. At run time play() picks a clip and
 * resets its time, advance() adds game time and works out the frame, and show() writes that
 * frame's picture into the Sprite. The clip index, frame, time and playing flag carry the state
 * between those calls.
 */
#include "platform/media/sprite_animator.hpp"

#include "platform/media/animation_system.hpp"
#include "platform/media/sprite.hpp"
#include "platform/world/engine.hpp"

#include <nlohmann/json.hpp>

#include <cmath>
#include <set>

namespace gloop {

namespace {

using json = nlohmann::json;

std::string json_kind(const json& v) {
    if (v.is_number()) {
        return "a number";
    }
    if (v.is_boolean()) {
        return "a boolean";
    }
    if (v.is_string()) {
        return "the text " + v.dump();
    }
    if (v.is_array()) {
        return "an array";
    }
    if (v.is_object()) {
        return "an object";
    }
    return "null";
}

// The clips as a scene file writes them: every problem, each naming the clip and key at fault.
std::vector<FieldProblem> check_clips(const FieldValue& value, const AssetCatalog& catalog) {
    const json& v = *std::get<JsonValue>(value).json;
    std::vector<FieldProblem> problems;
    // Without an array there is nothing to walk, so only this problem ends the whole check; the
    // later ones are collected, so that one pass reports them together.
    if (!v.is_array()) {
        problems.push_back({"", "expected an array of clips [{\"name\": ..., \"frames\": [...], "
                                "\"fps\": 12, \"loop\": true}], got " +
                                    json_kind(v)});
        return problems;
    }
    std::set<std::string, std::less<>> names;
    for (std::size_t k = 0; k < v.size(); ++k) {
        const json& clip = v[k];
        std::string at = "[" + std::to_string(k) + "]";
        if (!clip.is_object()) {
            problems.push_back(
                {at, "expected a clip {\"name\": ..., \"frames\": [...]}, got " + json_kind(clip)});
            continue;
        }
        const auto name = clip.find("name");
        if (name == clip.end() || !name->is_string() || name->get<std::string>().empty()) {
            problems.push_back({at + ", key 'name'", "every clip needs a non-empty name"});
        } else {
            // From here on the clip's problems carry its name as well: for a second clip the
            // prefix grows from [1] to [1] "MixRod2".
            at += " \"" + name->get<std::string>() + "\"";
            // insert() reports false when the name is already in the set. play(name) stops at the
            // first match, so it could never reach a later clip of the same name.
            if (!names.insert(name->get<std::string>()).second) {
                problems.push_back({at + ", key 'name'", "a clip of that name comes earlier"});
            }
        }
        for (const auto& [key, entry] : clip.items()) {
            if (key != "name" && key != "frames" && key != "fps" && key != "loop") {
                problems.push_back(
                    {at + ", key '" + key + "'",
                     "unknown key (expected \"name\", \"frames\", \"fps\" or \"loop\")"});
            }
        }
        const auto frames = clip.find("frames");
        if (frames == clip.end() || !frames->is_array() || frames->empty()) {
            // A missing key reads as "nothing" and [] as "an empty array"; find() must be tested
            // against end() before the iterator is used.
            problems.push_back(
                {at + ", key 'frames'",
                 "expected a non-empty array of picture names, got " +
                     (frames == clip.end()                    ? std::string("nothing")
                      : frames->is_array() && frames->empty() ? std::string("an empty array")
                                                              : json_kind(*frames))});
        } else {
            for (std::size_t j = 0; j < frames->size(); ++j) {
                const json& f = (*frames)[j];
                const std::string fat = at + ", key 'frames'[" + std::to_string(j) + "]";
                if (!f.is_string()) {
                    problems.push_back({fat, "expected a picture's name, got " + json_kind(f)});
                } else if (!catalog.pictures.contains(f.get<std::string>())) {
                    problems.push_back({fat,
                                        "missing picture \"" + f.get<std::string>() +
                                            "\" (no art/" + f.get<std::string>() +
                                            ".svg in the build)",
                                        true});
                }
            }
        }
        if (const auto fps = clip.find("fps"); fps != clip.end()) {
            // The number test comes first because get<double>() throws on text. The comparisons
            // are negated so that a NaN would fail them too: 0.5 and 1000 pass, 0 and 1000.5 do
            // not.
            if (!fps->is_number() || !(fps->get<double>() > 0) ||
                !(fps->get<double>() <= kMaxClipFps)) {
                problems.push_back({at + ", key 'fps'",
                                    "expected a positive number of frames per second (at most " +
                                        std::to_string(static_cast<int>(kMaxClipFps)) + "), got " +
                                        (fps->is_number() ? fps->dump() : json_kind(*fps))});
            }
        }
        if (const auto loop = clip.find("loop"); loop != clip.end() && !loop->is_boolean()) {
            problems.push_back(
                {at + ", key 'loop'", "expected true or false, got " + json_kind(*loop)});
        }
    }
    return problems;
}

// Reads clips that check_clips accepted.
std::vector<SpriteClip> read_clips(const json& v) {
    std::vector<SpriteClip> clips;
    for (const json& c : v) {
        SpriteClip clip;
        clip.name = c.value("name", std::string());
        for (const json& f : c.value("frames", json::array())) {
            clip.frames.push_back({f.get<std::string>()});
        }
        // These defaults equal the ones SpriteClip declares, so a key left out of the file gives
        // the same clip as one built in code; change them together.
        clip.fps = c.value("fps", 12.0f);
        clip.loop = c.value("loop", true);
        clips.push_back(std::move(clip));
    }
    return clips;
}

} // namespace

void SpriteAnimator::describe(TypeBuilder<SpriteAnimator>& t) {
    // The setter depends on the check passed beside it: read_clips would throw on a frame that is
    // not text.
    t.field(
        "clips", FieldKind::Json,
        [](SpriteAnimator& a, const ResolvedValue& v) {
            a.clips = read_clips(*std::get<JsonValue>(v.value).json);
        },
        check_clips);
    t.field("playOnStart", &SpriteAnimator::play_on_start);
}

// The clips vector is public and may shrink after play(), so the index is tested at every call.
// The pointer leads into that vector and must not be kept across a change to it.
const SpriteClip* SpriteAnimator::clip() const {
    return clip_ >= 0 && clip_ < static_cast<int>(clips.size())
               ? &clips[static_cast<std::size_t>(clip_)]
               : nullptr;
}

void SpriteAnimator::awake() {
    run_animations_in(engine());
}

void SpriteAnimator::start() {
    if (play_on_start) {
        play();
    }
}

void SpriteAnimator::play() {
    if (clips.empty()) {
        log("SpriteAnimator on '" + object().name() + "' has no clip to play");
        return;
    }
    play(clips.front().name);
}

void SpriteAnimator::play(std::string_view name) {
    for (std::size_t i = 0; i < clips.size(); ++i) {
        if (clips[i].name == name) {
            // A missing Sprite is only logged: the clip still runs, and playing() and frame()
            // answer as usual.
            if (!get<Sprite>()) {
                log("SpriteAnimator on '" + object().name() + "' has no Sprite to show its clips");
            }
            clip_ = static_cast<int>(i);
            time_ = 0;
            // A clip without frames is chosen but not playing, so advance() returns before it
            // would take a remainder by a count of 0.
            playing_ = !clips[i].frames.empty();
            // advance() does nothing during this engine frame, so its dt does not shorten the
            // first picture.
            started_frame_ = engine().clock().frame;
            // No frame has index -1, so show(0) writes the picture even if index 0 was the last
            // one shown, perhaps from another clip.
            frame_ = -1;
            show(0);
            return;
        }
    }
    log("SpriteAnimator on '" + object().name() + "' has no clip \"" + std::string(name) + "\"");
}

void SpriteAnimator::stop() {
    // The time and frame are left alone, so the picture stands still, but there is no resuming:
    // the next play() starts again from 0.
    playing_ = false;
}

void SpriteAnimator::show(int frame) {
    const SpriteClip* c = clip();
    // A frame already shown is not written again, so a picture that other code puts on the Sprite
    // stays until the next frame change.
    if (!c || c->frames.empty() || frame == frame_) {
        return;
    }
    frame_ = frame;
    if (Sprite* sprite = get<Sprite>()) {
        sprite->picture = c->frames[static_cast<std::size_t>(frame)];
    }
}

void SpriteAnimator::advance(double dt) {
    const SpriteClip* c = clip();
    if (!playing_ || !c || engine().clock().frame == started_frame_) {
        return;
    }
    time_ += dt;
    const int count = static_cast<int>(c->frames.size());
    // The allowance keeps a frame boundary that lands on a frame's end from slipping a frame.
    // Kept in double and reduced before any cast: a huge or odd fps set from code must not
    // index outside the frames.
    double step = std::floor(time_ * static_cast<double>(c->fps) + 1e-6);
    // NaN or infinity from an odd fps, or a negative step, falls back to the first frame.
    if (!std::isfinite(step) || step < 0) {
        step = 0;
    }
    // With 2 frames at 12 fps, 0.25 s gives step 3, and the remainder 1 shows the second picture.
    if (c->loop) {
        show(static_cast<int>(std::fmod(step, static_cast<double>(count))));
    } else if (step >= count) {
        // Three frames at 8 fps end at 0.375 s, when step reaches 3 and the last picture has had
        // its own 0.125 s. A long dt can jump past that picture, so it is shown here before
        // playing ends.
        show(count - 1);
        playing_ = false;
    } else {
        show(static_cast<int>(step));
    }
}

GLOOP_REGISTER_COMPONENT(SpriteAnimator)

} // namespace gloop
