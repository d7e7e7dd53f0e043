/*
 * Reads pictures ahead of use on one worker thread, with a mutex guarding the queue, the job being
 * read and the finished results. request() queues a job, run() reads it with the lock released and
 * stores the result, and take() hands that result over once. take() waits if its picture is just
 * being read, and reads it on the calling thread if it was not begun.
 */
#include "platform/backend/sdl/picture_loader.hpp"

#include <algorithm>

namespace gloop {

// The worker can enter run() at once, so the members it uses must be declared before worker_.
PictureLoader::PictureLoader(PathOf path_of)
    : path_of_(std::move(path_of)), worker_([this] { run(); }) {}

PictureLoader::~PictureLoader() {
    {
        std::lock_guard lock(mutex_);
        // Set under the lock so that the worker cannot miss it between testing its condition and
        // going to sleep.
        stop_ = true;
    }
    wake_.notify_all();
    worker_.join();
}

void PictureLoader::request(const std::string& name, double scale, bool urgent) {
    {
        std::lock_guard lock(mutex_);
        const auto same = [&](const Job& j) { return j.name == name && j.scale == scale; };
        if (auto it = done_.find(name); it != done_.end()) {
            if (it->second.scale == scale) {
                return;
            }
            done_.erase(it); // read for another window size
        }
        // A dropped read does not count as under way, since its result will be thrown away; the
        // picture has to be queued again.
        if ((reading_ && same(*reading_) && !reading_dropped_) ||
            std::any_of(queue_.begin(), queue_.end(), same)) {
            return;
        }
        std::erase_if(queue_, [&](const Job& j) { return j.name == name; });
        if (urgent) {
            queue_.push_front({name, scale});
        } else {
            queue_.push_back({name, scale});
        }
    }
    wake_.notify_one();
}

PictureLoader::Result PictureLoader::take(const std::string& name, double scale) {
    std::unique_lock lock(mutex_);
    for (;;) {
        if (auto it = done_.find(name); it != done_.end()) {
            if (it->second.scale == scale) {
                Result r = std::move(it->second.result);
                done_.erase(it);
                return r;
            }
            done_.erase(it); // read for another window size: of no use now
        }
        if (reading_ && reading_->name == name && reading_->scale == scale && !reading_dropped_) {
            // Waiting releases the lock, so everything is looked up again afterwards: the result
            // may have been dropped or taken meanwhile.
            finished_.wait(lock);
            continue;
        }
        break;
    }
    // Not begun: read here rather than wait behind the rest of the queue.
    std::erase_if(queue_, [&](const Job& j) { return j.name == name; });
    lock.unlock();
    // path_of_ runs here without the lock, possibly while the worker calls it too, so it must
    // allow concurrent calls.
    return read_ready_picture(path_of_(name), scale);
}

void PictureLoader::keep_only(const std::set<std::string, std::less<>>& keep) {
    std::lock_guard lock(mutex_);
    std::erase_if(queue_, [&](const Job& j) { return !keep.contains(j.name); });
    std::erase_if(done_, [&](const auto& entry) { return !keep.contains(entry.first); });
    if (reading_ && !keep.contains(reading_->name)) {
        // A read under way is not interrupted; run() discards its result when it ends.
        reading_dropped_ = true;
    }
}

std::size_t PictureLoader::finished() const {
    std::lock_guard lock(mutex_);
    return done_.size();
}

void PictureLoader::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
        if (stop_) {
            return;
        }
        reading_ = queue_.front();
        reading_dropped_ = false;
        queue_.pop_front();
        const Job job = *reading_;
        lock.unlock();
        Result result = read_ready_picture(path_of_(job.name), job.scale);
        lock.lock();
        if (!reading_dropped_) {
            done_[job.name] = Done{job.scale, std::move(result)};
        }
        reading_.reset();
        // Signalled for a dropped result too, or a take() waiting for it would sleep on instead of
        // reading the picture itself.
        finished_.notify_all();
    }
}

} // namespace gloop
