// The hook's side of an agent state, and the hand-over of its controller.
#include "agent/CAgentState.h"

#include <chrono>
#include <thread>

#include "platform/AsymmetricFence.h"
#include "platform/CMessageCarrier.h"

void CAgentState::OnUnattachedEvent(lua_State* L, lua_Debug* ar)
{
    CDebugger* debugger = nullptr;
    if (m_bWaiting.load()) {
        LeaveHook();
        {
            std::unique_lock<std::mutex> lock(m_waitMutex);
            m_attached.wait(lock, [this] { return !m_bWaiting.load() || m_pL.load() == nullptr; });
        }
        EnterHook();
        debugger = m_pDebugger.load(std::memory_order_acquire);
    }
    if (debugger != nullptr)
        debugger->OnHostEvent(L, ar);
    else if (L == m_pL.load() && m_hostHook.load() != nullptr)
        lua_sethook(L, m_hostHook.load(), m_nHostHookMask.load(), m_nHostHookCount.load());   // the host's own again
    else
        lua_sethook(L, nullptr, 0, 0);   // detached: the thread runs unhooked from now on
    LeaveHook();
}

void CAgentState::OnResuming(lua_State* coroutine)
{
    EnterHook();
    CDebugger* debugger = m_pDebugger.load(std::memory_order_acquire);
    if (debugger != nullptr)
        debugger->TraceHostThread(coroutine);
    LeaveHook();
}

void CAgentState::Adopt(CDebugger& debugger)
{
    m_pDebugger.store(&debugger);
}

void CAgentState::Started()
{
    std::lock_guard<std::mutex> lock(m_waitMutex);
    m_bWaiting.store(false);
    m_attached.notify_all();
}

void CAgentState::Release(CMessageCarrier& carrier)
{
    // Read by the host's thread only once it finds no controller (after the store below).
    if (CDebugger* debugger = m_pDebugger.load()) {
        lua_Hook hook = nullptr;
        int mask = 0;
        int count = 0;
        debugger->GetHostHook(hook, mask, count);
        m_hostHook.store(hook);
        m_nHostHookMask.store(mask);
        m_nHostHookCount.store(count);
    }
    m_pDebugger.store(nullptr);
    AsymmetricFence::Heavy();
    while (m_nInHook.load(std::memory_order_acquire) != 0) {
        if (!carrier.PumpMessage())
            carrier.WaitMessage(1);
    }
}

// A host usually closes its state as it ends: the debugger is given a moment to hear of it
// before the process goes.
void CAgentState::Close()
{
    EnterHook();
    CDebugger* debugger = m_pDebugger.load(std::memory_order_acquire);
    if (debugger != nullptr)
        debugger->ForgetHostState();
    LeaveHook();
    std::unique_lock<std::mutex> lock(m_waitMutex);
    m_pL.store(nullptr);
    m_attached.notify_all();
    if (debugger != nullptr)
        m_attached.wait_for(lock, std::chrono::seconds(1), [this] { return m_bTold; });
}

void CAgentState::Told()
{
    std::lock_guard<std::mutex> lock(m_waitMutex);
    m_bTold = true;
    m_attached.notify_all();
}
