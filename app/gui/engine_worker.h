#pragma once

#include <exception>
#include <functional>
#include <optional>

#include <QThreadPool>

// Runs engine work on one background thread, one task at a time, while the
// user-interface thread keeps handling events, so the window repaints and
// stays responsive during a long file. Results come back to the caller on the
// user-interface thread.
class TEngineWorker
{
public:
    TEngineWorker();
    ~TEngineWorker();
    TEngineWorker(const TEngineWorker&) = delete;
    TEngineWorker& operator=(const TEngineWorker&) = delete;

    // Runs work on the worker thread and returns its result; an exception it
    // throws is thrown again here.
    template <typename Result>
    Result Run(const std::function<Result()>& work)
    {
        std::optional<Result> result;
        RunAndWait([&] { result.emplace(work()); });
        return std::move(*result);
    }

private:
    void RunAndWait(const std::function<void()>& work);

    QThreadPool FPool;
};
