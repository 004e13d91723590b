#pragma once
// The socket rules of a loopback listener that must own its port alone (the
// sign-in redirect's): no other process may bind the port beside it and take
// the connections, and with them the redirect, meant for it.
//   Linux: SO_REUSEADDR only, so a new listener can take the port while old
//   connections linger; never SO_REUSEPORT, which lets a second listener
//   share the port and receive part of the connections.
//   Windows: SO_EXCLUSIVEADDRUSE, never SO_REUSEADDR, which there lets
//   another process bind the same port and take it over. Not written: there
//   is no Windows build here to verify it on.
#include <string>

namespace vardant::platform {

#if defined(_WIN32)
using NativeSocket = unsigned long long;  // SOCKET
#else
using NativeSocket = int;
#endif

// Sets the rules on a socket that is about to bind.
void make_listener_exclusive(NativeSocket socket);

// Why a listener with these rules cannot bind 127.0.0.1:`port`, in the
// system's words; found by trying.
std::string loopback_bind_failure(int port);

}  // namespace vardant::platform
