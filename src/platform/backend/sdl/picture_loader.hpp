// Reads ready pictures (ready_picture.hpp) on a worker thread, ahead of the frames that draw
// them: while one scene plays, the next one's pictures come off the disk. The painter asks for
// a picture when it needs it and gets it at once when the worker has read it, waits when the
// worker is reading it, and reads it itself when the worker has not begun it.
//
// The worker only reads files into memory it owns until take() hands them over; everything
// else (textures, the frame, the engine) stays on the main thread. Needs no SDL.
#pragma once

#include "platform/backend/sdl/ready_picture.hpp"

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <variant>

namespace gloop {

class PictureLoader {
public:
    using Result = std::variant<ReadyPicture, std::string>; // the picture, or what is wrong
    // Where a picture's file is, by asset name.
    using PathOf = std::function<std::string(const std::string& name)>;

    explicit PictureLoader(PathOf path_of);
    PictureLoader(const PictureLoader&) = delete;
    PictureLoader& operator=(const PictureLoader&) = delete;
    // Stops the worker after the file it is reading, if any.
    ~PictureLoader();

    // Queues a picture to be read at `scale` (read_ready_picture); `urgent` ones go first.
    // Asking again for a queued or finished picture at the same scale changes nothing.
    void request(const std::string& name, double scale, bool urgent);
    // The picture at `scale`; the caller owns it from now on.
    Result take(const std::string& name, double scale);
    // Drops queued and finished pictures whose names are not in `keep`.
    void keep_only(const std::set<std::string, std::less<>>& keep);
    // Pictures read and not yet taken.
    std::size_t finished() const;

private:
    struct Job {
        std::string name;
        double scale = 1;
    };
    struct Done {
        double scale = 1;
        Result result;
    };
    void run();

    PathOf path_of_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;     // the worker: a job is queued, or stop
    std::condition_variable finished_; // take(): the worker finished its job
    std::deque<Job> queue_;
    std::optional<Job> reading_;   // the worker's job now
    bool reading_dropped_ = false; // keep_only dropped the job being read
    std::map<std::string, Done, std::less<>> done_;
    bool stop_ = false;
    std::thread worker_; // last: it starts once everything above is made
};

} // namespace gloop
