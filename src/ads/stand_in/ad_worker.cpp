#include "ads/stand_in/ad_worker.hpp"

#include <algorithm>

namespace gloop {

AdWorker::AdWorker(Inbox& inbox) : inbox_(inbox), thread_([this] { run(); }) {}

AdWorker::~AdWorker() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void AdWorker::post_after(double seconds, std::function<void()> fn) {
    const auto delay = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(std::max(0.0, seconds)));
    {
        const std::lock_guard lock(mutex_);
        jobs_.push_back({Clock::now() + delay, next_order_++, std::move(fn)});
    }
    wake_.notify_all();
}

void AdWorker::run() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (jobs_.empty()) {
            wake_.wait(lock);
            continue;
        }
        auto next = std::min_element(jobs_.begin(), jobs_.end(), [](const Job& a, const Job& b) {
            return a.due != b.due ? a.due < b.due : a.order < b.order;
        });
        if (const Clock::time_point due = next->due; Clock::now() < due) {
            // A copy: the wait lets other threads in, and a post may move the jobs.
            wake_.wait_until(lock, due);
            continue; // a sooner job or the stop may have come in
        }
        std::function<void()> fn = std::move(next->fn);
        jobs_.erase(next);
        inbox_.post(std::move(fn));
    }
}

} // namespace gloop
