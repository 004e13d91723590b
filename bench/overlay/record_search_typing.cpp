// A record, not a benchmark: typing 30 characters 100 ms apart into the
// in-game search bar while every search hangs. Prints how many searches
// started (the debounce should let exactly one through), how many
// "overlay-search" threads are alive, and the process's resident memory
// before and after.
#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <iostream>
#include <mutex>

#include <nlohmann/json.hpp>

#include "client/core/config.h"
#include "client/core/thread.h"
#include "client/overlay/search_overlay.h"
#include "tests/support/temp_dir.h"

namespace {

// Resident pages of this process times the usual page size, in KiB.
long resident_kib() {
    std::ifstream statm("/proc/self/statm");
    long size = 0;
    long resident = 0;
    statm >> size >> resident;
    return resident * 4;
}

int live_search_threads() {
    int live = 0;
    for (const auto& thread : vardant::active_threads())
        live += thread.alive && thread.name == "overlay-search";
    return live;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace vardant;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    test::TempDir dir;
    AppConfig config;
    std::mutex mutex;
    std::condition_variable released_cv;
    bool released = false;
    std::atomic<int> started{0};
    overlay::SearchOverlayArgs args{config, dir.path() / "config.json",     nullptr, nullptr,
                                    {},     std::chrono::milliseconds(300), nullptr};
    args.search = [&](const std::string&) {
        ++started;
        std::unique_lock lock(mutex);
        released_cv.wait(lock, [&] { return released; });
        return Json::array();
    };
    overlay::SearchOverlayWidget bar(args);
    bar.set_wants_visible(true);
    const long before = resident_kib();
    const int threads_before = live_search_threads();
    const std::string text = "arctic long blade mk two plus1";
    for (char c : text) {
        QTest::keyClick(bar.field(), c);
        QTest::qWait(100);
    }
    QTest::qWait(400);  // the debounce after the last key
    const long after = resident_kib();
    std::cout << "characters typed: " << text.size() << "\n"
              << "searches started: " << started.load() << "\n"
              << "live overlay-search threads: before " << threads_before << ", after "
              << live_search_threads() << "\n"
              << "resident memory: before " << before << " KiB, after " << after << " KiB" << std::endl;
    {
        std::lock_guard lock(mutex);
        released = true;
    }
    released_cv.notify_all();
    (void)QTest::qWaitFor([] { return live_search_threads() == 0; }, 10000);
    return 0;
}
