// The main thread's inbox: the one way for another thread (an ad network's worker) to reach game
// code. post() may be called from any thread; the engine drains the inbox at one fixed point of
// the frame (see docs/architecture.md), so everything posted runs on the main thread, in the
// order it was posted, and game code needs no locks.
#pragma once

#include <functional>
#include <mutex>
#include <vector>

namespace gloop {

class Inbox {
public:
    // Queues `fn` to run on the main thread at the next drain. Thread-safe.
    void post(std::function<void()> fn);
    // Runs everything posted before this call, in posting order; what those functions post runs
    // at the next drain, so a drain always ends. Main thread only. Returns how many ran.
    std::size_t drain();
    // Functions waiting for the next drain. Thread-safe.
    std::size_t pending() const;

private:
    mutable std::mutex mutex_;
    std::vector<std::function<void()>> queue_;
};

} // namespace gloop
