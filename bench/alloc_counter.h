// Counts heap allocations: replaces the global operator new for the benchmark program that
// includes this header (include it from exactly one file of each program).
#pragma once

// The replacement operator new below pairs with these frees; g++ can't see that.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include <atomic>
#include <cstdlib>
#include <new>

namespace bench {
inline std::atomic<long> allocations{0};
}

void* operator new(std::size_t size) {
  ++bench::allocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
