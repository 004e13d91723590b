#include "client/ui/dialogs/question_hold.h"

#include <QTimer>

namespace vardant::ui {

void QuestionHold::run_or_hold(std::function<void()> action) {
    // Behind held actions too: a late answer must not overtake an earlier one.
    if (open_ > 0 || !held_.empty()) {
        held_.push_back(std::move(action));
        return;
    }
    action();
}

void QuestionHold::close() {
    if (--open_ > 0 || held_.empty()) return;
    // Not from here: the code that asked still acts on the answer.
    QTimer::singleShot(0, &owner_, [this] { release(); });
}

void QuestionHold::release() {
    if (releasing_) return;
    releasing_ = true;
    while (open_ == 0 && !held_.empty()) {
        std::function<void()> action = std::move(held_.front());
        held_.pop_front();
        action();
    }
    releasing_ = false;
}

}  // namespace vardant::ui
