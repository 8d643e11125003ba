// The command lines of corvel-cli debug, read from a descriptor of their own (standard input's,
// duplicated before the program's input is put in its place) on a thread of their own, so the
// main thread can serve the debugger's messages meanwhile. One line is read ahead at most.
#pragma once

#include <functional>
#include <memory>
#include <string>

class CCliCommandReader {
public:
    // `fd` < 0 reads as an input that has ended. `arrived` is called on the reading thread
    // each time a line arrives or the input ends (until the reader is destroyed).
    explicit CCliCommandReader(int fd, std::function<void()> arrived = {});
    // The reading thread is let go: it may be blocked on a terminal that never answers.
    ~CCliCommandReader();
    CCliCommandReader(const CCliCommandReader&) = delete;
    CCliCommandReader& operator=(const CCliCommandReader&) = delete;

    // The next line (without its line feed), left in place; false when none has arrived yet.
    bool Peek(std::string& line) const;
    // Consumes the line Peek gave, which lets the next one be read.
    void Pop();
    // Standard input has ended and every line was consumed.
    bool AtEnd() const;

    // What the reading thread shares with the reader; it outlives either of them.
    struct Shared;

private:
    std::shared_ptr<Shared> m_pShared;
};
