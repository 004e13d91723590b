/*
 * Returns random bytes from the kernel's generator as a string, or throws.
 */
#include "client/platform/secure_random.h"

#include <sys/random.h>

#include <cerrno>
#include <system_error>

namespace vardant::platform {

std::string secure_random_bytes(size_t count) {
    std::string bytes(count, '\0');
    size_t filled = 0;
    while (filled < count) {
        // Large requests may be cut short by a signal, so the loop asks again for the rest. A
        // count of 0 makes no call.
        const ssize_t got = getrandom(bytes.data() + filled, count - filled, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            throw std::system_error(errno, std::system_category(), "getrandom");
        }
        filled += static_cast<size_t>(got);
    }
    return bytes;
}

}  // namespace vardant::platform
