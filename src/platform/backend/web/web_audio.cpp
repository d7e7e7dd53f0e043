#include "platform/backend/web/web_audio.hpp"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <cmath>

// The voices live on the page's side, in Module.gloopVoices: id -> {name, loop, volume, priority,
// source, gain, started (context time), offset (seconds into the buffer), waiting, paused}. The
// map keeps them in the order they were started, oldest first.

// The page's side is JavaScript, which clang-format would break (=== is no C++ token).
// clang-format off
// Starts voice `id`: 1 started, 0 not yet (a looping voice then waits), -1 skipped (no buffer
// for a one-shot sound, or no audio on the page).
// -2: no room (the cap is reached and only music and fanfares play).
EM_JS(int, gloop_web_audio_play, (double id, const char* name, float volume, int loop,
                                  int priority, int max_voices, int burst, float duck,
                                  float attack, float release, float drop_fade), {
    const audio = Module["gloopAudio"];
    if (!audio || !audio.context) {
        return -1;
    }
    const voices = Module["gloopVoices"] || (Module["gloopVoices"] = new Map());
    Module["gloopVoiceRules"] = { burst : burst, duck : duck, attack : attack, release : release };
    const voice = {
        name : UTF8ToString(name),
        loop : !!loop,
        volume : volume,
        priority : priority,
        source : null,
        gain : null,
        started : 0,
        offset : 0,
        waiting : true,
        paused : !!Module["gloopVoicesPaused"]
    };
    const ready =
        audio.buffers && audio.buffers.get(voice.name)&& audio.context.state == "running";
    if (!ready && !voice.loop) {
        // A one-shot sound that cannot play now would play late, out of place: it is skipped.
        return audio.buffers && audio.buffers.get(voice.name) ? 0 : -1;
    }
    if (voices.size >= max_voices) {
        // The oldest one-shot effect makes way, fading out; music (2) and fanfares (1) never do.
        let oldest = null;
        voices.forEach(function(v, key) {
            if (oldest === null && v.priority == 0) {
                oldest = key;
            }
        });
        if (oldest === null && priority == 0) {
            return -2;
        }
        if (oldest !== null) {
            const v = voices.get(oldest);
            voices.delete(oldest);
            if (v.source) {
                const now = audio.context.currentTime;
                v.source.onended = null;
                v.gain.gain.setTargetAtTime(0, now, drop_fade / 3);
                v.source.stop(now + drop_fade);
            }
        }
    }
    voices.set(id, voice);
    // The music's gain follows the number of effects playing: ducked under a burst.
    Module["gloopDuck"] = Module["gloopDuck"] || function() {
        const audio = Module["gloopAudio"];
        const rules = Module["gloopVoiceRules"];
        if (!audio.master || !rules) {
            return;
        }
        let effects = 0;
        Module["gloopVoices"].forEach(function(v) {
            if (v.priority != 2 && !v.loop && v.source) {
                ++effects;
            }
        });
        const target = effects >= rules.burst ? rules.duck : 1;
        if (Module["gloopDuckTarget"] !== target) {
            Module["gloopDuckTarget"] = target;
            const time = target < 1 ? rules.attack : rules.release;
            audio.master.music.gain.setTargetAtTime(target, audio.context.currentTime, time);
        }
    };
    Module["gloopVoiceStart"] = Module["gloopVoiceStart"] || function(id, voice) {
        const audio = Module["gloopAudio"];
        const buffer = audio.buffers.get(voice.name);
        const source = audio.context.createBufferSource();
        source.buffer = buffer;
        source.loop = voice.loop;
        const gain = audio.context.createGain();
        gain.gain.value = voice.volume;
        source.connect(gain);
        if (audio.master) {
            gain.connect(voice.priority == 2 ? audio.master.music : audio.master.input);
        } else {
            gain.connect(audio.context.destination);
        }
        const offset = voice.loop ? voice.offset % buffer.duration : voice.offset;
        source.onended = function() {
            const now = Module["gloopVoices"].get(id);
            if (now&& now.source == source && !now.paused) {
                Module["gloopVoices"].delete(id); // ended: forgotten
                Module["gloopDuck"]();
            }
        };
        source.start(0, offset);
        voice.source = source;
        voice.gain = gain;
        voice.started = audio.context.currentTime - offset;
        voice.waiting = false;
        Module["gloopDuck"]();
    };
    if (ready && !voice.paused) {
        Module["gloopVoiceStart"](id, voice);
        return 1;
    }
    return 0;
});

EM_JS(void, gloop_web_audio_volume, (double id, float volume), {
    const voice = Module["gloopVoices"] && Module["gloopVoices"].get(id);
    if (voice) {
        voice.volume = volume;
        if (voice.gain) {
            voice.gain.gain.value = volume;
        }
    }
});

EM_JS(void, gloop_web_audio_stop, (double id), {
    const voices = Module["gloopVoices"];
    const voice = voices && voices.get(id);
    if (voice) {
        voices.delete(id);
        if (voice.source) {
            voice.source.onended = null;
            voice.source.stop();
        }
    }
});

// Pausing stops the sources where they are and remembers how far they had come; going on starts
// new sources from there.
EM_JS(void, gloop_web_audio_pause, (int paused), {
    Module["gloopVoicesPaused"] = !!paused;
    const voices = Module["gloopVoices"];
    const audio = Module["gloopAudio"];
    if (!voices || !audio || !audio.context) {
        return;
    }
    voices.forEach(function(voice, id) {
        if (paused && !voice.paused) {
            voice.paused = true;
            if (voice.source) {
                voice.offset = audio.context.currentTime - voice.started;
                voice.source.onended = null;
                voice.source.stop();
                voice.source = null;
                voice.waiting = true;
                if (!voice.loop && voice.offset >= audio.buffers.get(voice.name).duration) {
                    voices.delete(id);
                }
            }
        } else if (!paused && voice.paused) {
            voice.paused = false;
        }
    });
});

// Starts the waiting voices whose buffer is decoded, once the context is unlocked.
EM_JS(void, gloop_web_audio_update, (), {
    const voices = Module["gloopVoices"];
    const audio = Module["gloopAudio"];
    if (!voices || !audio || !audio.context ||
            audio.context.state != "running" || Module["gloopVoicesPaused"]) {
        return;
    }
    voices.forEach(function(voice, id) {
        if (voice.waiting && !voice.paused && audio.buffers && audio.buffers.get(voice.name)) {
            Module["gloopVoiceStart"](id, voice);
        }
    });
    if (Module["gloopDuck"]) {
        Module["gloopDuck"]();
    }
});

EM_JS(double, gloop_web_audio_now, (), { return performance.now() / 1000; });
// clang-format on

namespace gloop {

std::uint64_t WebAudio::play(const std::string& clip, float volume, bool loop,
                             const SoundStart& how) {
    const double now = gloop_web_audio_now();
    std::erase_if(recent_,
                  [now](const Recent& r) { return now - r.started >= kRepeatWindowSeconds; });
    if (!loop && how.source != 0) {
        for (const Recent& r : recent_) {
            if (r.clip == clip && r.source == how.source) {
                return r.voice; // already sounding at full level
            }
        }
    }
    const std::uint64_t voice = ++next_voice_;
    const int started = gloop_web_audio_play(
        static_cast<double>(voice), clip.c_str(), std::clamp(volume, 0.0f, 1.0f), loop ? 1 : 0,
        static_cast<int>(how.priority), static_cast<int>(kMaxVoices),
        static_cast<int>(kBurstVoices), static_cast<float>(std::pow(10.0, kDuckDb / 20.0)),
        static_cast<float>(kDuckAttackSeconds), static_cast<float>(kDuckReleaseSeconds),
        static_cast<float>(kDropFadeSeconds));
    if (!loop && how.source != 0) {
        recent_.push_back({clip, how.source, now, voice});
    }
    if (started == -1 && skipped_.insert(clip).second) {
        log_("sound \"" + clip + "\" is not decoded on the page (yet): it is skipped");
    }
    return voice;
}

void WebAudio::set_volume(std::uint64_t voice, float volume) {
    gloop_web_audio_volume(static_cast<double>(voice), std::clamp(volume, 0.0f, 1.0f));
}

void WebAudio::stop(std::uint64_t voice) {
    gloop_web_audio_stop(static_cast<double>(voice));
}

void WebAudio::set_paused(bool paused) {
    gloop_web_audio_pause(paused ? 1 : 0);
}

void WebAudio::update() {
    gloop_web_audio_update();
}

} // namespace gloop
