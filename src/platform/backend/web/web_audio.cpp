#include "platform/backend/web/web_audio.hpp"

#include <emscripten/emscripten.h>

#include <algorithm>

// The voices live on the page's side, in Module.gloopVoices: id -> {name, loop, volume, source,
// gain, started (context time), offset (seconds into the buffer), waiting, paused}.

// The page's side is JavaScript, which clang-format would break (=== is no C++ token).
// clang-format off
// Starts voice `id`: 1 started, 0 not yet (a looping voice then waits), -1 skipped (no buffer
// for a one-shot sound, or no audio on the page).
EM_JS(int, gloop_web_audio_play, (double id, const char* name, float volume, int loop), {
    const audio = Module["gloopAudio"];
    if (!audio || !audio.context) {
        return -1;
    }
    const voices = Module["gloopVoices"] || (Module["gloopVoices"] = new Map());
    const voice = {
        name : UTF8ToString(name),
        loop : !!loop,
        volume : volume,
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
    voices.set(id, voice);
    Module["gloopVoiceStart"] = Module["gloopVoiceStart"] || function(id, voice) {
        const audio = Module["gloopAudio"];
        const buffer = audio.buffers.get(voice.name);
        const source = audio.context.createBufferSource();
        source.buffer = buffer;
        source.loop = voice.loop;
        const gain = audio.context.createGain();
        gain.gain.value = voice.volume;
        source.connect(gain);
        gain.connect(audio.context.destination);
        const offset = voice.loop ? voice.offset % buffer.duration : voice.offset;
        source.onended = function() {
            const now = Module["gloopVoices"].get(id);
            if (now&& now.source == source && !now.paused) {
                Module["gloopVoices"].delete(id); // ended: forgotten
            }
        };
        source.start(0, offset);
        voice.source = source;
        voice.gain = gain;
        voice.started = audio.context.currentTime - offset;
        voice.waiting = false;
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
});
// clang-format on

namespace gloop {

std::uint64_t WebAudio::play(const std::string& clip, float volume, bool loop) {
    const std::uint64_t voice = ++next_voice_;
    const int started = gloop_web_audio_play(static_cast<double>(voice), clip.c_str(),
                                             std::clamp(volume, 0.0f, 1.0f), loop ? 1 : 0);
    if (started < 0 && skipped_.insert(clip).second) {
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
