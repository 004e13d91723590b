/*
 * Starts the credential-store thread on the first post and queues tasks to an object living in it.
 * The shared state, guarded by one mutex, moves from started to a published context and finally to
 * ended, after which posts are refused for good.
 */
#include "client/platform/qt/keychain_thread.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "client/platform/host_hooks.h"

namespace vardant::platform {

struct KeychainThread::State {
    std::mutex mutex;
    std::condition_variable changed;
    bool started = false;
    bool ended = false;
    // Lives in the thread; tasks are queued to it.
    QObject* context = nullptr;
    QEventLoop* loop = nullptr;
    std::unique_ptr<HostThread> thread;
};

namespace {

constexpr auto kStopWait = std::chrono::seconds(5);

KeychainThread::State& state() {
    static auto* value = new KeychainThread::State();  // never destroyed: the thread may outlive statics
    return *value;
}

void run() {
    auto& shared = state();
    QEventLoop loop;
    QObject context;
    {
        std::lock_guard lock(shared.mutex);
        // The application may have ended before this thread got going; then nothing is published.
        if (shared.ended) return;
        shared.context = &context;
        shared.loop = &loop;
    }
    shared.changed.notify_all();
    loop.exec();
    {
        // Cleared under the lock while both objects still exist, so post() cannot queue to a
        // destroyed context.
        std::lock_guard lock(shared.mutex);
        shared.context = nullptr;
        shared.loop = nullptr;
        shared.ended = true;
    }
    shared.changed.notify_all();
}

// Runs in the application object's destructor, while Qt can still end the loop cleanly.
void stop_thread() {
    auto& shared = state();
    std::unique_ptr<HostThread> thread;
    {
        std::lock_guard lock(shared.mutex);
        // Queued, so a quit requested before exec() begins is still handled once the loop runs.
        if (shared.loop != nullptr) QMetaObject::invokeMethod(shared.loop, "quit", Qt::QueuedConnection);
        shared.ended = true;
        thread = std::move(shared.thread);
    }
    // Joined without the mutex, which run() needs for its last step.
    if (thread && !thread->join_for(kStopWait)) {
        log_line(LogLevel::warning, "Keychain", "The credential-store thread did not end in time");
    }
}

}  // namespace

KeychainThread& KeychainThread::instance() {
    static KeychainThread thread;
    return thread;
}

bool KeychainThread::post(std::function<void()> task) {
    auto& shared = state();
    std::unique_lock lock(shared.mutex);
    if (shared.ended || QCoreApplication::instance() == nullptr) return false;
    if (!shared.started) {
        shared.started = true;
        shared.thread = start_host_thread("credential-store", [] { run(); });
        qAddPostRoutine(&stop_thread);
    }
    // The first caller waits until run() publishes its context; the wait releases the mutex so
    // that it can.
    shared.changed.wait(lock, [&] { return shared.context != nullptr || shared.ended; });
    if (shared.context == nullptr) return false;
    return QMetaObject::invokeMethod(shared.context, std::move(task), Qt::QueuedConnection);
}

}  // namespace vardant::platform
