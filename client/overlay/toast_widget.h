#pragma once
// One short-lived notification card over the game: a plain top-level window
// (no overlay base, never dragged, never a snap target) that does not take
// the focus. It dismisses itself when its timer runs out, on its close button
// and after its action button. GUI thread only.
#include <optional>
#include <string>

#include <QTimer>
#include <QWidget>

#include "client/overlay/toast_action.h"
#include "client/overlay/toast_constants.h"

class QFont;
class QLabel;
class QPushButton;

namespace vardant::overlay {

// `text` wrapped at `width` in at most the whole lines that fit `height`; a
// longer text ends in "…" on the last of them.
QString whole_lines(const QString& text, const QFont& font, int width, int height);

struct ToastTiming {
    int dismiss_ms = TOAST_AUTO_DISMISS_MS;
    int slide_ms = TOAST_ANIM_MS;
};

class ToastWidget : public QWidget {
    Q_OBJECT
public:
    ToastWidget(const notifications::Notification& notification, std::optional<ToastAction> action,
                double opacity = TOAST_DEFAULT_OPACITY, ToastTiming timing = {});

    // The dismiss timer is not started by the constructor.
    void start_timer();
    void dismiss();

    QLabel* title_label() const { return title_; }
    QLabel* body_label() const { return body_; }
    QPushButton* close_button() const { return close_; }
    QPushButton* action_button() const { return action_button_; }

signals:
    void dismissed(vardant::overlay::ToastWidget* toast);
    void action_clicked(const QString& action_type, const QString& action_data);

protected:
    void wheelEvent(QWheelEvent* event) override;

private:
    QTimer timer_;
    QLabel* title_ = nullptr;
    QLabel* body_ = nullptr;
    QPushButton* close_ = nullptr;
    QPushButton* action_button_ = nullptr;
};

}  // namespace vardant::overlay
