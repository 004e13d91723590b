#pragma once
// A tray icon that records what the window shows through it and lets a test
// click it or one of its messages.
#include "client/ui/shell/tray_port.h"

#include <QMenu>
#include <QPointer>

#include <vector>

namespace vardant::test {

struct TrayMessage {
    QString title;
    QString text;
    QSystemTrayIcon::MessageIcon icon = QSystemTrayIcon::NoIcon;
    int duration_ms = 0;
};

class FakeTray : public ui::TrayPort {
    Q_OBJECT
public:
    using ui::TrayPort::TrayPort;

    void set_tool_tip(const QString& text) override { tool_tip_ = text; }
    void set_icon(const QIcon& icon) override { icon_ = icon; }
    void set_menu(QMenu* menu) override { menu_ = menu; }
    void show() override { shown_ = true; }
    void show_message(const QString& title, const QString& text, QSystemTrayIcon::MessageIcon icon,
                      int duration_ms) override {
        messages_.push_back({title, text, icon, duration_ms});
    }
    bool is_available() const override { return available_; }
    // A desktop without a tray (true at first).
    void set_available(bool available) { available_ = available; }

    void activate(QSystemTrayIcon::ActivationReason reason) { emit activated(reason); }
    void click_message() { emit message_clicked(); }
    // The menu entry with this text, or null.
    QAction* menu_action(const QString& text) const;

    const std::vector<TrayMessage>& messages() const { return messages_; }
    QString tool_tip() const { return tool_tip_; }
    QIcon icon() const { return icon_; }
    bool shown() const { return shown_; }

private:
    QString tool_tip_;
    QIcon icon_;
    QPointer<QMenu> menu_;
    bool shown_ = false;
    bool available_ = true;
    std::vector<TrayMessage> messages_;
};

}  // namespace vardant::test
