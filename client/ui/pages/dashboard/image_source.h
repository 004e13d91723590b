#pragma once
// Where the article view gets its pictures from. The production source asks
// the web once per call with tight limits; tests record the addresses.
// GUI thread only: `done` runs on the GUI thread, later, exactly once unless
// the source is destroyed first.
#include <functional>
#include <memory>

#include <QByteArray>
#include <QObject>
#include <QUrl>

class QNetworkAccessManager;

namespace vardant::ui {

class ImageSource {
public:
    virtual ~ImageSource() = default;
    // `ok` false: the transfer failed; `data` is then empty.
    virtual void fetch(const QUrl& url, std::function<void(bool ok, const QByteArray& data)> done) = 0;
};

// One network manager: 10 s per transfer, redirects only to the same origin,
// no cookies and no credentials, a transfer past 5 MiB aborted.
class NetworkImageSource final : public QObject, public ImageSource {
    Q_OBJECT
public:
    static constexpr qint64 MAX_BYTES = 5 * 1024 * 1024;
    static constexpr int TRANSFER_TIMEOUT_MS = 10000;

    explicit NetworkImageSource(QObject* parent = nullptr);
    ~NetworkImageSource() override;
    void fetch(const QUrl& url, std::function<void(bool ok, const QByteArray& data)> done) override;

private:
    QNetworkAccessManager* manager_;
};

}  // namespace vardant::ui
