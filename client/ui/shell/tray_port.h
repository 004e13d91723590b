#pragma once
// The window's notification-area icon behind a narrow port, so tests can use
// a recording double (neither the offscreen platform nor Xvfb has a tray host).
// GUI thread only.
#include <QIcon>
#include <QObject>
#include <QString>
#include <QSystemTrayIcon>

#include <memory>

class QMenu;

namespace vardant::ui {

class TrayPort : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual void set_tool_tip(const QString& text) = 0;
    virtual void set_icon(const QIcon& icon) = 0;
    // The menu stays owned by the caller and must outlive the port.
    virtual void set_menu(QMenu* menu) = 0;
    virtual void show() = 0;
    // `text` is plain text; the port protects it where the system reads markup.
    virtual void show_message(const QString& title, const QString& text, QSystemTrayIcon::MessageIcon icon,
                              int duration_ms) = 0;
    // Whether the desktop shows tray icons now; without one a hidden window
    // could not be brought back.
    virtual bool is_available() const = 0;

signals:
    void activated(QSystemTrayIcon::ActivationReason reason);
    void message_clicked();
};

// Over QSystemTrayIcon.
class QtTrayPort : public TrayPort {
    Q_OBJECT
public:
    explicit QtTrayPort(QObject* parent = nullptr);

    void set_tool_tip(const QString& text) override;
    void set_icon(const QIcon& icon) override;
    void set_menu(QMenu* menu) override;
    void show() override;
    void show_message(const QString& title, const QString& text, QSystemTrayIcon::MessageIcon icon,
                      int duration_ms) override;
    bool is_available() const override;

private:
    QSystemTrayIcon* icon_;
};

// A message body as the running system's notification service should get it:
// desktop notification services on Linux may read bodies as markup, so "&",
// "<" and ">" are escaped there; elsewhere the text is unchanged.
QString tray_message_body(const QString& text);
// The same rule, chosen by the caller (for tests of both systems' forms).
QString tray_message_body(const QString& text, bool body_is_markup);

}  // namespace vardant::ui
