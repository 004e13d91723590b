// A modal question runs an event loop: what a page routes through its
// QuestionHold waits until the code that asked is done with the answer, the
// production port survives a parent that goes while its box is open, and the
// scripted port lets timers fire underneath a question as exec() does.
#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>
#include <QWidget>

#include <string>
#include <vector>

#include "client/ui/dialogs/dialog_port.h"
#include "client/ui/dialogs/question_hold.h"
#include "tests/support/ui/scripted_dialog_port.h"

namespace vardant::ui {
namespace {

using namespace std::chrono_literals;

TEST(QuestionHoldTest, HeldActionsRunInOrderOnceTheAskingCodeIsDone) {
    QObject owner;
    QuestionHold hold(owner);
    std::vector<std::string> ran;
    // With no question open the action runs inside the call itself, so "free" is recorded without
    // any event loop.
    hold.run_or_hold([&] { ran.push_back("free"); });
    EXPECT_EQ(ran, std::vector<std::string>{"free"}) << "nothing open: at once";
    {
        const auto asking = hold.open();
        hold.run_or_hold([&] { ran.push_back("timer"); });
        {
            // Open questions nest. Closing the inner one must not release "reply", because the
            // code behind the outer question is still at work.
            const auto nested = hold.open();
            hold.run_or_hold([&] { ran.push_back("reply"); });
        }
        EXPECT_TRUE(hold.holding()) << "the outer question is still open";
        EXPECT_EQ(ran.size(), 1U);
    }
    ran.push_back("answer handled");
    EXPECT_FALSE(hold.holding());
    // holding() is already false here, yet "timer" and "reply" are still queued and wait for the
    // event loop. A new action must join the queue behind them; run at once, it would make the
    // size 3 instead of 2 and break the order.
    hold.run_or_hold([&] { ran.push_back("late"); });
    EXPECT_EQ(ran.size(), 2U) << "behind the held ones, not before them";
    ASSERT_TRUE(QTest::qWaitFor([&] { return ran.size() == 5; }, 5000));
    EXPECT_EQ(ran, (std::vector<std::string>{"free", "answer handled", "timer", "reply", "late"}));
}

TEST(QuestionHoldTest, AQuestionAskedByAHeldActionHoldsTheRest) {
    QObject owner;
    QuestionHold hold(owner);
    std::vector<std::string> ran;
    {
        const auto asking = hold.open();
        hold.run_or_hold([&] {
            // This guard lives until the lambda returns, so the action added below is held
            // although the queue is already being worked off. It lands behind "second", which was
            // queued earlier, and that gives the order checked at the end.
            const auto again = hold.open();
            ran.push_back("asks again");
            hold.run_or_hold([&] { ran.push_back("during the second question"); });
        });
        hold.run_or_hold([&] { ran.push_back("second"); });
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return ran.size() == 3; }, 5000));
    EXPECT_EQ(ran, (std::vector<std::string>{"asks again", "second", "during the second question"}));
}

TEST(QtDialogPortTest, AParentThatGoesWhileItsBoxIsOpenAnswersNothing) {
    QtDialogPort port;
    {
        auto* parent = new QWidget;
        // A zero timer fires only once an event loop runs, and here that is the loop inside ask().
        // The parent is therefore deleted while the box is open, and nothing may touch it
        // afterwards.
        QTimer::singleShot(0, [parent] { delete parent; });
        EXPECT_EQ(port.ask(parent, QMessageBox::Question, QStringLiteral("Delete"), QStringLiteral("Sure?"),
                           {DialogButton::of(QMessageBox::Yes), DialogButton::of(QMessageBox::No)}, 0),
                  std::nullopt);
    }
    {
        auto* parent = new QWidget;
        QTimer::singleShot(0, [parent] { delete parent; });
        // question() returns a bool, so a vanished parent must read as a refusal, even though Yes
        // is the last argument.
        EXPECT_FALSE(port.question(parent, QStringLiteral("Delete"), QStringLiteral("Sure?"),
                                   QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes));
    }
}

TEST(ScriptedDialogPortTest, SpinningLetsTimersFireUnderneathEveryKindOfQuestion) {
    test::ScriptedDialogPort port;
    int fired = 0;
    // Each call starts one single-shot timer that adds one to the counter when an event loop lets
    // it fire.
    const auto arm = [&] { QTimer::singleShot(20ms, [&] { ++fired; }); };

    arm();
    port.ask(nullptr, QMessageBox::Question, QStringLiteral("t"), QString(), {}, 0);
    EXPECT_EQ(fired, 0) << "without spinning the answer comes at once";

    port.spin_while_open(100ms);
    const std::vector<std::function<void()>> questions = {
        [&] { port.ask(nullptr, QMessageBox::Question, QStringLiteral("t"), QString(), {}, 0); },
        [&] { port.question(nullptr, QStringLiteral("t"), QString(), QMessageBox::Yes, QMessageBox::Yes); },
        [&] { port.get_text(nullptr, QStringLiteral("t"), QString(), QString()); },
        [&] { port.ask_double(nullptr, QStringLiteral("t"), QString(), 1, 0, 2, 0); },
        [&] { port.open_file(nullptr, QStringLiteral("t"), QString()); },
    };
    // Draining this timer first matters: left pending, it could fire under the first question and
    // raise the counter by two instead of one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return fired == 1; }, 5000));  // the first timer, left over
    for (std::size_t i = 0; i < questions.size(); ++i) {
        const int before = fired;
        bool open_inside = false;
        // Both 20 ms timers fall inside the 100 ms spin, so this one reads the count while the
        // question is still open.
        QTimer::singleShot(20ms, [&] { open_inside = port.open_questions() == 1; });
        arm();
        questions[i]();
        EXPECT_EQ(fired, before + 1) << "question " << i;
        EXPECT_TRUE(open_inside) << "question " << i;
        EXPECT_EQ(port.open_questions(), 0);
    }
}

}  // namespace
}  // namespace vardant::ui
