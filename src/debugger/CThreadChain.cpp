// Two bounded stacks per OS thread. Beyond their depth entries are only counted: the answers
// then say "not known" (ResumerOf, Running) or "caught" (IsProtected), which stop nothing.
#include "debugger/CThreadChain.h"

namespace {

constexpr int kMaxDepth = 256;

struct Stack {
    lua_State* threads[kMaxDepth];
    int depth = 0;

    void Push(lua_State* L)
    {
        if (depth < kMaxDepth)
            threads[depth] = L;
        ++depth;
    }
    void Pop()
    {
        if (depth > 0)
            --depth;
    }
    int Kept() const { return depth < kMaxDepth ? depth : kMaxDepth; }
};

thread_local Stack t_resumed;
thread_local Stack t_protected;

} // namespace

void CThreadChain::EnterResume(lua_State* L)
{
    t_resumed.Push(L);
}

void CThreadChain::LeaveResume()
{
    t_resumed.Pop();
}

lua_State* CThreadChain::ResumerOf(lua_State* L, lua_State* main)
{
    for (int i = t_resumed.Kept() - 1; i >= 0; --i)
        if (t_resumed.threads[i] == L)
            return i > 0 ? t_resumed.threads[i - 1] : main;
    return nullptr;
}

lua_State* CThreadChain::Running(lua_State* main)
{
    if (t_resumed.depth > kMaxDepth)
        return nullptr;
    return t_resumed.depth > 0 ? t_resumed.threads[t_resumed.depth - 1] : main;
}

void CThreadChain::EnterProtected(lua_State* L)
{
    t_protected.Push(L);
}

void CThreadChain::LeaveProtected()
{
    t_protected.Pop();
}

bool CThreadChain::IsProtected(lua_State* L)
{
    if (t_protected.depth > kMaxDepth)
        return true;
    for (int i = t_protected.depth - 1; i >= 0; --i)
        if (t_protected.threads[i] == L)
            return true;
    return false;
}
