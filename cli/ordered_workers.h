#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

// Runs work(0) .. work(count - 1) on up to `threads` worker threads, started
// in index order, while the calling thread takes the results in index order.
// With one thread nothing runs in the background: Take(i) runs work(i).
// work(i) starts only once every index listed in after[i] (each below i) has
// finished, for work that must not overlap. An exception from work is
// raised again by Take.
template <class TResult>
class TOrderedWorkers
{
public:
    TOrderedWorkers(int count, int threads, std::function<TResult(int)> work,
                    std::vector<std::vector<int>> after = {})
        : FWork(std::move(work)), FAfter(std::move(after)), FSlots(static_cast<size_t>(count))
    {
        FAfter.resize(FSlots.size());
        if (std::min(threads, count) <= 1)
            return;
        // Fewer threads than asked for (none at all: Take runs the work)
        // when the system has no more to give.
        try {
            for (int i = 0; i < std::min(threads, count); ++i)
                FThreads.emplace_back([this] { RunWorker(); });
        } catch (const std::system_error&) {
        }
    }

    TOrderedWorkers(const TOrderedWorkers&) = delete;
    TOrderedWorkers& operator=(const TOrderedWorkers&) = delete;

    // Stops handing out indexes and waits for the work in hand.
    ~TOrderedWorkers()
    {
        FStopped = true;
        for (std::thread& thread : FThreads)
            thread.join();
    }

    // The result of work(index), once it is there. Each index is taken once,
    // in order.
    TResult Take(int index)
    {
        if (FThreads.empty())
            RunOne(index);
        WaitFinished(index);
        TSlot& slot = FSlots.at(static_cast<size_t>(index));
        if (slot.Error)
            std::rethrow_exception(slot.Error);
        return std::move(*slot.Result);
    }

private:
    struct TSlot
    {
        std::optional<TResult> Result;
        std::exception_ptr Error;
        bool Finished = false;
    };

    void RunWorker()
    {
        for (int index = FNext++; index < static_cast<int>(FSlots.size()) && !FStopped;
             index = FNext++)
            RunOne(index);
    }

    void WaitFinished(int index)
    {
        std::unique_lock lock(FMutex);
        FChanged.wait(lock, [&] { return FSlots.at(static_cast<size_t>(index)).Finished; });
    }

    void RunOne(int index)
    {
        for (int earlier : FAfter[static_cast<size_t>(index)])
            WaitFinished(earlier);
        std::optional<TResult> result;
        std::exception_ptr error;
        try {
            result.emplace(FWork(index));
        } catch (...) {
            error = std::current_exception();
        }
        std::lock_guard lock(FMutex);
        TSlot& slot = FSlots[static_cast<size_t>(index)];
        slot.Result = std::move(result);
        slot.Error = error;
        slot.Finished = true;
        FChanged.notify_all();
    }

    std::function<TResult(int)> FWork;
    std::vector<std::vector<int>> FAfter;
    std::vector<TSlot> FSlots;
    std::mutex FMutex;
    std::condition_variable FChanged;
    std::atomic<int> FNext{0};
    std::atomic<bool> FStopped{false};
    std::vector<std::thread> FThreads;
};
