// The address of an agent: "HOST:PORT" (TCP) or a Unix socket path (anything with a '/').
// Listening on it (the agent) and connecting to it (corvel-cli).
#pragma once

#include <string>

namespace AgentAddress {

// The agent's address when the host names none.
inline constexpr const char* kDefault = "127.0.0.1:57190";

struct Parsed {
    bool unixSocket = false;
    std::string path;   // the socket's path
    std::string host;   // TCP: the numeric or named host
    int port = 0;
};

// False with the reason when the text is no address.
bool Parse(const std::string& text, Parsed& parsed, std::string& problem);
// Whether a TCP host is a loopback address (127.0.0.0/8, ::1, "localhost").
bool IsLoopback(const std::string& host);
// A listening socket (close-on-exec), -1 with the reason. A Unix socket is made readable and
// writable by its owner only; a stale socket file of a listener that is gone is replaced.
int Listen(const Parsed& address, std::string& problem);
// The address a listening socket really has ("127.0.0.1:40123" for port 0, or the path).
std::string Describe(int fd, const Parsed& address);
// A connected socket, -1 with the reason.
int Connect(const std::string& text, std::string& problem);

} // namespace AgentAddress
