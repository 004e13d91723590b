/*
 * Parses the encoded address strictly and hands it to the desktop service, directly or through the
 * application's thread.
 */
#include "client/platform/qt/qt_url_opener.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QThread>
#include <QUrl>

#include "client/platform/host_hooks.h"

namespace vardant::platform {

bool QtUrlOpener::open(const std::string& url) {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) {
        log_line(LogLevel::error, "Platform", "Cannot open a browser without a Qt application");
        return false;
    }
    // Already encoded: kept as it is, so the service sees the bytes we built.
    const QUrl address = QUrl::fromEncoded(QByteArray::fromStdString(url), QUrl::StrictMode);
    // The direct call is required here: a blocking queued call to one's own thread would deadlock.
    if (QThread::currentThread() == app->thread()) return QDesktopServices::openUrl(address);
    bool opened = false;
    // Capturing `opened` by reference works because this call blocks until the lambda is done.
    QMetaObject::invokeMethod(
        app, [address, &opened] { opened = QDesktopServices::openUrl(address); },
        Qt::BlockingQueuedConnection);
    return opened;
}

}  // namespace vardant::platform
