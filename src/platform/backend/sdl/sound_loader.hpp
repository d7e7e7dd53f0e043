// Decodes sound clips on a worker thread into the form the mixer plays (DecodedClip), ahead of
// the frames that play them: while one scene plays, the next one's sounds are decoded. Asking
// for a clip never decodes on the caller's thread: a clip not decoded yet comes back Pending
// (queued first in line) and its voice waits for it. Clips no scene in use names are let go.
//
// The worker only fills the clips it is given; the mixer, the engine and the device stay with
// their own threads. The decoding itself is the caller's (SDL's WAV reader for the desktop).
#pragma once

#include "platform/media/voice_mixer.hpp"

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <variant>
#include <vector>

namespace gloop {

class SoundLoader {
public:
    // The clip's samples in the mixer's format, or what is wrong with it. Runs on the worker.
    using Decode =
        std::function<std::variant<std::vector<float>, std::string>(const std::string& name)>;

    explicit SoundLoader(Decode decode);
    SoundLoader(const SoundLoader&) = delete;
    SoundLoader& operator=(const SoundLoader&) = delete;
    // Stops the worker after the clip it is decoding, if any.
    ~SoundLoader();

    // The clip, decoded, being decoded or queued now (ahead of the clips prefetched).
    std::shared_ptr<const DecodedClip> get(const std::string& name);
    // The clip if held (decoded or not), else null; queues nothing.
    std::shared_ptr<const DecodedClip> find(const std::string& name) const;
    // Queues the clips of `names` not held yet, behind those already queued.
    void prefetch(const std::set<std::string, std::less<>>& names);
    // Lets go of the clips not in `keep` (queued ones are not decoded); a voice that still plays
    // one keeps it until it ends.
    void keep_only(const std::set<std::string, std::less<>>& keep);
    // Clips that failed since the last call: "name: why", for the main thread to log.
    std::vector<std::string> take_failures();
    // Clips held, and those of them decoded.
    std::size_t held() const;
    std::size_t decoded() const;

private:
    std::shared_ptr<DecodedClip> queue(const std::string& name, bool first);
    void run();

    Decode decode_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::map<std::string, std::shared_ptr<DecodedClip>, std::less<>> clips_;
    std::deque<std::shared_ptr<DecodedClip>> queue_;
    std::vector<std::string> failures_;
    bool stop_ = false;
    std::thread worker_; // last: it starts once everything above is made
};

} // namespace gloop
