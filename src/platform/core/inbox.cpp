#include "platform/core/inbox.hpp"

namespace gloop {

void Inbox::post(std::function<void()> fn) {
    if (!fn) {
        return;
    }
    const std::lock_guard lock(mutex_);
    queue_.push_back(std::move(fn));
}

std::size_t Inbox::drain() {
    std::vector<std::function<void()>> batch;
    {
        const std::lock_guard lock(mutex_);
        batch.swap(queue_);
    }
    // Run outside the lock: a function may post again, and other threads keep posting meanwhile.
    for (auto& fn : batch) {
        fn();
    }
    return batch.size();
}

std::size_t Inbox::pending() const {
    const std::lock_guard lock(mutex_);
    return queue_.size();
}

} // namespace gloop
