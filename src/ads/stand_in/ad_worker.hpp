// The stand-in ad networks' own thread: it holds functions until their delay has passed in real
// time, then posts them into the engine's inbox. It touches nothing else, so what the networks
// deliver always runs on the main thread.
#pragma once

#include "platform/core/inbox.hpp"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace gloop {

class AdWorker {
public:
    // `inbox` must outlive the worker.
    explicit AdWorker(Inbox& inbox);
    AdWorker(const AdWorker&) = delete;
    AdWorker& operator=(const AdWorker&) = delete;
    // Stops the thread; functions not yet posted are dropped.
    ~AdWorker();

    // Posts `fn` into the inbox `seconds` of real time from now. Thread-safe.
    void post_after(double seconds, std::function<void()> fn);

private:
    using Clock = std::chrono::steady_clock;
    struct Job {
        Clock::time_point due;
        std::uint64_t order;
        std::function<void()> fn;
    };
    void run();

    Inbox& inbox_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<Job> jobs_;
    std::uint64_t next_order_ = 0;
    bool stopping_ = false;
    std::thread thread_; // last: starts once everything above is ready
};

} // namespace gloop
