// The main of every widget test: one application object for the whole run,
// styled as the program styles it, and a crash presenter that turns any crash
// report made during a test (an exception escaping a slot or an event
// handler, a failing worker thread) into that test's failure, since such a
// report is otherwise only printed and the test would pass.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstddef>

#include "client/core/crash_handler.h"
#include "client/core/gui_handoff.h"
#include "client/ui/guarded_application.h"
#include "client/ui/theme.h"
#include "client/ui/theme_style.h"
#include "tests/support/fake_crash_presenter.h"
#include "tests/support/main/source_selection.h"

namespace {

class CrashReportCheck : public testing::EmptyTestEventListener {
public:
    explicit CrashReportCheck(const vardant::test::FakeCrashPresenter& presenter) : presenter_(presenter) {}

    void OnTestStart(const testing::TestInfo&) override {
        // Each test's first report must reach the presenter again.
        vardant::crash_handler::reset_first_report_for_tests();
        reports_before_ = report_count();
    }

    void OnTestEnd(const testing::TestInfo&) override {
        if (report_count() != reports_before_) {
            ADD_FAILURE() << "a crash report was made during this test";
        }
    }

private:
    std::size_t report_count() const { return presenter_.shown().size() + presenter_.queued().size(); }

    const vardant::test::FakeCrashPresenter& presenter_;
    std::size_t reports_before_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleMock(&argc, argv);
    if (!vardant::test::select_cases_by_source(argc, argv)) return 1;
    vardant::ui::GuardedApplication app(argc, argv);
    vardant::ui::theme::apply_application_look();
    vardant::prepare_gui_handoff();

    vardant::test::FakeCrashPresenter presenter;
    // Listeners added here are owned by GoogleTest.
    testing::UnitTest::GetInstance()->listeners().Append(new CrashReportCheck(presenter));
    return RUN_ALL_TESTS();
}
