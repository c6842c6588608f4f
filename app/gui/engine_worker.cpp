#include "app/gui/engine_worker.h"

#include <atomic>

#include <QCoreApplication>
#include <QEventLoop>

TEngineWorker::TEngineWorker()
{
    FPool.setMaxThreadCount(1);
    // One thread for the life of the window, not one per file.
    FPool.setExpiryTimeout(-1);
}

TEngineWorker::~TEngineWorker()
{
    FPool.waitForDone();
}

void TEngineWorker::RunAndWait(const std::function<void()>& work)
{
    std::atomic<bool> done = false;
    std::exception_ptr failure;
    FPool.start([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        done.store(true, std::memory_order_release);
        // Wakes the waiting loop below.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [] {}, Qt::QueuedConnection);
    });
    // Not a QEventLoop: a request to quit the application must not cut the
    // wait short while the worker still uses the caller's data.
    while (!done.load(std::memory_order_acquire))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (failure)
        std::rethrow_exception(failure);
}
