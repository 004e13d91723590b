/*
 * Backs the tray port with one QSystemTrayIcon: setters pass straight through, the icon's two
 * signals are re-emitted as the port's own, and message bodies go through tray_message_body first.
 */
#include "client/ui/shell/tray_port.h"

namespace vardant::ui {

// The icon is a child of the port, so it is destroyed with it.
QtTrayPort::QtTrayPort(QObject* parent) : TrayPort(parent), icon_(new QSystemTrayIcon(this)) {
    connect(icon_, &QSystemTrayIcon::activated, this, &TrayPort::activated);
    connect(icon_, &QSystemTrayIcon::messageClicked, this, &TrayPort::message_clicked);
}

void QtTrayPort::set_tool_tip(const QString& text) { icon_->setToolTip(text); }
void QtTrayPort::set_icon(const QIcon& icon) { icon_->setIcon(icon); }
void QtTrayPort::set_menu(QMenu* menu) { icon_->setContextMenu(menu); }
void QtTrayPort::show() { icon_->show(); }
bool QtTrayPort::is_available() const { return QSystemTrayIcon::isSystemTrayAvailable(); }

// Only the body is escaped; the title goes out as given.
void QtTrayPort::show_message(const QString& title, const QString& text, QSystemTrayIcon::MessageIcon icon,
                              int duration_ms) {
    icon_->showMessage(title, tray_message_body(text), icon, duration_ms);
}

QString tray_message_body(const QString& text) {
#ifdef Q_OS_LINUX
    return tray_message_body(text, true);
#else
    return tray_message_body(text, false);
#endif
}

QString tray_message_body(const QString& text, bool body_is_markup) {
    if (!body_is_markup) return text;
    QString escaped;
    escaped.reserve(text.size());
    // One pass over the source, so the ampersand an escape adds is not escaped again: "R&D" grows
    // from 3 to 7 characters.
    for (const QChar c : text) {
        if (c == u'&')
            escaped += QStringLiteral("&amp;");
        else if (c == u'<')
            escaped += QStringLiteral("&lt;");
        else if (c == u'>')
            escaped += QStringLiteral("&gt;");
        else
            escaped += c;
    }
    return escaped;
}

}  // namespace vardant::ui
