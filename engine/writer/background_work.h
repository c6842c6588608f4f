#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>

// Work handed to a second thread, done in the order it was added: the writer
// encrypts the next streams there while it writes the current one. Whoever
// waits for a result does queued work meanwhile, so both processor cores
// stay busy. The thread starts with the first piece of work.
class TBackgroundWork
{
public:
    TBackgroundWork() = default;
    TBackgroundWork(const TBackgroundWork&) = delete;
    TBackgroundWork& operator=(const TBackgroundWork&) = delete;
    // Waits for the piece being done; pieces not started are dropped (their
    // results report a broken promise).
    ~TBackgroundWork();

    std::future<std::string> Add(std::function<std::string()> work);
    // The result of a piece of work, or the exception it ended with; runs
    // queued pieces on this thread while that one is not done.
    std::string Collect(std::future<std::string>& result);

private:
    using TTask = std::packaged_task<std::string()>;

    void Run();
    // The oldest queued piece, or an invalid task when none is queued.
    TTask TakeNext();

    std::mutex mutex_;
    std::condition_variable added_;
    std::deque<TTask> queued_;
    bool stopping_ = false;
    std::thread thread_;
};
