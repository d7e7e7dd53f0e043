/*
 * Hands out shared clips by name at once and lets one worker thread fill them in place. A new clip
 * enters both the map, which finds it by name, and the line the worker takes from the front. The
 * mutex guards the map, the line, the failures and the stop flag, but is released while a clip is
 * decoded.
 */
#include "platform/backend/sdl/sound_loader.hpp"

#include <algorithm>
#include <utility>

namespace gloop {

SoundLoader::SoundLoader(Decode decode) : decode_(std::move(decode)), worker_([this] { run(); }) {}

SoundLoader::~SoundLoader() {
    {
        // Set under the mutex, so the worker cannot miss it between testing its condition and
        // going to sleep.
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    worker_.join();
}

// The caller holds the mutex. With a, b in line, asking for c first gives c, a, b; then b first
// gives b, c, a. A failed clip stays in the map, so it is not tried again until keep_only() drops
// it.
std::shared_ptr<DecodedClip> SoundLoader::queue(const std::string& name, bool first) {
    if (auto it = clips_.find(name); it != clips_.end()) {
        // A clip being decoded is also Pending but has left the line, hence the search below.
        if (first && it->second->state.load(std::memory_order_acquire) == DecodedClip::Pending) {
            // Wanted now: moved to the front if it is still waiting in line.
            if (auto q = std::find(queue_.begin(), queue_.end(), it->second); q != queue_.end()) {
                queue_.erase(q);
                queue_.push_front(it->second);
            }
        }
        return it->second;
    }
    auto clip = std::make_shared<DecodedClip>(name);
    clips_.emplace(name, clip);
    if (first) {
        queue_.push_front(clip);
    } else {
        queue_.push_back(clip);
    }
    return clip;
}

std::shared_ptr<const DecodedClip> SoundLoader::get(const std::string& name) {
    std::shared_ptr<const DecodedClip> clip;
    {
        std::lock_guard lock(mutex_);
        clip = queue(name, true);
    }
    wake_.notify_one();
    return clip;
}

std::shared_ptr<const DecodedClip> SoundLoader::find(const std::string& name) const {
    std::lock_guard lock(mutex_);
    const auto it = clips_.find(name);
    return it != clips_.end() ? it->second : nullptr;
}

void SoundLoader::prefetch(const std::set<std::string, std::less<>>& names) {
    {
        std::lock_guard lock(mutex_);
        for (const std::string& name : names) {
            queue(name, false);
        }
    }
    wake_.notify_one();
}

void SoundLoader::keep_only(const std::set<std::string, std::less<>>& keep) {
    std::lock_guard lock(mutex_);
    // A clip already taken by the worker is still finished, and its failure still reported.
    std::erase_if(queue_, [&](const auto& clip) { return !keep.contains(clip->name); });
    std::erase_if(clips_, [&](const auto& entry) { return !keep.contains(entry.first); });
}

std::vector<std::string> SoundLoader::take_failures() {
    std::lock_guard lock(mutex_);
    return std::exchange(failures_, {});
}

std::size_t SoundLoader::held() const {
    std::lock_guard lock(mutex_);
    return clips_.size();
}

std::size_t SoundLoader::decoded() const {
    std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(std::count_if(clips_.begin(), clips_.end(), [](const auto& e) {
        return e.second->state.load(std::memory_order_acquire) == DecodedClip::Ready;
    }));
}

void SoundLoader::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
        // Tested before the line, so clips still queued at shutdown stay undecoded.
        if (stop_) {
            return;
        }
        std::shared_ptr<DecodedClip> clip = std::move(queue_.front());
        queue_.pop_front();
        // Decoding without the lock keeps get() and the others from waiting for it.
        lock.unlock();
        auto result = decode_(clip->name);
        if (auto* samples = std::get_if<std::vector<float>>(&result)) {
            clip->fill(std::move(*samples));
            lock.lock();
        } else {
            clip->fail(std::get<std::string>(result));
            lock.lock();
            failures_.push_back(clip->name + ": " + clip->error);
        }
    }
}

} // namespace gloop
