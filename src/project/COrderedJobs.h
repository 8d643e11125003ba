// Runs the numbered jobs of a build step on up to one thread per core and hands their results
// to the calling thread in number order, so whoever receives them sees what a run of one job
// after another would have given. The calling thread serves the compiler wait hook meanwhile.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

class COrderedJobs {
public:
    struct Result {
        bool ok = true;
        std::string text;
    };
    using Job = std::function<Result(size_t index)>;
    using Receiver = std::function<void(size_t index, const Result& result)>;

    // Runs job(0) .. job(count - 1), several at a time on threads of their own, and calls
    // receive(i, result) on the calling thread for i = 0, 1, ... as each result and all those
    // before it are there. Jobs must not depend on one another.
    static void Run(size_t count, const Job& job, const Receiver& receive);

    // How many jobs may run at once: one per core unless a limit is set (0 lifts it).
    // Process-wide, like the wait hook; set it from the thread that runs the builds.
    static unsigned GetWorkerCount();
    static void SetWorkerLimit(unsigned limit);
};
