#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QObject>
#include <QPointer>
#include <QThread>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "client/core/gui_handoff.h"

namespace vardant {
namespace {

// Records the thread it was destroyed on.
struct Witness {
    explicit Witness(QThread** destroyed_on) : destroyed_on(destroyed_on) {}
    ~Witness() { *destroyed_on = QThread::currentThread(); }
    QThread** destroyed_on;
};

// Turns the event loop until `done` holds or two minutes pass.
template <class Done>
bool run_until(Done done) {
    const QDeadlineTimer deadline(std::chrono::minutes(2));
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return done();
}

TEST(GuiHandoff, WithoutAnApplicationATaskIsRefused) {
    ASSERT_EQ(QCoreApplication::instance(), nullptr);
    bool ran = false;
    EXPECT_FALSE(post_to_gui([&ran] { ran = true; }));
    EXPECT_FALSE(ran);
}

// What the workers build (strings on the heap, a guarded pointer, a move-only
// value) is read on the GUI thread: every task runs there once, each worker's
// tasks in the order it posted them, and the captures die there too. Under
// the thread checker this is also the check that the hand-over is visible.
TEST(GuiHandoff, WorkersResultsReachTheGuiThreadWholeAndInOrder) {
    int argc = 1;
    char name[] = "gui_handoff_test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    prepare_gui_handoff();
    QObject receiver;
    const QPointer<QObject> guarded(&receiver);

    constexpr int kWorkers = 4;
    constexpr int kTasks = 500;
    std::vector<std::vector<std::string>> seen(kWorkers);
    int wrong_thread = 0;
    int lost_receiver = 0;
    QThread* witness_died_on = nullptr;
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w) {
        workers.emplace_back([&, w, guarded] {
            for (int i = 0; i < kTasks; ++i) {
                auto text = std::make_unique<std::string>(std::to_string(w) + ":" + std::to_string(i));
                ASSERT_TRUE(post_to_gui([&, w, guarded, text = std::move(text)] {
                    if (QThread::currentThread() != app.thread()) ++wrong_thread;
                    if (!guarded) ++lost_receiver;
                    seen[w].push_back(*text);
                }));
            }
            if (w == 0) post_to_gui([witness = std::make_unique<Witness>(&witness_died_on)] {});
        });
    }
    for (std::thread& worker : workers) worker.join();
    ASSERT_TRUE(run_until([&] {
        size_t total = 0;
        for (const auto& list : seen) total += list.size();
        return total == kWorkers * kTasks && witness_died_on != nullptr;
    }));
    EXPECT_EQ(wrong_thread, 0);
    EXPECT_EQ(lost_receiver, 0);
    EXPECT_EQ(witness_died_on, app.thread());
    for (int w = 0; w < kWorkers; ++w) {
        ASSERT_EQ(seen[w].size(), static_cast<size_t>(kTasks));
        for (int i = 0; i < kTasks; ++i) {
            EXPECT_EQ(seen[w][i], std::to_string(w) + ":" + std::to_string(i));
        }
    }
}

}  // namespace
}  // namespace vardant
