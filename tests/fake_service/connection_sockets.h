#pragma once
// The fake service cuts connections the HTTP library gives it no handle on:
// it finds the accepted sockets among the process's descriptors.

namespace vardant::fake {

// Shuts down the accepted sockets of 127.0.0.1:`server_port`; with a
// `client_port` only the one connection from that port.
void shutdown_connections(int server_port, int client_port);

}  // namespace vardant::fake
