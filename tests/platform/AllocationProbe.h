#pragma once

#include <cstddef>

// Watches every allocation made through operator new, in any thread, while it lives, and tells the largest one:
// for tests that a reading routine reserves no more memory than its input can fill.
class AllocationProbe {
public:
    AllocationProbe();
    ~AllocationProbe();
    AllocationProbe(const AllocationProbe&) = delete;
    AllocationProbe& operator=(const AllocationProbe&) = delete;

    std::size_t largest() const;
};
