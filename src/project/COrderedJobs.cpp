// The pool behind COrderedJobs: a shared next-job counter the workers take numbers from, and
// one slot per job for its result, which the calling thread empties in order.
#include "project/COrderedJobs.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "project/CExecutor.h"

namespace {

// The window is repainted at least this often while a build waits for its jobs.
constexpr auto kHookInterval = std::chrono::milliseconds(15);

unsigned& WorkerLimit()
{
    static unsigned limit = 0;
    return limit;
}

struct SharedState {
    explicit SharedState(size_t count) : results(count) {}

    std::atomic<size_t> next{0};
    std::mutex mutex; // guards results
    std::condition_variable ready;
    std::vector<std::optional<COrderedJobs::Result>> results;
};

} // namespace

unsigned COrderedJobs::GetWorkerCount()
{
    // Read once: the library asks the system's file of online processors at every call, and a
    // build asks at each of its steps.
    static const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    return WorkerLimit() == 0 ? cores : std::min(cores, WorkerLimit());
}

void COrderedJobs::SetWorkerLimit(unsigned limit)
{
    WorkerLimit() = limit;
}

static void Work(SharedState& state, const COrderedJobs::Job& job)
{
    for (size_t index = state.next++; index < state.results.size(); index = state.next++) {
        COrderedJobs::Result result = job(index);
        std::lock_guard<std::mutex> lock(state.mutex);
        state.results[index] = std::move(result);
        state.ready.notify_one();
    }
}

static std::vector<std::thread> StartWorkers(SharedState& state, const COrderedJobs::Job& job, size_t wanted)
{
    std::vector<std::thread> workers;
    for (size_t i = 0; i < wanted; ++i) {
        try {
            workers.emplace_back(Work, std::ref(state), std::cref(job));
        } catch (const std::system_error&) {
            break; // fewer threads; with none at all the caller runs the jobs itself
        }
    }
    return workers;
}

// Hands the results over in order as they come, serving the wait hook between them.
static void ReceiveInOrder(SharedState& state, const COrderedJobs::Receiver& receive)
{
    auto lastHook = std::chrono::steady_clock::now();
    for (size_t index = 0; index < state.results.size(); ++index) {
        std::unique_lock<std::mutex> lock(state.mutex);
        while (!state.ready.wait_for(lock, kHookInterval, [&] { return state.results[index].has_value(); })) {
            lock.unlock();
            CExecutor::CallWaitHook();
            lastHook = std::chrono::steady_clock::now();
            lock.lock();
        }
        COrderedJobs::Result result = std::move(*state.results[index]);
        state.results[index].reset();
        lock.unlock();
        receive(index, result);
        if (std::chrono::steady_clock::now() - lastHook >= kHookInterval) {
            CExecutor::CallWaitHook();
            lastHook = std::chrono::steady_clock::now();
        }
    }
}

void COrderedJobs::Run(size_t count, const Job& job, const Receiver& receive)
{
    const size_t wanted = std::min<size_t>(GetWorkerCount(), count);
    SharedState state(count);
    std::vector<std::thread> workers;
    if (wanted > 1)
        workers = StartWorkers(state, job, wanted);
    if (workers.empty()) {
        for (size_t index = 0; index < count; ++index)
            receive(index, job(index));
        return;
    }
    ReceiveInOrder(state, receive);
    for (auto& worker : workers)
        worker.join();
}
