#pragma once
// Stacks at most four toasts in the chosen corner of the primary screen,
// newest nearest the corner, slides the others when one comes or goes, and
// hides and shows them with the game's visibility (their timers keep running
// while hidden). GUI thread only.
#include <vector>

#include <QObject>
#include <QPointer>

#include "client/overlay/toast_widget.h"
#include "client/ui/ui_wiring.h"

namespace vardant::overlay {

class ToastManager : public QObject, public ui::ToastPresenter {
    Q_OBJECT
public:
    explicit ToastManager(AppConfig& config, QObject* parent = nullptr, ToastTiming timing = {});
    ~ToastManager() override;

    void show_toast(const notifications::Notification& notification) override;
    void set_visible(bool visible);

    // Oldest first.
    const std::vector<ToastWidget*>& active() const { return active_; }

signals:
    void toast_action_triggered(const QString& action_type, const QString& action_data);

private:
    void remove(ToastWidget* toast, bool animate);
    void restack();

    AppConfig& config_;
    ToastTiming timing_;
    std::vector<ToastWidget*> active_;
    bool visible_ = true;
};

}  // namespace vardant::overlay
