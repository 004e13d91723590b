// The self-update as the user meets it: the title-bar button and tray message
// for an announcement, the update dialog, the reminder and dismissal the
// settings keep across runs, and the question before a restart from the status
// bar. The update checker applies only a download of this run; "update_apply"
// quits the program, which then shuts down in order.
#include <nlohmann/json.hpp>

#include <QMessageBox>
#include <QTimer>
#include <algorithm>
#include <limits>

#include "client/core/app_services.h"
#include "client/core/clock.h"
#include "client/core/config.h"
#include "client/core/event_bus.h"
#include "client/core/iso_time.h"
#include "client/core/regex.h"
#include "client/ui/dialogs/dialog_port.h"
#include "client/ui/shell/main_window.h"
#include "client/ui/shell/title_bar.h"
#include "client/ui/shell/tray_port.h"
#include "client/ui/shell/update_flow_state.h"

namespace vardant::ui {

namespace {

using namespace std::chrono;

// The wait before update_apply_event is published, once the user has agreed and the download is
// ready, whichever of the two comes last.
constexpr milliseconds kApplyDelay{500};
constexpr hours kRemindAfter{6};
constexpr char kChecksFailing[] =
    "Update checks are failing. You may need to download the latest version manually.";

// Milliseconds until `at`, whole ones, clamped to what a Qt timer takes.
int timer_ms_until(sys_time<microseconds> at, system_clock::time_point now) {
    // Rounds down: 1500.7 ms left becomes 1500. A time already past gives a negative count, which
    // the clamp turns into 0. The upper limit is the largest int, a little under 25 days, so a
    // reminder further off would fire at that limit.
    const auto left = floor<milliseconds>(at - time_point_cast<microseconds>(now)).count();
    return static_cast<int>(std::clamp<long long>(left, 0, std::numeric_limits<int>::max()));
}

}  // namespace

// Reads a stored reminder time as UTC, or gives nothing for text that is empty or malformed. The
// shape demands date, time and an offset, either Z or signed hours and minutes, with up to six
// digits of fraction.
std::optional<sys_time<microseconds>> read_remind_at(std::string_view text) {
    static const Regex shape(
        R"(^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}(\.[0-9]{1,6})?(Z|[+-][0-9]{2}:[0-9]{2})\z)");
    if (!shape.search(text)) return std::nullopt;
    const auto time = parse_iso_time(text);
    // Without an offset the time could not be placed on the UTC clock it is compared with.
    if (!time || !time->offset_minutes) return std::nullopt;
    return time->to_utc();
}

// Takes up a reminder that an earlier run stored. Needs remind_timer_ to exist.
void MainWindow::check_pending_remind() {
    const std::string stored = services_.settings().update_remind_at();
    if (stored.empty()) return;
    const auto at = read_remind_at(stored);
    if (!at) return;
    const auto now = services_.clock().utc_now();
    // A reminder that came due while the program was closed starts no timer. on_update_available
    // sees that its time has passed and shows the update at once.
    if (*at <= time_point_cast<microseconds>(now)) return;
    remind_timer_->start(timer_ms_until(*at, now));
}

void MainWindow::on_update_available(const updater::UpdateAvailable& data) {
    // Recorded before the checks below, so the dialog and a later reminder have the details even
    // if the announcement is held back now.
    update_flow_->pending_update = data;
    // Compares for equality only: a dismissed version stays quiet, while one with a different
    // version text gets through.
    if (services_.settings().update_dismissed_version() == data.version) return;
    if (const auto at = read_remind_at(services_.settings().update_remind_at())) {
        const auto now = services_.clock().utc_now();
        if (*at > time_point_cast<microseconds>(now)) {
            // A reminder two hours ahead starts the timer with 7,200,000 ms, and the notice comes
            // from send_update_reminder_toast instead.
            remind_timer_->start(timer_ms_until(*at, now));
            return;
        }
    }
    show_update_indicator(QString::fromStdString(data.version));
}

void MainWindow::show_update_indicator(const QString& version) {
    title_bar_->show_update_available(version);
    // The title-bar mark appears even when there is no tray to show the message.
    if (tray_) {
        tray_->show_message(QStringLiteral("Update Available"),
                            QStringLiteral("Vardant v%1 is ready to install.").arg(version),
                            QSystemTrayIcon::Information, 8000);
    }
}

void MainWindow::on_update_progress(const updater::UpdateProgress& data) {
    // Kept whether or not a dialog is open, so one opened later can start from the newest record.
    update_flow_->last_download = data;
    if (update_flow_->dialog && update_flow_->dialog->isVisible())
        update_flow_->dialog->on_update_progress(data);
}

void MainWindow::on_update_ready(const updater::UpdateReady& data) {
    update_flow_->last_download = data;
    if (update_flow_->dialog && update_flow_->dialog->isVisible())
        update_flow_->dialog->on_update_ready(data);
    // If the user asked for the update while it was still downloading, this is where the request
    // is carried out. A download that finishes first waits for on_dialog_update.
    if (!update_flow_->user_wants_update) return;
    QTimer::singleShot(kApplyDelay, this, [this] { services_.bus().publish(updater::update_apply_event); });
}

void MainWindow::on_update_error(const updater::UpdateError& data) {
    update_flow_->last_download = data;
    if (update_flow_->dialog && update_flow_->dialog->isVisible())
        update_flow_->dialog->on_update_error(data);
    // Errors that are not critical reach an open dialog but raise no tray message.
    if (!data.critical || !tray_) return;
    tray_->show_message(
        QStringLiteral("Update Check Failed"),
        data.error.empty() ? QString::fromUtf8(kChecksFailing) : QString::fromStdString(data.error),
        QSystemTrayIcon::Warning, 10000);
}

void MainWindow::on_update_icon_clicked() {
    if (update_flow_->pending_update) open_update_dialog();
}

// Works without a pending update too: the dialog then gets a default UpdateAvailable.
void MainWindow::open_changelog_dialog() { open_update_dialog(true); }

void MainWindow::open_update_dialog(bool changelog_only) {
    auto* dialog = new UpdateDialog(update_flow_->pending_update.value_or(updater::UpdateAvailable{}),
                                    changelog_only, this);
    // The dialog is deleted after it closes, so the pointer must not be used once exec has
    // returned.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    update_flow_->dialog = dialog;
    // The changelog view always opens on the changelog; otherwise the newest record shows.
    if (!changelog_only) {
        // Brings a freshly opened dialog up to date by passing the last record to its matching
        // handler. A record of another type matches no branch and leaves the dialog as built.
        std::visit(
            [dialog](const auto& record) {
                using Record = std::decay_t<decltype(record)>;
                if constexpr (std::is_same_v<Record, updater::UpdateProgress>)
                    dialog->on_update_progress(record);
                if constexpr (std::is_same_v<Record, updater::UpdateReady>) dialog->on_update_ready(record);
                if constexpr (std::is_same_v<Record, updater::UpdateError>) dialog->on_update_error(record);
            },
            update_flow_->last_download);
    }
    // Connected before exec, which blocks until the dialog closes; later connections would miss
    // the user's choice.
    connect(dialog, &UpdateDialog::update_requested, this, &MainWindow::on_dialog_update);
    connect(dialog, &UpdateDialog::remind_requested, this, &MainWindow::on_dialog_remind);
    connect(dialog, &UpdateDialog::dismiss_requested, this, &MainWindow::on_dialog_dismiss);
    dialog->exec();
}

void MainWindow::on_dialog_update() {
    // Set before the check, so that on_update_ready applies the download if it is not finished
    // yet.
    update_flow_->user_wants_update = true;
    if (!std::holds_alternative<updater::UpdateReady>(update_flow_->last_download)) return;
    QTimer::singleShot(kApplyDelay, this, [this] { services_.bus().publish(updater::update_apply_event); });
}

void MainWindow::on_dialog_remind() {
    title_bar_->hide_update_indicator();
    const auto at = services_.clock().utc_now() + kRemindAfter;
    // The stored text has to keep a shape that read_remind_at accepts, or the reminder is lost at
    // the next start.
    services_.settings().set_update_remind_at(format_utc_isoformat(at, /*always_fraction*/ true));
    save_config(services_.settings(), config_path_);
    // Covers this run, while the stored time covers the next one. Six hours are 21,600,000 ms,
    // well within an int.
    remind_timer_->start(static_cast<int>(duration_cast<milliseconds>(kRemindAfter).count()));
}

void MainWindow::on_dialog_dismiss(const QString& version) {
    title_bar_->hide_update_indicator();
    // Stores the version and not a plain flag, so that a later, different version is announced
    // again.
    services_.settings().set_update_dismissed_version(version.toStdString());
    services_.settings().set_update_remind_at("");
    save_config(services_.settings(), config_path_);
}

void MainWindow::send_update_reminder_toast() {
    // Cleared even if no update has been announced in this run. The announcement, when it comes,
    // then finds no reminder in its way and shows at once.
    services_.settings().set_update_remind_at("");
    save_config(services_.settings(), config_path_);
    if (update_flow_->pending_update) {
        show_update_indicator(QString::fromStdString(update_flow_->pending_update->version));
    }
}

void MainWindow::on_update_restart() {
    // Nothing is published unless the user agrees. No delay is needed here, as the question has
    // already been closed by then.
    if (dialogs_.question(this, QStringLiteral("Update Ready"),
                          QStringLiteral("The update has been downloaded and is ready to install.\n\n"
                                         "The application will close and restart automatically.\nContinue?"),
                          QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes)) {
        services_.bus().publish(updater::update_apply_event);
    }
}

}  // namespace vardant::ui
