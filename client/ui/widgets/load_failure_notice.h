#pragma once
// A load that failed, told apart from one that found nothing: the message of
// what failed, wrapped and centred, and a "Retry" button under it. The
// owner decides what a retry does and hides the notice when it starts one.
// GUI thread only.
#include <QWidget>

class QLabel;
class QPushButton;

namespace vardant::ui {

class LoadFailureNotice : public QWidget {
    Q_OBJECT
public:
    // Made with a parent: hidden until show_failure. Made without one: for
    // a container that shows what it takes in (a scroll area, a page stack).
    explicit LoadFailureNotice(QWidget* parent = nullptr);

    // `message` is plain text.
    void set_message(const QString& message);
    // set_message, then shows the notice above its siblings.
    void show_failure(const QString& message);
    QString message() const;
    QPushButton* retry_button() const { return retry_; }

signals:
    void retry_clicked();

private:
    QLabel* message_;
    QPushButton* retry_;
};

}  // namespace vardant::ui
