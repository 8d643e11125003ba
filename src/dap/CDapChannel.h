// The connection to the client: protocol messages in on one descriptor, out on another. A
// thread of its own reads and unframes the input, so the session's thread can serve the
// debugger meanwhile; that thread waits here for either.
#pragma once

#include <functional>
#include <memory>
#include <string>

class CDapChannel {
public:
    // Reads from `inFd` and writes to `outFd`; both belong to the channel from now on. With
    // `ownsSocket` they are two descriptors of one socket, shut down and closed at the end.
    CDapChannel(int inFd, int outFd, bool ownsSocket = false);
    // The reading thread is let go: it may be blocked on a client that never writes.
    ~CDapChannel();
    CDapChannel(const CDapChannel&) = delete;
    CDapChannel& operator=(const CDapChannel&) = delete;

    // Takes over the process's standard input and output: the protocol moves to private
    // descriptors, fd 0 then reads /dev/null and fd 1 writes to stderr, so neither a debugged
    // program nor a process it starts can read or corrupt the protocol stream. Null when the
    // descriptors cannot be set up (the reason has gone to stderr).
    static std::unique_ptr<CDapChannel> TakeStandardStreams();

    enum class Input { None, Message, End, Broken };
    // The next input: a message body, the end of the client's stream, or broken framing (its
    // reason in `problem`); None when nothing has arrived.
    Input Take(std::string& body, std::string& problem);
    // Waits up to `milliseconds` for input or a Poke.
    void Wait(int milliseconds);
    // Wakes a Wait; callable from any thread.
    void Poke();
    // Called on the reading thread after each arrival (messages, the end, broken framing), with
    // the channel's lock held: it must only post itself somewhere. Cleared when the channel goes.
    void SetArrival(std::function<void()> arrival);

    // Frames and writes one body; false once the client cannot be written to.
    bool Write(const std::string& body);
    // Frames and writes one body to any descriptor (a socket's closed peer raises no SIGPIPE).
    static bool WriteFrame(int fd, const std::string& body);

    struct Shared;

private:
    std::shared_ptr<Shared> m_pShared;
    int m_nOutFd;
    bool m_bOwnsSocket = false;
    bool m_bWriteFailed = false;
};
