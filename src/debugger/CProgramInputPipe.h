// The program's standard input in the IDE: the program runs in the IDE's process, so its
// io.read reads the process's descriptor 0. Each run gets a fresh pipe there whose write end
// only this object holds; ending the input closes it, and a read blocked on it returns at the
// end of its input.
#pragma once

#include <string>

#include "debugger/IProgramInput.h"

class CProgramInputPipe : public IProgramInput {
public:
    CProgramInputPipe() = default;
    // Ends the input and gives descriptor 0 back what it held before the first run.
    ~CProgramInputPipe() override;
    CProgramInputPipe(const CProgramInputPipe&) = delete;
    CProgramInputPipe& operator=(const CProgramInputPipe&) = delete;

    // IProgramInput. A failure leaves the input as it was: the program reads what it would
    // have read without the IDE.
    void Renew() override;
    void End() override;

    // Whether a run's input is open.
    bool IsOpen() const { return m_nWriteFd >= 0; }

    // Sends bytes to the program, in order: what the pipe cannot take now (the program is not
    // reading) waits here and goes with the next Send or Flush, so the caller never blocks.
    // False when no run's input is open or the program closed its end; nothing is kept then.
    bool Send(const std::string& bytes);
    // Writes what waits; true when nothing waits any more.
    bool Flush();
    bool HasPending() const { return !m_strPending.empty(); }
    // The end of the input, once everything sent has been written.
    void EndAfterSent();

private:
    std::string m_strPending;
    bool m_bEndPending = false;
    int m_nWriteFd = -1;
    int m_nOriginalFd = -1;   // a copy of descriptor 0 as the process started with it
    bool m_bSaved = false;
};
