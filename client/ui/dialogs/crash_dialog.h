#pragma once
#include <QDialog>
#include <QString>
#include <chrono>
#include <functional>
#include <string>

class QPushButton;
class QTimer;

namespace vardant {
class Clock;
}

namespace vardant::ui {

// Asks the user where to save the report, proposing a file name; an empty
// result means the user cancelled.
using SavePathChooser = std::function<QString(QWidget* parent, const QString& proposed_name)>;

// Shows a crash report as plain text and lets the user copy or save it.
class CrashDialog : public QDialog {
    Q_OBJECT
public:
    // `clock` gives the local time of a "Save to File" click for the proposed name.
    explicit CrashDialog(std::string report, QWidget* parent = nullptr);
    CrashDialog(std::string report, Clock& clock, QWidget* parent = nullptr);

    void set_save_path_chooser(SavePathChooser chooser);
    // How long "Copied!" and "Saved!" stay before the label returns (tests shorten it).
    void set_feedback_duration(std::chrono::milliseconds duration);

private:
    struct ButtonFeedback {
        QPushButton* button = nullptr;
        QString label;
        QTimer* revert = nullptr;
    };

    QPushButton* add_button(const QString& label);
    ButtonFeedback make_feedback(QPushButton* button);
    void show_feedback(ButtonFeedback& feedback, const QString& text, bool keep);
    void copy_report();
    void save_report();

    std::string report_;
    Clock& clock_;
    SavePathChooser choose_path_;
    ButtonFeedback copy_feedback_;
    ButtonFeedback save_feedback_;
};

}  // namespace vardant::ui
