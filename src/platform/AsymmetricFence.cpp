// The two halves of the uneven fence (AsymmetricFence.h).
#include "platform/AsymmetricFence.h"

#include <atomic>
#include <linux/membarrier.h>
#include <mutex>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

std::once_flag s_prepared;

long Membarrier(int command)
{
    return syscall(SYS_membarrier, command, 0, 0);
}

void Register()
{
    // The query returns a bit mask of the supported commands, or a negative value when the call
    // itself fails.
    const long supported = Membarrier(MEMBARRIER_CMD_QUERY);
    if (supported < 0 || (supported & MEMBARRIER_CMD_PRIVATE_EXPEDITED) == 0)
        return;
    // The kernel refuses the expedited command to an unregistered process, so the flag that lets
    // Light skip its real fence is set only after registration succeeds.
    if (Membarrier(MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED) == 0)
        AsymmetricFence::g_bExpedited.store(true);
}

} // namespace

std::atomic<bool> AsymmetricFence::g_bExpedited{false};

void AsymmetricFence::Prepare()
{
    std::call_once(s_prepared, Register);
}

void AsymmetricFence::Heavy()
{
    // Orders the caller's own store before its later load, and is the whole of Heavy when the flag
    // is off.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (AsymmetricFence::g_bExpedited.load(std::memory_order_relaxed) && Membarrier(MEMBARRIER_CMD_PRIVATE_EXPEDITED) != 0)
        AsymmetricFence::g_bExpedited.store(false);   // not expected once registered; the light side fences again
}
