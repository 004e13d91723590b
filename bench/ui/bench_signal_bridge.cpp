// Queued delivery of one bus event to a GUI-thread receiver: a worker
// publishes, the bridge emits on the worker, Qt posts the call, and the GUI
// thread's event loop runs the receiver. A figure only; nothing asserts it.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QObject>
#include <condition_variable>
#include <mutex>

#include "client/core/thread.h"
#include "client/ui/app_signals.h"

namespace {

using namespace vardant;

QCoreApplication& application() {
    static int argc = 1;
    static char name[] = "ui_bench_signal_bridge";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

void BM_QueuedBusEventToGuiReceiver(benchmark::State& state) {
    application();
    EventBus bus;
    ui::AppSignals bridge;
    ui::wire_signals(bridge, bus);
    QObject receiver;
    long delivered = 0;
    QObject::connect(&bridge, &ui::AppSignals::catchup_progress, &receiver,
                     [&](const chat::CatchupProgress& progress) { delivered += progress.parsed; });

    std::mutex mutex;
    std::condition_variable wake;
    long requested = 0;
    bool stop = false;
    ThreadHandle publisher = start_thread("bench-publisher", [&] {
        long published = 0;
        for (;;) {
            std::unique_lock lock(mutex);
            wake.wait(lock, [&] { return stop || requested > published; });
            if (stop) return;
            ++published;
            lock.unlock();
            bus.publish(chat::catchup_progress_event, chat::CatchupProgress{1, 2});
        }
    });

    for (auto _ : state) {
        const long target = delivered + 1;
        {
            std::lock_guard lock(mutex);
            ++requested;
        }
        wake.notify_one();
        while (delivered < target) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    {
        std::lock_guard lock(mutex);
        stop = true;
    }
    wake.notify_one();
    publisher.join();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_QueuedBusEventToGuiReceiver);

}  // namespace
