// Runs one console program as a child process and captures its standard output and standard
// error, together and in the order written, in memory. Execute returns when the output has
// ended; one object serves one run.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

class CExecutor {
public:
    CExecutor() = default;
    virtual ~CExecutor();
    CExecutor(const CExecutor&) = delete;
    CExecutor& operator=(const CExecutor&) = delete;

    // Starts `program` with the argument vector `argv` (argv[0] is the name the child is called
    // by) and waits until its output has ended and the child is reaped. No shell is involved.
    // Failed system calls go to the error report; the result is always 1.
    int Execute(const std::string& program, const std::vector<std::string>& argv);
    // The program is argv[0].
    int Execute(const std::vector<std::string>& argv);

    // The captured text up to the first NUL byte.
    std::string GetOutput() const;
    // Creates or truncates the file and writes GetOutput(); false when it cannot be written.
    bool SaveOutput(const std::string& path) const;

    // Whether the child was started, and if not the errno value that prevented it.
    bool HasStarted() const { return m_bStarted; }
    int GetStartError() const { return m_nStartError; }
    // The child's wait status as waitpid gives it; -1 when it was not started or not reaped.
    int GetWaitStatus() const { return m_nWaitStatus; }

    // Called on the waiting thread every few milliseconds while a child that has run for a
    // while is still writing (the IDE repaints its window there, nothing more). Process-wide;
    // it applies to the thread that set it (the one that runs the builds): a run on any other
    // thread just blocks. Empty: the wait just blocks.
    static void SetWaitHook(std::function<void()> hook);
    // Calls the wait hook if it applies to this thread; other waits of a build use it too.
    static void CallWaitHook();

private:
    void PrepAndLaunchRedirectedChild(int stdoutFd, int stdinFd, int stderrFd, const std::string& program,
                                      const std::vector<std::string>& argv);
    static bool HookAppliesHere();
    void StartReader();
    int ReadAndHandleOutput();
    void Append(const char* data, size_t size);
    void Close();
    void ReaderMain();
    void WaitForReader();

    int m_hOutputRead = -1;
    int m_hInputWrite = -1;
    std::thread m_hReaderThread;
    std::mutex m_readerMutex;
    std::condition_variable m_readerEnded;
    bool m_bReaderDone = false;
    // Captured bytes; the capacity grows in steps of 1024 bytes.
    char* m_pOutput = nullptr;
    size_t m_nOutputSize = 0;
    size_t m_nOutputCapacity = 0;
    bool m_bOutputLost = false;

    pid_t m_nChild = -1;
    bool m_bStarted = false;
    int m_nStartError = 0;
    int m_nWaitStatus = -1;
};
