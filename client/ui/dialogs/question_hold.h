#pragma once
// A modal question (a box, a chooser, a number or text dialog) runs its own
// event loop: the asking page's timers still fire and its workers' answers
// still arrive while the user reads it. A page whose question is about state
// those could change routes them through its QuestionHold: while a question
// is open they wait, and once the code that asked has finished with the
// answer they run in the order they came, each deciding then whether it is
// still wanted. GUI thread only.
#include <QObject>

#include <deque>
#include <functional>

namespace vardant::ui {

class QuestionHold {
public:
    // Held actions run from `owner`'s event loop turn; none after it is gone.
    explicit QuestionHold(QObject& owner) : owner_(owner) {}
    QuestionHold(const QuestionHold&) = delete;
    QuestionHold& operator=(const QuestionHold&) = delete;

    // Holds while it lives; guards nest.
    class Guard {
    public:
        explicit Guard(QuestionHold& hold) : hold_(&hold) { ++hold.open_; }
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
        ~Guard() { hold_->close(); }

    private:
        QuestionHold* hold_;
    };
    [[nodiscard]] Guard open() { return Guard(*this); }

    bool holding() const { return open_ > 0; }
    // Runs `action` now, or once no question is open and the actions held
    // before it have run.
    void run_or_hold(std::function<void()> action);

private:
    void close();
    void release();

    QObject& owner_;
    int open_ = 0;
    bool releasing_ = false;
    std::deque<std::function<void()>> held_;
};

}  // namespace vardant::ui
