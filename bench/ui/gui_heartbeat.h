#pragma once
// How long the window's thread stops answering: a thread of the benchmark
// posts a beat to the window's thread every `beat`, and the figure is the
// longest any beat waited to run.
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "client/core/thread.h"
#include "tests/support/ui/event_waits.h"

namespace vardant::bench {

class GuiHeartbeat {
public:
    explicit GuiHeartbeat(std::chrono::milliseconds beat) {
        thread_ = start_thread("stall-heartbeat", [this, beat] {
            while (!stop_) {
                const auto posted = std::chrono::steady_clock::now();
                ++posted_;
                QTimer::singleShot(0, &receiver_, [this, posted] {
                    const auto waited = std::chrono::duration_cast<std::chrono::microseconds>(
                        std::chrono::steady_clock::now() - posted);
                    worst_us_ = std::max<long long>(worst_us_, waited.count());
                    ++answered_;
                });
                std::this_thread::sleep_for(beat);
            }
        });
    }
    ~GuiHeartbeat() {
        stop_ = true;
        thread_.join();
    }
    GuiHeartbeat(const GuiHeartbeat&) = delete;
    GuiHeartbeat& operator=(const GuiHeartbeat&) = delete;

    // Lets every beat posted so far run, then gives the longest wait since
    // the last call, in milliseconds.
    double take_worst_ms() {
        const long long posted = posted_;
        (void)test::run_events_until([&] { return answered_.load() >= posted; }, 60'000);
        const double worst = static_cast<double>(worst_us_) / 1000.0;
        worst_us_ = 0;
        return worst;
    }

private:
    QObject receiver_;
    std::atomic<bool> stop_ = false;
    std::atomic<long long> posted_ = 0;
    std::atomic<long long> answered_ = 0;
    // Written and read on the window's thread only.
    long long worst_us_ = 0;
    ThreadHandle thread_;
};

}  // namespace vardant::bench
