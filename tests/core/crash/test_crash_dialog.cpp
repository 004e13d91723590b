// The crash dialog and the Qt presenter, on the offscreen platform.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>

#include "client/core/chat_time.h"
#include "client/core/crash_handler.h"
#include "client/core/thread.h"
#include "client/ui/dialogs/crash_dialog.h"
#include "client/ui/dialogs/qt_crash_presenter.h"
#include "client/ui/guarded_application.h"
#include "tests/core/crash/crash_files.h"
#include "tests/support/fake_clock.h"
#include "tests/support/scoped_home.h"
#include "tests/support/temp_dir.h"

namespace vardant::ui {
namespace {

using namespace std::chrono_literals;

// Upper limit only: qWaitFor returns as soon as its condition holds, so a passing test does not
// spend this time.
constexpr int kWaitMs = 10000;
// Tests check the changed label straight after click(), before they run the event loop again, so
// the time can be short.
constexpr auto kShortFeedback = 30ms;
// UTF-8 and markup: both must reach the user and the file unchanged.
const std::string kReport = "Vardant Crash Report\nMessage: <b>caf\xc3\xa9</b> & more";

// Compares the label as it is now. A click changes it, so tests look a button up first and keep
// the pointer. Gives null when no button matches.
QPushButton* button_labelled(QWidget& parent, const QString& label) {
    for (auto* button : parent.findChildren<QPushButton*>()) {
        if (button->text() == label) return button;
    }
    return nullptr;
}

// Hidden dialogs are passed over, so one that was already closed but still exists does not count.
CrashDialog* visible_crash_dialog() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<CrashDialog*>(widget); dialog != nullptr && dialog->isVisible()) {
            return dialog;
        }
    }
    return nullptr;
}

// Needs a dialog that holds a text view. toStdString gives UTF-8, the encoding of kReport, so the
// two can be compared byte for byte.
std::string shown_report(CrashDialog& dialog) {
    return dialog.findChild<QPlainTextEdit*>()->toPlainText().toStdString();
}

// Fails in a slot, which Qt calls from inside notify().
class FailingReceiver : public QObject {
public:
    bool event(QEvent* event) override {
        // The throw leaves event() before the base class sees the event; events of other types are
        // handled as usual.
        if (event->type() == QEvent::User) fail();
        return QObject::event(event);
    }
    void fail() { throw std::runtime_error("slot failed"); }
};

// A modal dialog runs its own event loop, so a test cannot wait for it from
// outside: this timer, running inside that loop, notes what the dialog showed
// and closes it.
class DialogCloser {
public:
    // Must exist before the failure is set off, or nothing would close the modal dialog. The
    // default condition suits tests that only need the dialog seen and closed.
    explicit DialogCloser(std::function<bool()> condition = [] { return true; })
        : condition_(std::move(condition)) {
        timer_.setInterval(10);
        // Capturing `this` is sound because the connection ends with timer_, which is a member of
        // this object.
        QObject::connect(&timer_, &QTimer::timeout, [this] { close_visible(); });
        timer_.start();
    }

    bool seen() const { return seen_; }
    const std::string& report() const { return report_; }
    bool on_gui_thread() const { return on_gui_thread_; }
    // The condition's value at the moment the dialog was found.
    bool condition_when_seen() const { return condition_when_seen_; }

private:
    void close_visible() {
        CrashDialog* dialog = visible_crash_dialog();
        // Ticks before the dialog appears do nothing, and so do ticks after the first dialog was
        // handled, so the noted values stay those of the first.
        if (dialog == nullptr || seen_) return;
        report_ = shown_report(*dialog);
        // A widget belongs to the thread that created it, so this tells where the dialog was made.
        on_gui_thread_ = dialog->thread() == QCoreApplication::instance()->thread();
        condition_when_seen_ = condition_();
        seen_ = true;
        // Comes last: it ends the dialog's own loop, and everything the test reads must be noted
        // by then.
        dialog->reject();
    }

    std::function<bool()> condition_;
    QTimer timer_;
    bool seen_ = false;
    std::string report_;
    bool on_gui_thread_ = false;
    bool condition_when_seen_ = false;
};

// Gives each test a home, a working folder and an application of its own. Crash files go to the
// working folder, so a test can tell from its contents whether one was written.
class CrashDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous_folder_ = std::filesystem::current_path();
        std::filesystem::current_path(work_.path());
        // Only the first report of a run is presented, and that state outlives a test, so it has
        // to be cleared for the next one.
        crash_handler::reset_first_report_for_tests();
        app_ = std::make_unique<GuardedApplication>(argc_, argv_);
    }

    void TearDown() override {
        // Ends the application while the argument members below still exist. Does nothing when a
        // test has already destroyed it.
        app_.reset();
        // The working folder is shared by the whole process and must be put back for later tests.
        std::filesystem::current_path(previous_folder_);
    }

    test::ScopedHome home_;
    test::TempDir work_;
    std::unique_ptr<GuardedApplication> app_;

private:
    std::filesystem::path previous_folder_;
    // Qt needs argc and argv to stay valid as long as the application lives. Declared after app_,
    // these members would be destroyed before it, so TearDown resets app_ first.
    int argc_ = 1;
    char name_[8] = "tests";
    char* argv_[2] = {name_, nullptr};
};

TEST_F(CrashDialogTest, ShowsTheReportAsPlainTextAboveThreeButtons) {
    CrashDialog dialog(kReport);

    EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("Vardant \xe2\x80\x94 Unexpected Error"));
    EXPECT_EQ(dialog.minimumSize(), QSize(700, 500));
    EXPECT_TRUE(dialog.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(dialog.isModal());

    auto* view = dialog.findChild<QPlainTextEdit*>();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isReadOnly());
    // Equality with a text full of markup shows that the tags are kept as characters and not
    // rendered.
    EXPECT_EQ(shown_report(dialog), kReport);

    auto* intro = dialog.findChild<QLabel*>();
    ASSERT_NE(intro, nullptr);
    EXPECT_EQ(intro->text(),
              "An unexpected error occurred. The report below contains diagnostic information that can help "
              "resolve the issue.\nNo personal data is included.");

    // The indices below also pin the order of the buttons, not just their labels.
    const auto buttons = dialog.findChildren<QPushButton*>();
    ASSERT_EQ(buttons.size(), 3);
    EXPECT_EQ(buttons[0]->text(), "Copy to Clipboard");
    EXPECT_EQ(buttons[1]->text(), "Save to File");
    EXPECT_EQ(buttons[2]->text(), "Close");
    for (auto* button : buttons) EXPECT_EQ(button->cursor().shape(), Qt::PointingHandCursor);
}

TEST_F(CrashDialogTest, CopyPutsTheReportOnTheClipboardForAWhile) {
    CrashDialog dialog(kReport);
    dialog.set_feedback_duration(kShortFeedback);
    QPushButton* copy = button_labelled(dialog, "Copy to Clipboard");
    ASSERT_NE(copy, nullptr);

    // click() runs the button's handler before it returns, so clipboard and label can be checked
    // at once. The label goes back later, while qWaitFor runs the event loop.
    copy->click();

    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), kReport);
    EXPECT_EQ(copy->text(), "Copied!");
    EXPECT_TRUE(QTest::qWaitFor([&] { return copy->text() == "Copy to Clipboard"; }, kWaitMs));
}

TEST_F(CrashDialogTest, SaveWritesTheReportWhereTheUserChose) {
    test::FakeClock clock;
    // The proposed file name carries the clock's local time: 2024-03-04 05:06:07 becomes
    // 20240304-050607.
    clock.set_local(LocalDateTime{*ChatTime::from_fields(2024, 3, 4, 5, 6, 7), 0});
    CrashDialog dialog(kReport, clock);
    dialog.set_feedback_duration(kShortFeedback);
    QString proposed;
    const auto target = work_.path() / "chosen.txt";
    // Stands in for a file dialog, which would wait for a user. It returns another name than the
    // one proposed, so the check on the target shows that the chosen path is the one used.
    dialog.set_save_path_chooser([&](QWidget*, const QString& name) {
        proposed = name;
        return QString::fromStdString(target.string());
    });
    QPushButton* save = button_labelled(dialog, "Save to File");
    ASSERT_NE(save, nullptr);

    save->click();

    EXPECT_EQ(proposed, "vardant-crash-20240304-050607.txt");
    EXPECT_EQ(test::read_file(target), kReport);
    EXPECT_EQ(save->text(), "Saved!");
    EXPECT_TRUE(QTest::qWaitFor([&] { return save->text() == "Save to File"; }, kWaitMs));
}

TEST_F(CrashDialogTest, SaveCancelledWritesNothing) {
    CrashDialog dialog(kReport);
    // A chooser that returns no path counts as cancelled: the label must stay as it was.
    dialog.set_save_path_chooser([](QWidget*, const QString&) { return QString(); });
    QPushButton* save = button_labelled(dialog, "Save to File");
    ASSERT_NE(save, nullptr);

    save->click();

    EXPECT_EQ(save->text(), "Save to File");
    // This is also the current folder, so a file saved under a relative name would be noticed as
    // well.
    EXPECT_TRUE(std::filesystem::is_empty(work_.path()));
}

TEST_F(CrashDialogTest, SaveFailureShowsTheErrorAndKeepsIt) {
    CrashDialog dialog(kReport);
    dialog.set_feedback_duration(kShortFeedback);
    const auto good = QString::fromStdString((work_.path() / "good.txt").string());
    // The folder "missing" is not created, so a file in it cannot be opened for writing.
    const auto bad = QString::fromStdString((work_.path() / "missing" / "bad.txt").string());
    QString next = good;
    // Reads `next` at each click, so one chooser serves both the good and the bad save.
    dialog.set_save_path_chooser([&](QWidget*, const QString&) { return next; });
    QPushButton* save = button_labelled(dialog, "Save to File");
    QPushButton* copy = button_labelled(dialog, "Copy to Clipboard");
    ASSERT_NE(save, nullptr);
    ASSERT_NE(copy, nullptr);

    save->click();
    ASSERT_EQ(save->text(), "Saved!");
    next = bad;
    save->click();
    EXPECT_TRUE(save->text().startsWith("Error: ")) << save->text().toStdString();
    // "Error: " is 7 characters long; anything beyond that is the reason shown to the user.
    EXPECT_GT(save->text().size(), 7);

    // A revert still pending from "Saved!" would fire before the later copy's
    // revert; the error must outlast both.
    copy->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return copy->text() == "Copy to Clipboard"; }, kWaitMs));
    EXPECT_TRUE(save->text().startsWith("Error: ")) << save->text().toStdString();
}

TEST_F(CrashDialogTest, CloseButtonClosesTheDialog) {
    CrashDialog dialog(kReport);
    dialog.show();
    // A dialog that was not shown yet is invisible too, so the last check means something only
    // once the window is up.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));

    button_labelled(dialog, "Close")->click();

    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(CrashDialogTest, SlotFailingOnTheGuiThreadShowsTheDialogDirectly) {
    set_qt_app(*app_);
    // True only while sendEvent runs. A dialog opened from inside the failing call sees true; a
    // queued one would open during qWaitFor below and see false.
    bool inside_failing_call = false;
    DialogCloser closer([&] { return inside_failing_call; });
    FailingReceiver receiver;
    testing::internal::CaptureStderr();

    inside_failing_call = true;
    QEvent event(QEvent::User);
    // Delivers the event on this thread and returns only after the dialog was closed. The
    // exception must not come out of it: the event is reported as not handled instead.
    const bool handled = QCoreApplication::sendEvent(&receiver, &event);
    inside_failing_call = false;

    ASSERT_TRUE(QTest::qWaitFor([&] { return closer.seen(); }, kWaitMs));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(handled);
    EXPECT_TRUE(closer.condition_when_seen())
        << "the dialog was queued instead of shown from the failing call";
    EXPECT_TRUE(closer.on_gui_thread());
    EXPECT_NE(closer.report().find("\nType:    std::runtime_error\nMessage: slot failed\n"),
              std::string::npos);
    // A failure on the main thread gets no thread line.
    EXPECT_EQ(closer.report().find("Thread:"), std::string::npos);
    // Nothing but the report and a line end: a report that was shown does not announce a saved
    // file.
    EXPECT_EQ(err, closer.report() + "\n");
    EXPECT_TRUE(test::crash_files_in(work_.path()).empty());
}

TEST_F(CrashDialogTest, WorkerFailureOpensTheDialogOnTheGuiThread) {
    crash_handler::install();
    set_qt_app(*app_);
    DialogCloser closer;
    testing::internal::CaptureStderr();

    // The join must return although nobody has closed a dialog yet: the worker only queues the
    // report, and the dialog opens once qWaitFor runs the event loop on this thread.
    start_thread(
        "ocr-scan", [] { throw std::runtime_error("scan failed"); }, true)
        .join();

    ASSERT_TRUE(QTest::qWaitFor([&] { return closer.seen(); }, kWaitMs));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(closer.on_gui_thread());
    EXPECT_NE(closer.report().find("\nThread:    ocr-scan\n"), std::string::npos) << closer.report();
    EXPECT_EQ(err, closer.report() + "\n");
    EXPECT_TRUE(test::crash_files_in(work_.path()).empty());
}

TEST_F(CrashDialogTest, DestroyedApplicationNoLongerShowsReports) {
    set_qt_app(*app_);
    // The application was registered as the place to show reports. Once it is gone the reporter
    // must not use it, so the report falls back to a file.
    app_.reset();
    testing::internal::CaptureStderr();

    try {
        throw std::runtime_error("after the end");
    } catch (...) {
        crash_handler::report_current_exception();
    }

    const std::string err = testing::internal::GetCapturedStderr();
    const auto files = test::crash_files_in(work_.path());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_NE(err.find("Crash report saved to: " + files[0].string()), std::string::npos);
}

}  // namespace
}  // namespace vardant::ui
