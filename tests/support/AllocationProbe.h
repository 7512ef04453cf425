#pragma once

#include <cstddef>

// Watches every allocation made through operator new, in any thread, while it lives, and tells the largest one:
// for tests that a reading routine reserves no more memory than its input can fill. Given a limit, it also refuses
// (std::bad_alloc) every request larger than the limit while it lives, as a machine out of memory would: for tests
// of what code does when memory runs out. A test program that uses it links the test_allocations library, which
// replaces the program's operator new and delete.
class AllocationProbe {
public:
    explicit AllocationProbe(std::size_t refuseAbove = 0);
    ~AllocationProbe();
    AllocationProbe(const AllocationProbe&) = delete;
    AllocationProbe& operator=(const AllocationProbe&) = delete;

    std::size_t largest() const;
};
