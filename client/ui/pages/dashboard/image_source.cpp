/*
 * Fetches pictures through one shared network manager and reports each result to a callback. The
 * constructor sets the limits the transfers share and fetch adds those set per request; a transfer
 * aborted for breaking one still ends in the finished handler, so the caller hears of it as a
 * failure.
 */
#include "client/ui/pages/dashboard/image_source.h"

#include <QAuthenticator>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace vardant::ui {

NetworkImageSource::NetworkImageSource(QObject* parent)
    : QObject(parent), manager_(new QNetworkAccessManager(this)) {
    manager_->setCookieJar(nullptr);
    manager_->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
    manager_->setTransferTimeout(TRANSFER_TIMEOUT_MS);
    // Nobody answers a request for credentials, so the transfer fails.
    connect(manager_, &QNetworkAccessManager::authenticationRequired, this,
            [](QNetworkReply* reply, QAuthenticator*) { reply->abort(); });
}

NetworkImageSource::~NetworkImageSource() = default;

void NetworkImageSource::fetch(const QUrl& url, std::function<void(bool ok, const QByteArray& data)> done) {
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    QNetworkReply* reply = manager_->get(request);
    // The total is checked too, so a picture whose length is announced can be dropped before it is
    // all received; it is -1 while unknown, and then the received count decides.
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64 total) {
        if (received > MAX_BYTES || total > MAX_BYTES) reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [reply, done = std::move(done)] {
        // Deleted later, not at once, because the reply is still emitting this signal.
        reply->deleteLater();
        const bool ok = reply->error() == QNetworkReply::NoError && reply->bytesAvailable() <= MAX_BYTES;
        done(ok, ok ? reply->readAll() : QByteArray());
    });
}

}  // namespace vardant::ui
