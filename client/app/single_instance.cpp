/*
 * Lets a later copy of the program find the running one over a local socket and have it come
 * forward. The later copy asks first and starts its own server only when nobody answered, because
 * listening takes the address away from its holder. The server turns away connections until it is
 * given a callback, then runs that callback once for each connection.
 */
#include "client/app/single_instance.h"

#include <QLocalServer>
#include <QLocalSocket>

#include "client/platform/process.h"

namespace vardant::app {

namespace {

constexpr char kRequest[] = "show";

int ms(std::chrono::milliseconds duration) { return static_cast<int>(duration.count()); }

}  // namespace

QString single_instance_address(const QString& name) {
#ifdef Q_OS_WIN
    return name;
#else
    // Qt would put a plain name in the shared temporary folder, where another
    // user could take it first or connect to ours.
    if (const auto dir = platform::private_runtime_dir()) {
        return QString::fromStdString((*dir / name.toStdString()).string());
    }
    // For user id 1000 the default name becomes "Vardant-SingleInstance-1000", so two users do not
    // meet at one address.
    return QStringLiteral("%1-%2").arg(name).arg(platform::current_user_id());
#endif
}

bool request_running_instance(const QString& address, const SingleInstanceTiming& timing) {
    QLocalSocket socket;
    socket.connectToServer(address);
    if (!socket.waitForConnected(ms(timing.probe))) {
        socket.abort();
        return false;
    }
    // sizeof counts the closing zero byte: 5 - 1 = 4 bytes are sent.
    socket.write(kRequest, sizeof kRequest - 1);
    socket.waitForBytesWritten(ms(timing.write));
    socket.disconnectFromServer();
    return true;
}

SingleInstanceServer::SingleInstanceServer(SingleInstanceTiming timing, QObject* parent)
    : QObject(parent), timing_(timing), server_(new QLocalServer(this)) {
    // Must be set before listen(), which applies the access rights when it creates the socket.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, &SingleInstanceServer::handle_connection);
}

SingleInstanceServer::~SingleInstanceServer() = default;

bool SingleInstanceServer::listen(const QString& address) {
    QLocalServer::removeServer(address);
    return server_->listen(address);
}

void SingleInstanceServer::serve_requests(std::function<void()> on_request) {
    on_request_ = std::move(on_request);
}

void SingleInstanceServer::close() { server_->close(); }

bool SingleInstanceServer::is_listening() const { return server_->isListening(); }

void SingleInstanceServer::handle_connection() {
    QLocalSocket* connection = server_->nextPendingConnection();
    if (!connection) return;
    // A request before the window exists brings nothing to the front.
    if (!on_request_) {
        connection->abort();
        connection->deleteLater();
        return;
    }
    // Blocks the GUI thread, by default for up to one second; the outcome does not matter.
    connection->waitForReadyRead(ms(timing_.read));
    connection->close();
    connection->deleteLater();
    on_request_();
}

}  // namespace vardant::app
