// Watches the largest single allocation made while a probe is alive, so that tests can show a
// hostile length is refused before any buffer of that size is requested.
#pragma once

#include <cstddef>

class CAllocationProbe {
public:
    CAllocationProbe();
    ~CAllocationProbe();
    CAllocationProbe(const CAllocationProbe&) = delete;
    CAllocationProbe& operator=(const CAllocationProbe&) = delete;

    size_t Largest() const;
};
