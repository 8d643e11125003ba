// Sockets of the agent and its clients.
#include "dap/AgentAddress.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace AgentAddress {

namespace {

// Reads errno, so it has to be called before close or another call that may change it.
std::string Reason(const char* what)
{
    return std::string(what) + ": " + std::strerror(errno);
}

bool FillUnix(const std::string& path, sockaddr_un& address, std::string& problem)
{
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    // The terminating zero must fit inside sun_path, so a path exactly as long as the array is
    // refused too; the copy below takes size() + 1 bytes.
    if (path.size() >= sizeof address.sun_path) {
        problem = "the socket path is too long";
        return false;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// A socket file nobody accepts on is what a listener that ended leaves.
bool IsStaleSocket(const std::string& path)
{
    struct stat info;
    // lstat does not follow a symbolic link, so only a socket file itself can count as stale; an
    // ordinary file at that path is kept and makes the later bind fail.
    if (lstat(path.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode))
        return false;
    std::string problem;
    const int fd = Connect(path, problem);
    if (fd >= 0) {
        close(fd);
        return false;
    }
    return true;
}

int ListenUnix(const std::string& path, std::string& problem)
{
    sockaddr_un address;
    if (!FillUnix(path, address, problem))
        return -1;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        problem = Reason("socket");
        return -1;
    }
    // bind fails when the file already exists, so a leftover socket has to go first.
    if (IsStaleSocket(path))
        unlink(path.c_str());
    // Owner only from its creation: no other user may drive the program.
    const mode_t mask = umask(0177);
    const int bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    // The mask belongs to the whole process, so it is put back straight after bind; 0177 leaves
    // the socket file at most mode 0600.
    umask(mask);
    if (bound != 0 || listen(fd, 4) != 0) {
        problem = Reason(path.c_str());
        close(fd);
        return -1;
    }
    return fd;
}

// The caller frees the list with freeaddrinfo. AF_UNSPEC lets it hold both IPv4 and IPv6 entries.
// getaddrinfo returns its own error codes, hence gai_strerror and not Reason.
addrinfo* Resolve(const Parsed& address, bool passive, std::string& problem)
{
    addrinfo hints;
    std::memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = passive ? AI_PASSIVE : 0;
    addrinfo* found = nullptr;
    const std::string port = std::to_string(address.port);
    const int status = getaddrinfo(address.host.c_str(), port.c_str(), &hints, &found);
    if (status != 0) {
        problem = address.host + ": " + gai_strerror(status);
        return nullptr;
    }
    return found;
}

} // namespace

bool Parse(const std::string& text, Parsed& parsed, std::string& problem)
{
    parsed = Parsed();
    if (text.empty()) {
        problem = "the address is empty";
        return false;
    }
    // A slash decides for a socket path before any colon is looked at, so a socket in the current
    // directory has to be written "./agent".
    if (text.find('/') != std::string::npos) {
        parsed.unixSocket = true;
        parsed.path = text;
        return true;
    }
    // The last colon splits host and port, as an IPv6 host has colons of its own: "[::1]:4000"
    // gives "::1" and 4000 once the brackets are off.
    const std::size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == text.size()) {
        problem = "\"" + text + "\" is neither HOST:PORT nor a socket path";
        return false;
    }
    std::string host = text.substr(0, colon);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    long port = 0;
    for (std::size_t i = colon + 1; i < text.size(); ++i) {
        // Testing the port before it grows keeps it at 655359 or less, however many digits follow.
        // "700000" stops at its sixth digit, while "70000" ends the loop and is caught by the
        // check after it.
        if (text[i] < '0' || text[i] > '9' || port > 65535) {
            problem = "\"" + text.substr(colon + 1) + "\" is no port number";
            return false;
        }
        port = port * 10 + (text[i] - '0');
    }
    if (port > 65535) {
        problem = "\"" + text.substr(colon + 1) + "\" is no port number";
        return false;
    }
    parsed.host = host;
    parsed.port = static_cast<int>(port);
    return true;
}

bool IsLoopback(const std::string& host)
{
    if (host == "localhost" || host == "::1")
        return true;
    in_addr v4;
    // In host byte order the top byte is 127 for the whole IPv4 loopback range. A name other than
    // localhost is not resolved and gives false.
    return inet_pton(AF_INET, host.c_str(), &v4) == 1 && (ntohl(v4.s_addr) >> 24) == 127;
}

int Listen(const Parsed& address, std::string& problem)
{
    if (address.unixSocket)
        return ListenUnix(address.path, problem);
    addrinfo* found = Resolve(address, true, problem);
    if (found == nullptr)
        return -1;
    int fd = -1;
    // Stops at the first entry that can be bound and listened on. The problem text may then still
    // be that of an earlier entry, so it means something only with -1.
    for (addrinfo* entry = found; entry != nullptr && fd < 0; entry = entry->ai_next) {
        fd = socket(entry->ai_family, entry->ai_socktype | SOCK_CLOEXEC, entry->ai_protocol);
        if (fd < 0)
            continue;
        const int on = 1;
        // Lets a restarted listener bind while connections of the previous one are still in
        // TIME_WAIT.
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        if (bind(fd, entry->ai_addr, entry->ai_addrlen) != 0 || listen(fd, 4) != 0) {
            problem = Reason((address.host + ":" + std::to_string(address.port)).c_str());
            close(fd);
            fd = -1;
        }
    }
    freeaddrinfo(found);
    return fd;
}

std::string Describe(int fd, const Parsed& address)
{
    if (address.unixSocket)
        return address.path;
    sockaddr_storage bound;
    socklen_t size = sizeof bound;
    char text[INET6_ADDRSTRLEN] = "";
    // Asks the socket for its real address: with port 0 the system picks the port, and this is how
    // it becomes known. IPv6 gets brackets below so that Parse can read the text again.
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &size) != 0)
        return address.host + ":" + std::to_string(address.port);
    if (bound.ss_family == AF_INET) {
        const auto* v4 = reinterpret_cast<sockaddr_in*>(&bound);
        inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
        return std::string(text) + ":" + std::to_string(ntohs(v4->sin_port));
    }
    const auto* v6 = reinterpret_cast<sockaddr_in6*>(&bound);
    inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
    return "[" + std::string(text) + "]:" + std::to_string(ntohs(v6->sin6_port));
}

int Connect(const std::string& text, std::string& problem)
{
    Parsed address;
    if (!Parse(text, address, problem))
        return -1;
    if (address.unixSocket) {
        sockaddr_un target;
        if (!FillUnix(address.path, target, problem))
            return -1;
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&target), sizeof target) == 0)
            return fd;
        problem = Reason(address.path.c_str());
        if (fd >= 0)
            close(fd);
        return -1;
    }
    addrinfo* found = Resolve(address, false, problem);
    if (found == nullptr)
        return -1;
    int fd = -1;
    // Tries the addresses in the resolver's order until one connects; the caller then owns the
    // descriptor and closes it.
    for (addrinfo* entry = found; entry != nullptr && fd < 0; entry = entry->ai_next) {
        fd = socket(entry->ai_family, entry->ai_socktype | SOCK_CLOEXEC, entry->ai_protocol);
        if (fd >= 0 && connect(fd, entry->ai_addr, entry->ai_addrlen) != 0) {
            problem = Reason(text.c_str());
            close(fd);
            fd = -1;
        }
    }
    freeaddrinfo(found);
    return fd;
}

} // namespace AgentAddress
