// The debugged program's standard input, where a front end owns it (the IDE, whose process the
// program runs in). Each run gets a fresh input; every stop ends it, so that a program blocked
// reading it gets the end of its input, returns to Lua and sees the stop there.
#pragma once

class IProgramInput {
public:
    virtual ~IProgramInput() = default;
    // Before a run starts (user-interface thread, no worker alive).
    virtual void Renew() = 0;
    // When a stop is requested, and once a run's worker is gone (user-interface thread).
    virtual void End() = 0;
};
