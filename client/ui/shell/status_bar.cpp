/*
 * Shows background work in one strip: two muted labels on the left for the log catch-up and
 * pending uploads, and one button on the right for the stages of an update. Each AppSignals event
 * goes to one handler that rewrites its widget's text and shows or hides it; the handlers share no
 * state beyond the widgets. The button stays disabled through download and failure and is enabled
 * by the ready event, after which a click is passed on as update_restart_clicked.
 */
#include "client/ui/shell/status_bar.h"

#include <cmath>
#include <cstdlib>

#include <QHBoxLayout>
#include <QPainter>
#include <QStyleOption>

#include "client/core/numbers.h"
#include "client/ui/app_signals.h"
#include "client/ui/theme.h"

namespace vardant::ui {

namespace {

QString label_style() { return QStringLiteral("color: %1; font-size: 11px;").arg(theme::TEXT_MUTED); }

QString update_button_style() {
    return QStringLiteral(
               "QPushButton { background: transparent; border: none; color: %1; font-size: 11px;"
               " padding: 0 4px; }"
               "QPushButton:hover { color: %2; }"
               "QPushButton:disabled { color: #888; }")
        .arg(theme::ACCENT, theme::ACCENT_HOVER);
}

// Starts hidden, which also takes it out of the layout until a handler shows it. Plain text keeps
// markup in a text from being interpreted.
QLabel* muted_label(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(label_style());
    label->hide();
    return label;
}

}  // namespace

StatusBar::StatusBar(AppSignals* app_signals, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("statusBar"));
    setFixedHeight(theme::STATUS_BAR_HEIGHT);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 0, 8, 0);
    layout->setSpacing(12);
    catchup_label_ = muted_label(this);
    upload_label_ = muted_label(this);
    update_btn_ = new QPushButton(this);
    update_btn_->setFlat(true);
    update_btn_->setCursor(Qt::PointingHandCursor);
    update_btn_->setStyleSheet(update_button_style());
    update_btn_->hide();
    layout->addWidget(catchup_label_);
    layout->addWidget(upload_label_);
    layout->addStretch();
    layout->addWidget(update_btn_);
    connect(update_btn_, &QPushButton::clicked, this, &StatusBar::update_restart_clicked);

    // The widgets exist and the click is connected by now, so a bar without signals can still be
    // driven by calling the handlers.
    if (app_signals == nullptr) return;
    connect(app_signals, &AppSignals::catchup_progress, this, &StatusBar::on_catchup_progress);
    connect(app_signals, &AppSignals::catchup_complete, this, &StatusBar::on_catchup_complete);
    connect(app_signals, &AppSignals::ingestion_status, this, &StatusBar::on_ingestion_status);
    connect(app_signals, &AppSignals::update_available, this, &StatusBar::on_update_available);
    connect(app_signals, &AppSignals::update_progress, this, &StatusBar::on_update_progress);
    connect(app_signals, &AppSignals::update_ready, this, &StatusBar::on_update_ready);
    connect(app_signals, &AppSignals::update_error, this, &StatusBar::on_update_error);
}

// Divides by 1024 until the value drops below it, and leaves the loop for GB, the largest unit:
// 1536 becomes 1.5 and reads "2 KB", while 2 TB still reads "2048.0 GB". The absolute value lets a
// negative size pick its unit the same way.
QString StatusBar::format_size(double bytes) {
    static const char* const units[] = {"B", "KB", "MB"};
    double value = bytes;
    for (const char* unit : units) {
        // The test against 1024 comes before the rounding: 1023.7 KB shows as "1024 KB".
        if (std::fabs(value) < 1024) {
            return QString::fromStdString(format_fixed(value, 0)) + ' ' + QLatin1String(unit);
        }
        value /= 1024;
    }
    return QString::fromStdString(format_fixed(value, 1)) + QStringLiteral(" GB");
}

int StatusBar::percent_of(double done, double total) {
    // Publishers default their totals to 0; an unknown total is no progress.
    if (!(total > 0)) return 0;
    // Rounded down, so 999 of 1000 reads 99 and not 100 before the end. There is no upper limit:
    // done above total gives more than 100.
    return static_cast<int>(std::floor(100.0 * done / total));
}

void StatusBar::on_catchup_progress(const chat::CatchupProgress& progress) {
    const int percent = percent_of(static_cast<double>(progress.parsed), static_cast<double>(progress.total));
    catchup_label_->setText(QStringLiteral("Catching up... %1%").arg(percent));
    catchup_label_->show();
}

void StatusBar::on_catchup_complete() { catchup_label_->hide(); }

// Each event carries the whole count, so the label is replaced and not added up; 0 hides it.
void StatusBar::on_ingestion_status(const ingestion::IngestionStatus& status) {
    if (status.pending == 0) {
        upload_label_->hide();
        return;
    }
    upload_label_->setText(QStringLiteral("%1 pending").arg(static_cast<qulonglong>(status.pending)));
    upload_label_->show();
}

void StatusBar::on_update_available(const updater::UpdateAvailable& update) {
    show_update_text(QStringLiteral("Downloading update (%1 files, %2)...")
                         .arg(update.file_count)
                         .arg(format_size(static_cast<double>(update.download_size))),
                     false);
}

void StatusBar::on_update_progress(const updater::UpdateProgress& progress) {
    const int percent = percent_of(progress.downloaded, progress.total);
    // Nothing to restart into while files still arrive.
    show_update_text(QStringLiteral("Downloading update... %1%").arg(percent), false);
}

// The one state in which the button is enabled. A later progress or error event disables it again
// through show_update_text().
void StatusBar::on_update_ready(const updater::UpdateReady& ready) {
    const QString version =
        ready.version.empty() ? QStringLiteral("?") : QString::fromStdString(ready.version);
    show_update_text(QStringLiteral("Update v%1 ready \u2014 click to restart").arg(version), true);
}

// The failure text sits on the disabled button, so it can be read but not clicked.
void StatusBar::on_update_error(const updater::UpdateError& error) {
    const QString text =
        error.error.empty() ? QStringLiteral("unknown") : QString::fromStdString(error.error);
    show_update_text(QStringLiteral("Update failed: ") + text, false);
}

// Every update event shows the button: once shown, it stays for the run.
void StatusBar::show_update_text(const QString& text, bool enabled) {
    update_btn_->setText(text);
    // A disabled QPushButton emits no clicked, so this flag alone decides whether
    // update_restart_clicked can go out.
    update_btn_->setEnabled(enabled);
    update_btn_->show();
}

void StatusBar::paintEvent(QPaintEvent*) {
    // A plain QWidget draws no style-sheet background of its own.
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

}  // namespace vardant::ui
