/*
 * Walks the process's own descriptors in /proc/self/fd, which needs Linux, and shuts down the IPv4
 * sockets whose local port is the server's and, if a client port is given, whose peer has that
 * port. The client's end in the same process is passed over, since its local port is another one.
 */
#include "tests/fake_service/connection_sockets.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace vardant::fake {

namespace {

// The port of an IPv4 address, or -1.
int port_of(const sockaddr_storage& address) {
    if (address.ss_family != AF_INET) return -1;
    return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
}

}  // namespace

void shutdown_connections(int server_port, int client_port) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        char* end = nullptr;
        const std::string name = entry.path().filename().string();
        const long fd = std::strtol(name.c_str(), &end, 10);
        if (end == name.c_str() || *end != '\0') continue;
        sockaddr_storage local{};
        sockaddr_storage peer{};
        socklen_t local_size = sizeof(local);
        socklen_t peer_size = sizeof(peer);
        if (getsockname(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&local), &local_size) != 0)
            continue;
        if (port_of(local) != server_port) continue;
        // A listening socket has the server's port too, but no peer, so it drops out here and goes
        // on accepting.
        if (getpeername(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&peer), &peer_size) != 0) continue;
        if (client_port != 0 && port_of(peer) != client_port) continue;
        shutdown(static_cast<int>(fd), SHUT_RDWR);
    }
}

}  // namespace vardant::fake
