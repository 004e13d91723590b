#pragma once
// Keeps relative times ("just now", "5m ago") true in an open list: calls the
// list's refresh every interval while the list is shown, and never while it is
// hidden (a list built on showing is fresh then). GUI thread only.
#include <QObject>

#include <chrono>
#include <functional>

class QTimer;
class QWidget;

namespace vardant::ui {

// The relative times count whole minutes.
inline constexpr std::chrono::milliseconds RELATIVE_TIME_REFRESH{60000};

class RelativeTimeTicker : public QObject {
    Q_OBJECT
public:
    // Owned by `list`.
    RelativeTimeTicker(QWidget* list, std::chrono::milliseconds interval, std::function<void()> refresh);

    bool running() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTimer* timer_;
};

}  // namespace vardant::ui
