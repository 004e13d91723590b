#pragma once
// Stands in for the Qt dialog: records what the crash reporter asks it to
// show, answers as a test sets it up, and is registered while it lives.
#include <mutex>
#include <string>
#include <vector>

#include "client/core/crash_handler.h"

namespace vardant::test {

class FakeCrashPresenter : public crash_handler::CrashPresenter {
public:
    FakeCrashPresenter();  // registers itself
    ~FakeCrashPresenter() override;
    FakeCrashPresenter(const FakeCrashPresenter&) = delete;
    FakeCrashPresenter& operator=(const FakeCrashPresenter&) = delete;

    // How the next calls answer.
    void set_gui_thread(bool on_gui_thread);
    void set_show_result(bool shown);
    void set_queue_result(bool queued);

    std::vector<std::string> shown() const;
    std::vector<std::string> queued() const;

    bool on_gui_thread() const override;
    bool show_and_wait(const std::string& report) override;
    bool queue_show(const std::string& report) override;

private:
    mutable std::mutex mutex_;
    bool gui_thread_ = false;
    bool show_result_ = true;
    bool queue_result_ = true;
    std::vector<std::string> shown_;
    std::vector<std::string> queued_;
};

}  // namespace vardant::test
