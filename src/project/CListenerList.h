// A list of callbacks for one kind of change, each added under a token that removes it again.
// A listener may add or remove listeners (itself included) while it is being called: one
// removed during a notification is not called after its removal, one added is called from the
// next notification on.
#pragma once

#include <functional>
#include <utility>
#include <vector>

class CListenerList {
public:
    // Returns the token (never 0) that removes the listener.
    int Add(std::function<void()> listener);
    // An unknown or already removed token changes nothing.
    void Remove(int token);
    void Notify() const;
    bool IsEmpty() const { return m_arrListeners.empty(); }

private:
    std::vector<std::pair<int, std::function<void()>>> m_arrListeners;
    int m_nLastToken = 0;
};
