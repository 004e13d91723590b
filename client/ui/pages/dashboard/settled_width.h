#pragma once
// A ticker log whose lines keep the width they were laid out at while the
// window's edge is dragged, and are laid out at the log's width once it has
// stayed unchanged for a moment: a log of 200 lines laid out again at every
// step of a drag would hold the window up at each. A log resized while hidden
// takes its new width as it is shown, one that holds nothing at once, and one
// whose width changed inside it (its scroll bar came or went) at the next
// turn of the event loop. GUI thread only.
#include <chrono>
#include <functional>

#include <QObject>
#include <QSize>

class QTextEdit;
class QTimer;

namespace vardant::ui {

class SettledWidth final : public QObject {
public:
    // Sets `log` to lay its lines out at a width of its own; `apply` lays
    // them out at the log's current width (at least
    // `setLineWrapColumnOrWidth(viewport()->width())`).
    SettledWidth(QTextEdit& log, std::chrono::milliseconds settle, std::function<void()> apply);

    // True while the lines are laid out at the log's width.
    bool settled() const;
    // Forgets a width still settling, once `apply` ran by other means.
    void stop();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTextEdit& log_;
    std::chrono::milliseconds settle_;
    // The log's size at the last change of its lines' room.
    QSize log_size_;
    QTimer* timer_;
    std::function<void()> apply_;
};

}  // namespace vardant::ui
