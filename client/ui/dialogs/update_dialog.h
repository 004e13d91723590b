#pragma once
// The update dialog: the new version's notes with "Update Now", "Remind
// Later" and "Dismiss", the full changelog, and the download's progress. The
// main window forwards the update checker's progress, ready and error records
// while the dialog is shown, and acts on its three signals. In changelog-only
// mode (from the settings page) it shows just the full changelog with "Close".
// An empty version or error text counts as missing. GUI thread only.
#include <QDialog>
#include <QString>

#include "client/updater/update_events.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace vardant::ui {

class UpdateDialog : public QDialog {
    Q_OBJECT
public:
    enum class State { Idle, Downloading, Ready, Error };
    static constexpr int PAGE_MAIN = 0;
    static constexpr int PAGE_CHANGELOG = 1;
    static constexpr int PAGE_PROGRESS = 2;

    // `update` default-constructed when there is none (its version empty).
    explicit UpdateDialog(updater::UpdateAvailable update = {}, bool changelog_only = false,
                          QWidget* parent = nullptr);

    void on_update_progress(const updater::UpdateProgress& progress);
    void on_update_ready(const updater::UpdateReady& ready);
    void on_update_error(const updater::UpdateError& error);

    State state() const { return state_; }
    int current_page() const;

signals:
    void update_requested();
    void remind_requested();
    void dismiss_requested(const QString& version);

private:
    QWidget* build_main_page();
    QWidget* build_changelog_page();
    QWidget* build_progress_page();
    void show_progress(const QString& title, const QString& detail, const QString& file_line, int value);
    void update_now();

    updater::UpdateAvailable update_;
    bool changelog_only_;
    State state_ = State::Idle;
    bool failed_ = false;  // the title keeps the error colour once a failure showed

    QStackedWidget* pages_ = nullptr;
    QPushButton* update_button_ = nullptr;
    QVBoxLayout* progress_layout_ = nullptr;
    QLabel* progress_title_ = nullptr;
    QLabel* progress_detail_ = nullptr;
    QProgressBar* progress_bar_ = nullptr;
    QLabel* progress_file_ = nullptr;
    QPushButton* ready_button_ = nullptr;
};

}  // namespace vardant::ui
