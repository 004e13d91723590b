#include "client/platform/qt/qt_url_opener.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QUrl>

#include "client/platform/host_hooks.h"

namespace vardant::platform {

void QtUrlOpener::open(const std::string& url) {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) {
        log_line(LogLevel::error, "Platform", "Cannot open a browser without a Qt application");
        return;
    }
    // Already encoded: kept as it is, so the service sees the bytes we built.
    const QUrl address = QUrl::fromEncoded(QByteArray::fromStdString(url), QUrl::StrictMode);
    QMetaObject::invokeMethod(
        app, [address] { QDesktopServices::openUrl(address); }, Qt::QueuedConnection);
}

}  // namespace vardant::platform
