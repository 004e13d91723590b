#pragma once
// One windowed copy per user: the first copy serves a local socket; a later
// copy that reaches it writes "show" (the running copy brings its window to
// the front on any data, or none) and ends. Only copies run by the same user
// can reach the socket: on Linux it lies in the user's private runtime folder
// (or carries the user id in its name where there is none), and the server
// accepts only that user. GUI thread only (Qt local sockets).
#include <QObject>
#include <QString>
#include <chrono>
#include <functional>

class QLocalServer;

namespace vardant::app {

inline constexpr char SINGLE_INSTANCE_SERVER_NAME[] = "Vardant-SingleInstance";

struct SingleInstanceTiming {
    std::chrono::milliseconds probe{500};   // connecting to a running copy
    std::chrono::milliseconds write{1000};  // writing the request
    std::chrono::milliseconds read{1000};   // the running copy waiting for a request's bytes
};

// "$XDG_RUNTIME_DIR/<name>" when that folder is private to the user, else
// "<name>-<uid>"; the plain name on Windows.
QString single_instance_address(const QString& name = QString::fromUtf8(SINGLE_INSTANCE_SERVER_NAME));

// True when a running copy answered at `address` and was sent the request.
bool request_running_instance(const QString& address, const SingleInstanceTiming& timing = {});

class SingleInstanceServer : public QObject {
    Q_OBJECT
public:
    explicit SingleInstanceServer(SingleInstanceTiming timing = {}, QObject* parent = nullptr);
    ~SingleInstanceServer() override;

    // Replaces whatever holds the address (a crashed copy's socket file, or a
    // running copy's under --allow-multiple) and listens. False when listening
    // failed: the run goes on without the lock.
    bool listen(const QString& address);
    // From now on each connection waits up to the read time for data, is closed
    // unread, and calls `on_request`.
    void serve_requests(std::function<void()> on_request);
    // Releases the lock.
    void close();
    bool is_listening() const;

private:
    void handle_connection();

    SingleInstanceTiming timing_;
    QLocalServer* server_;
    std::function<void()> on_request_;
};

}  // namespace vardant::app
