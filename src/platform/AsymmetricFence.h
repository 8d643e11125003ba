// A store-load fence split unevenly between two threads: the side that runs often (a hook at
// every event) pays only a compiler barrier, and the rare side (a release, once per session)
// makes every thread of the process execute a full barrier, through membarrier(2). Where the
// kernel refuses that, the often side falls back to a real fence.
#pragma once

#include <atomic>

namespace AsymmetricFence {

// Set by Prepare when the rare side's barrier reaches every thread.
extern std::atomic<bool> g_bExpedited;

// Once, before either side is used (registers the process for the expedited barrier).
void Prepare();
// The often side: after its store, before its load.
inline void Light()
{
    if (__builtin_expect(g_bExpedited.load(std::memory_order_relaxed), 1))
        std::atomic_signal_fence(std::memory_order_seq_cst);
    else
        std::atomic_thread_fence(std::memory_order_seq_cst);
}
// The rare side: after its store, before its load.
void Heavy();

} // namespace AsymmetricFence
