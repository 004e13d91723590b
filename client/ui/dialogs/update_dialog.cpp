/*
 * Walks the user through an update on three stacked pages: what is new, the full changelog and the
 * progress. Choices leave as signals (dismiss, remind, update) and the dialog does no downloading
 * itself; the on_update_ methods bring the updater's news back in. Each of them records the new
 * state and calls show_progress, which also brings the progress page to the front whatever page
 * was open. That state then decides what update_now shows when it is clicked. In changelog-only
 * mode the dialog opens on the second page, without a way back to the first.
 */
#include "client/ui/dialogs/update_dialog.h"

#include <nlohmann/json.hpp>

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "client/ui/dialogs/changelog_list.h"
#include "client/ui/dialogs/dialog_look.h"
#include "client/ui/icons.h"
#include "client/ui/theme.h"
#include "client/updater/changelog.h"
#include "client/updater/format_size.h"
#include "client/updater/local_version.h"

namespace vardant::ui {

namespace {

// For display only: an empty version shows as a question mark, so a title never ends in a bare
// "v".
QString shown_version(const std::string& version) {
    return version.empty() ? QStringLiteral("?") : QString::fromStdString(version);
}

// The object name is what the dialog's style sheet selects on, so a page set up without this
// function would not get the dialog's background.
QVBoxLayout* page_layout(QWidget* page, int spacing) {
    page->setObjectName(QStringLiteral("updatePage"));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(spacing);
    return layout;
}

// A push button styled as a link. The padding is a parameter so that a link can line up with the
// text at the page's edge (0) or keep some room around it (8).
QPushButton* link_button(const QString& text, int horizontal_padding, QWidget* parent) {
    auto* button = make_dialog_button(
        text,
        QStringLiteral("QPushButton { background: transparent; border: none; color: %1; font-size: 12px;"
                       " text-align: left; padding: 4px %2px; }"
                       "QPushButton:hover { text-decoration: underline; }")
            .arg(theme::ACCENT)
            .arg(horizontal_padding),
        parent);
    return button;
}

// Builds the line from the parts that are known, for example "Current: v1.2.0 • 12 files" when the
// size is 0. A size or file count of 0 counts as unknown and is left out, and the separators come
// from join, so none is left dangling. An empty current version is replaced by the locally
// installed one.
QString subtitle_of(const updater::UpdateAvailable& update) {
    const std::string current =
        update.current_version.empty() ? updater::get_local_version() : update.current_version;
    QStringList parts{QStringLiteral("Current: v") + QString::fromStdString(current)};
    if (update.download_size != 0)
        parts << QString::fromStdString(updater::format_size(update.download_size));
    if (update.file_count != 0) parts << QStringLiteral("%1 files").arg(update.file_count);
    return parts.join(QStringLiteral(" • "));
}

}  // namespace

// The argument is moved into update_ before the body runs, so the body and the page builders must
// read the member, not the parameter.
UpdateDialog::UpdateDialog(updater::UpdateAvailable update, bool changelog_only, QWidget* parent)
    : QDialog(parent), update_(std::move(update)), changelog_only_(changelog_only) {
    setWindowTitle(changelog_only
                       ? QStringLiteral("Changelog")
                       : QStringLiteral("Update Available — v") + QString::fromStdString(update_.version));
    setMinimumSize(520, 400);
    resize(560, 500);
    // The pages are plain widgets, which the application sheet paints in PRIMARY.
    setStyleSheet(
        QStringLiteral("QDialog, QWidget#updatePage { background: %1; } QLabel { background: transparent; }")
            .arg(theme::SECONDARY));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    // Has to exist before the pages are built, because build_progress_page already calls
    // show_progress, which uses it.
    pages_ = new QStackedWidget(this);
    // The order of these calls sets the page indexes and must agree with the PAGE_ constants.
    pages_->addWidget(build_main_page());
    pages_->addWidget(build_changelog_page());
    pages_->addWidget(build_progress_page());
    // Comes after all pages are built, since show_progress has tried to select the progress page
    // by then and the opening page must win.
    pages_->setCurrentIndex(changelog_only ? PAGE_CHANGELOG : PAGE_MAIN);
    root->addWidget(pages_);
}

int UpdateDialog::current_page() const { return pages_->currentIndex(); }

// Builds the opening page. It is built in changelog-only mode too, so the indexes stay the same
// and update_button_ always points to a button.
QWidget* UpdateDialog::build_main_page() {
    auto* page = new QWidget(this);
    auto* layout = page_layout(page, 12);

    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    auto* icon = new QLabel(page);
    icon->setFixedSize(32, 32);
    icon->setPixmap(icons::svg_pixmap(QString::fromUtf8(icons::UPDATE), theme::ACCENT, 32));
    header->addWidget(icon, 0, Qt::AlignTop);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(make_plain_label(
        QStringLiteral("Vardant v") + shown_version(update_.version),
        QStringLiteral("color: %1; font-size: 18px; font-weight: bold;").arg(theme::TEXT), page));
    auto* subtitle = make_plain_label(
        subtitle_of(update_), QStringLiteral("color: %1; font-size: 12px;").arg(theme::TEXT_MUTED), page);
    subtitle->setObjectName(QStringLiteral("updateSubtitle"));
    titles->addWidget(subtitle);
    header->addLayout(titles, 1);
    layout->addLayout(header);

    layout->addWidget(make_separator(page));
    layout->addWidget(make_plain_label(
        QStringLiteral("What's new"),
        QStringLiteral("color: %1; font-size: 13px; font-weight: bold;").arg(theme::TEXT), page));
    // Same fallback as in subtitle_of, so the list starts from the version the subtitle names.
    // With 1.2.0 current, only entries above it are listed; the link below leads to the rest.
    const std::string current =
        update_.current_version.empty() ? updater::get_local_version() : update_.current_version;
    auto* list = make_changelog_list(entries_newer_than(update_.changelog, current),
                                     QStringLiteral("Changelog not available for this version."), page);
    list->setObjectName(QStringLiteral("newEntries"));
    layout->addWidget(list, 1);
    auto* full = link_button(QStringLiteral("View Full Changelog"), 0, page);
    connect(full, &QPushButton::clicked, this, [this] { pages_->setCurrentIndex(PAGE_CHANGELOG); });
    layout->addWidget(full, 0, Qt::AlignLeft);

    layout->addWidget(make_separator(page));
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    auto* dismiss = make_dialog_button(QStringLiteral("Dismiss"), secondary_button_style(), page);
    connect(dismiss, &QPushButton::clicked, this, [this] {
        // The version goes with the signal so the receiver knows which update was dismissed;
        // Remind Later sends none. Both signals go out before the dialog closes.
        emit dismiss_requested(QString::fromStdString(update_.version));
        close();
    });
    auto* remind = make_dialog_button(QStringLiteral("Remind Later"), secondary_button_style(), page);
    connect(remind, &QPushButton::clicked, this, [this] {
        emit remind_requested();
        close();
    });
    // Kept as a member because update_now disables and relabels it.
    update_button_ = make_dialog_button(QStringLiteral("Update Now"), primary_button_style(), page);
    connect(update_button_, &QPushButton::clicked, this, &UpdateDialog::update_now);
    buttons->addWidget(dismiss);
    buttons->addWidget(remind);
    buttons->addStretch(1);
    buttons->addWidget(update_button_);
    layout->addLayout(buttons);
    return page;
}

// The mode decides how to leave this page: Back when there is a main page to return to, otherwise
// a Close button at the bottom.
QWidget* UpdateDialog::build_changelog_page() {
    auto* page = new QWidget(this);
    auto* layout = page_layout(page, 12);
    auto* header = new QHBoxLayout;
    if (!changelog_only_) {
        auto* back = link_button(QStringLiteral("← Back"), 8, page);
        connect(back, &QPushButton::clicked, this, [this] { pages_->setCurrentIndex(PAGE_MAIN); });
        header->addWidget(back);
    }
    header->addWidget(make_plain_label(
        QStringLiteral("Changelog"),
        QStringLiteral("color: %1; font-size: 16px; font-weight: bold;").arg(theme::TEXT), page));
    header->addStretch(1);
    layout->addLayout(header);
    layout->addWidget(make_separator(page));
    // Merges the changelog shipped with the program and the one that came with the update, so
    // older entries appear next to the new ones and the page still has content when the update
    // brought none.
    auto* list =
        make_changelog_list(updater::merge_changelogs(updater::load_bundled_changelog(), update_.changelog),
                            QStringLiteral("No changelog data available."), page);
    list->setObjectName(QStringLiteral("allEntries"));
    layout->addWidget(list, 1);
    if (changelog_only_) {
        auto* row = new QHBoxLayout;
        row->addStretch(1);
        auto* close = make_dialog_button(QStringLiteral("Close"), secondary_button_style(), page);
        connect(close, &QPushButton::clicked, this, &QDialog::close);
        row->addWidget(close);
        layout->addLayout(row);
    }
    return page;
}

// Keeps the layout and the labels as members, because later updater events rewrite the texts and
// on_update_ready inserts a button. The stretches at both ends centre the content vertically.
QWidget* UpdateDialog::build_progress_page() {
    auto* page = new QWidget(this);
    progress_layout_ = page_layout(page, 16);
    progress_layout_->addStretch(1);
    progress_title_ = make_plain_label(QStringLiteral("Downloading update..."), QString(), page);
    progress_title_->setAlignment(Qt::AlignCenter);
    progress_detail_ = make_plain_label(
        QString(), QStringLiteral("color: %1; font-size: 12px;").arg(theme::TEXT_MUTED), page);
    progress_detail_->setAlignment(Qt::AlignCenter);
    progress_bar_ = new QProgressBar(page);
    progress_bar_->setRange(0, 100);
    progress_bar_->setValue(0);
    progress_bar_->setFixedHeight(8);
    progress_bar_->setTextVisible(false);
    progress_bar_->setStyleSheet(
        QStringLiteral("QProgressBar { background: %1; border: none; border-radius: 4px; }"
                       "QProgressBar::chunk { background: %2; border-radius: 4px; }")
            .arg(theme::PRIMARY, theme::ACCENT));
    progress_file_ = make_plain_label(
        QString(), QStringLiteral("color: %1; font-size: 11px;").arg(theme::TEXT_MUTED), page);
    progress_file_->setAlignment(Qt::AlignCenter);
    // This label also carries the error message, which can be longer than one line, as can a file
    // path.
    progress_file_->setWordWrap(true);
    progress_file_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    progress_layout_->addWidget(progress_title_);
    progress_layout_->addWidget(progress_detail_);
    progress_layout_->addWidget(progress_bar_);
    progress_layout_->addWidget(progress_file_);
    progress_layout_->addStretch(1);
    // The title label was created without a style; this call gives it one and puts the page in its
    // starting state.
    show_progress(QStringLiteral("Downloading update..."), QString(), QString(), 0);
    return page;
}

// Sets every part of the page on each call, so nothing from an earlier state stays behind; an
// empty string clears its line. The title's colour depends on failed_, which must therefore be set
// before the call.
void UpdateDialog::show_progress(const QString& title, const QString& detail, const QString& file_line,
                                 int value) {
    progress_title_->setText(title);
    progress_title_->setStyleSheet(QStringLiteral("color: %1; font-size: 14px; font-weight: bold;")
                                       .arg(failed_ ? theme::ERROR : theme::TEXT));
    progress_detail_->setText(detail);
    progress_file_->setText(file_line);
    progress_bar_->setValue(value);
    pages_->setCurrentIndex(PAGE_PROGRESS);
}

// The percentage is a whole-number division: with 4 files and none downloaded yet the bar shows 25
// and the text "File 1 of 4"; with 3 downloaded it shows 100 while the last one is fetched. A
// total of 0 gives 0 instead of a division by zero.
void UpdateDialog::on_update_progress(const updater::UpdateProgress& progress) {
    state_ = State::Downloading;
    // The file being fetched counts as done.
    const int value = progress.total > 0 ? (progress.downloaded + 1) * 100 / progress.total : 0;
    show_progress(QStringLiteral("Downloading update..."),
                  QStringLiteral("File %1 of %2").arg(progress.downloaded + 1).arg(progress.total),
                  QString::fromStdString(progress.current_file), value);
}

void UpdateDialog::on_update_ready(const updater::UpdateReady& ready) {
    state_ = State::Ready;
    show_progress(QStringLiteral("Update v%1 ready").arg(shown_version(ready.version)),
                  QStringLiteral("Click 'Update Now' to install and restart."), QString(), 100);
    // A repeated ready event refreshes the texts above but must not add a second button.
    if (ready_button_) return;
    ready_button_ = make_dialog_button(QStringLiteral("Update Now"), primary_button_style(), this);
    connect(ready_button_, &QPushButton::clicked, this, &UpdateDialog::update_now);
    // The page holds six items at this point (two stretches, three labels and the bar), so the row
    // goes in at index 5, below the file line.
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(ready_button_);
    row->addStretch(1);
    // Just before the page's closing stretch.
    progress_layout_->insertLayout(progress_layout_->count() - 1, row);
}

// An empty message is replaced by a general one, so the page never reports a failure without any
// text.
void UpdateDialog::on_update_error(const updater::UpdateError& error) {
    state_ = State::Error;
    failed_ = true;
    show_progress(QStringLiteral("Update failed"), QString(),
                  error.error.empty() ? QStringLiteral("Unknown error") : QString::fromStdString(error.error),
                  0);
}

// Serves the main page's button and the one added when the update is ready, and emits the same
// signal for both. The state only selects the text: applying when ready, connecting when nothing
// has started. During a download the page keeps its latest progress.
void UpdateDialog::update_now() {
    update_button_->setEnabled(false);
    update_button_->setText(QStringLiteral("Updating..."));
    if (state_ == State::Ready) {
        show_progress(QStringLiteral("Applying update v%1...").arg(shown_version(update_.version)),
                      QStringLiteral("Restarting..."), QString(), 100);
    } else if (state_ != State::Downloading) {
        // Passes the bar's present value back in, so the bar does not move until the first
        // progress event.
        show_progress(QStringLiteral("Downloading update..."), QStringLiteral("Connecting to server..."),
                      QString(), progress_bar_->value());
    }
    // Needed for the downloading case, where show_progress was not called and the main page may
    // still be in front.
    pages_->setCurrentIndex(PAGE_PROGRESS);
    emit update_requested();
}

}  // namespace vardant::ui
