/*
 * Finds the system's reason why a loopback port cannot be listened on, by trying the port with a
 * short-lived probe socket.
 */
#include "client/platform/loopback_listener.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdint>
#include <system_error>

#include "client/platform/linux/unique_fd.h"

namespace vardant::platform {

void make_listener_exclusive(NativeSocket socket) {
    int yes = 1;
    ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
}

std::string loopback_bind_failure(int port) {
    const UniqueFd probe(::socket(AF_INET, SOCK_STREAM, 0));
    if (!probe.valid()) return std::system_category().message(errno);
    make_listener_exclusive(probe.get());
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // With SO_REUSEADDR, Linux may let two sockets bind one port while neither listens, so a
    // conflict can show up in listen alone. The message is built from errno before the probe's
    // destructor closes the socket.
    if (::bind(probe.get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(probe.get(), 1) != 0) {
        return std::system_category().message(errno);
    }
    // Reached when the probe did get the port, so there is no errno to report.
    return "The port cannot be used";
}

}  // namespace vardant::platform
