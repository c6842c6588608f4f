/*
 * Runs queued tasks that produce strings on one lazily started worker thread, and each task hands
 * back its result through a future. Add queues a task and starts the worker on first use. Collect
 * lets the caller run queued tasks itself until its own result is ready, so work still finishes
 * when no thread could be started. The destructor stops the worker once its current task ends, and
 * the worker does not run tasks still queued.
 */
#include "engine/writer/background_work.h"

#include <chrono>
#include <system_error>
#include <utility>

TBackgroundWork::~TBackgroundWork()
{
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    added_.notify_one();
    if (thread_.joinable())
        thread_.join();
}

std::future<std::string> TBackgroundWork::Add(std::function<std::string()> work)
{
    TTask task(std::move(work));
    std::future<std::string> result = task.get_future();
    {
        const std::lock_guard lock(mutex_);
        queued_.push_back(std::move(task));
    }
    if (thread_.joinable()) {
        added_.notify_one();
        return result;
    }
    try {
        thread_ = std::thread(&TBackgroundWork::Run, this);
    } catch (const std::system_error&) {
        // No second thread: Collect does every piece on the caller's.
    }
    return result;
}

std::string TBackgroundWork::Collect(std::future<std::string>& result)
{
    while (result.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        TTask task = TakeNext();
        if (!task.valid()) {
            // The queue is empty but the result is not ready, so its task is running on the
            // worker.
            result.wait();
            break;
        }
        task();
    }
    return result.get();
}

TBackgroundWork::TTask TBackgroundWork::TakeNext()
{
    const std::lock_guard lock(mutex_);
    if (queued_.empty())
        return {};
    TTask task = std::move(queued_.front());
    queued_.pop_front();
    return task;
}

void TBackgroundWork::Run()
{
    for (;;) {
        TTask task;
        {
            std::unique_lock lock(mutex_);
            added_.wait(lock, [this] { return stopping_ || !queued_.empty(); });
            if (stopping_)
                return;
            task = std::move(queued_.front());
            queued_.pop_front();
        }
        task();
    }
}
