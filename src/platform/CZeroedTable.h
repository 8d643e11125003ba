// A fixed table of entries that all start as zero bytes, in memory the system zeroes a page at a
// time on first touch. A debug run's hook tables take hundreds of kilobytes of which a run
// touches a few pages; clearing them at construction cost a page fault for every page, most of
// a run's set-up. The entries are objects whose all-zero bytes are a valid value (an empty one).
#pragma once

#include <cstddef>
#include <new>
#include <type_traits>

#include <sys/mman.h>

template <typename T, std::size_t N>
class CZeroedTable {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

public:
    CZeroedTable()
    {
        void* memory = mmap(nullptr, kBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED)
            throw std::bad_alloc();
        m_entries = static_cast<T*>(memory);
    }
    ~CZeroedTable() { munmap(m_entries, kBytes); }
    CZeroedTable(const CZeroedTable&) = delete;
    CZeroedTable& operator=(const CZeroedTable&) = delete;

    T& operator[](std::size_t index) { return m_entries[index]; }
    const T& operator[](std::size_t index) const { return m_entries[index]; }
    T* begin() { return m_entries; }
    T* end() { return m_entries + N; }

private:
    static constexpr std::size_t kBytes = N * sizeof(T);

    T* m_entries;
};
