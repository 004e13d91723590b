/*
 * Registers itself with the crash handler and then plays both ends: the handler calls it with
 * reports, and the test sets the answers and reads the reports back. A mutex guards all of this
 * state, so the two sides may be on different threads.
 */
#include "tests/support/fake_crash_presenter.h"

namespace vardant::test {

FakeCrashPresenter::FakeCrashPresenter() { crash_handler::set_presenter(this); }

// Clears the registration without putting back an earlier presenter, so only one should live at a
// time.
FakeCrashPresenter::~FakeCrashPresenter() { crash_handler::set_presenter(nullptr); }

void FakeCrashPresenter::set_gui_thread(bool on_gui_thread) {
    std::lock_guard lock(mutex_);
    gui_thread_ = on_gui_thread;
}

void FakeCrashPresenter::set_show_result(bool shown) {
    std::lock_guard lock(mutex_);
    show_result_ = shown;
}

void FakeCrashPresenter::set_queue_result(bool queued) {
    std::lock_guard lock(mutex_);
    queue_result_ = queued;
}

std::vector<std::string> FakeCrashPresenter::shown() const {
    std::lock_guard lock(mutex_);
    return shown_;
}

std::vector<std::string> FakeCrashPresenter::queued() const {
    std::lock_guard lock(mutex_);
    return queued_;
}

bool FakeCrashPresenter::on_gui_thread() const {
    std::lock_guard lock(mutex_);
    return gui_thread_;
}

// Returns at once without waiting, and records the report even when the answer is false.
bool FakeCrashPresenter::show_and_wait(const std::string& report) {
    std::lock_guard lock(mutex_);
    shown_.push_back(report);
    return show_result_;
}

bool FakeCrashPresenter::queue_show(const std::string& report) {
    std::lock_guard lock(mutex_);
    queued_.push_back(report);
    return queue_result_;
}

}  // namespace vardant::test
