#include "engine/writer/background_work.h"

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Each result belongs to its own piece, whichever thread did it and in
// whichever order they are collected.
TEST(BackgroundWork, EveryPieceGivesItsOwnResult)
{
    TBackgroundWork work;
    std::vector<std::future<std::string>> results;
    for (int i = 0; i < 50; ++i)
        results.push_back(work.Add([i] { return std::string(static_cast<std::size_t>(i), 'x'); }));
    for (int i = 49; i >= 0; --i)
        EXPECT_EQ(work.Collect(results[static_cast<std::size_t>(i)]).size(),
                  static_cast<std::size_t>(i));
}

TEST(BackgroundWork, AnExceptionReachesTheCollector)
{
    TBackgroundWork work;
    std::future<std::string> failing =
        work.Add([]() -> std::string { throw std::runtime_error("cipher failed"); });
    std::future<std::string> after = work.Add([] { return std::string("after"); });
    EXPECT_THROW(work.Collect(failing), std::runtime_error);
    EXPECT_EQ(work.Collect(after), "after");
}

// While the second thread is held up, the collector does the queued piece
// itself instead of waiting for it.
TEST(BackgroundWork, TheCollectorDoesQueuedWorkItself)
{
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> blockerStarted{false};
    TBackgroundWork work;
    std::future<std::string> blocker = work.Add([&] {
        blockerStarted = true;
        released.wait();
        return std::string("blocker");
    });
    while (!blockerStarted)
        std::this_thread::yield();
    const std::thread::id collector = std::this_thread::get_id();
    std::future<std::string> queued = work.Add([collector] {
        return std::string(std::this_thread::get_id() == collector ? "caller" : "worker");
    });
    EXPECT_EQ(work.Collect(queued), "caller");
    release.set_value();
    EXPECT_EQ(work.Collect(blocker), "blocker");
}

// Going away waits for the piece under way; a piece not started is dropped,
// and whoever holds its result is told so rather than left waiting.
TEST(BackgroundWork, GoingAwayLeavesNoResultWaiting)
{
    std::future<std::string> underWay;
    std::future<std::string> queued;
    std::promise<void> release;
    std::atomic<bool> started{false};
    std::future<void> released = release.get_future();
    {
        TBackgroundWork work;
        underWay = work.Add([&] {
            started = true;
            released.wait();
            return std::string("done");
        });
        queued = work.Add([] { return std::string("done"); });
        while (!started)
            std::this_thread::yield();
        release.set_value();
    }
    EXPECT_EQ(underWay.get(), "done");
    ASSERT_EQ(queued.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    try {
        EXPECT_EQ(queued.get(), "done");
    } catch (const std::future_error& error) {
        EXPECT_EQ(error.code(), std::future_errc::broken_promise);
    }
}

} // namespace
