// The loopback listener's socket rules: while one listener holds a port, a
// second one with the same rules cannot bind it (SO_REUSEPORT would let it in
// and hand it part of the connections), and the bind failure names the reason.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "client/platform/loopback_listener.h"

namespace vardant::test {
namespace {

class Socket {
public:
    Socket() : fd_(::socket(AF_INET, SOCK_STREAM, 0)) { platform::make_listener_exclusive(fd_); }
    ~Socket() { ::close(fd_); }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    // 0 on success, else the errno of bind or listen.
    int listen_on(int port) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) return errno;
        return ::listen(fd_, 1) == 0 ? 0 : errno;
    }
    int port() const {
        sockaddr_in address{};
        socklen_t length = sizeof(address);
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        return ntohs(address.sin_port);
    }

private:
    int fd_;
};

TEST(LoopbackListener, ASecondListenerCannotShareThePort) {
    Socket first;
    ASSERT_EQ(first.listen_on(0), 0);
    Socket second;
    EXPECT_EQ(second.listen_on(first.port()), EADDRINUSE);
    EXPECT_EQ(platform::loopback_bind_failure(first.port()), "Address already in use");
}

}  // namespace
}  // namespace vardant::test
