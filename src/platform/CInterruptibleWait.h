// A wait for a descriptor to become readable that another thread can cut short: the wait's own
// wake-up descriptor is watched beside it. A wake given while nobody waits is kept for the next
// wait, so one given just before a wait begins is never lost.
#pragma once

class CInterruptibleWait {
public:
    CInterruptibleWait();
    ~CInterruptibleWait();
    CInterruptibleWait(const CInterruptibleWait&) = delete;
    CInterruptibleWait& operator=(const CInterruptibleWait&) = delete;

    enum Result { kReadable, kWoken, kFailed };
    // Waits until `fd` can be read without blocking (its end and its errors count as readable)
    // or Wake is called. A wake is taken when it is reported, and reported before readable data.
    Result Wait(int fd);
    // From any thread.
    void Wake();
    // Whether the wake-up descriptor exists (without it Wait only watches `fd`).
    bool IsUsable() const { return m_nWakeFd >= 0; }

private:
    void TakeWake();

    int m_nWakeFd = -1;
};
