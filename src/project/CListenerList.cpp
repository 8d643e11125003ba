// Listener lists: notification by token, so that a list changed by its own listeners is
// neither walked past its end nor calls a listener that has just been removed.
#include "project/CListenerList.h"

#include <algorithm>

int CListenerList::Add(std::function<void()> listener)
{
    m_arrListeners.emplace_back(++m_nLastToken, std::move(listener));
    return m_nLastToken;
}

void CListenerList::Remove(int token)
{
    std::erase_if(m_arrListeners, [token](const auto& entry) { return entry.first == token; });
}

void CListenerList::Notify() const
{
    std::vector<int> tokens;
    tokens.reserve(m_arrListeners.size());
    for (const auto& entry : m_arrListeners)
        tokens.push_back(entry.first);
    for (int token : tokens) {
        auto it = std::find_if(m_arrListeners.begin(), m_arrListeners.end(),
                               [token](const auto& entry) { return entry.first == token; });
        if (it == m_arrListeners.end())
            continue;
        // A copy: the listener may remove itself, destroying the stored function mid-call.
        std::function<void()> listener = it->second;
        if (listener)
            listener();
    }
}
