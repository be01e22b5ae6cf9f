#pragma once
// Counts the allocations of a test program by replacing its plain operator new and delete.
// Include it in one file of the program only: the replacements are the program's own.
#include <cstdlib>
#include <new>

namespace qortest {
/// The plain operator-new calls made so far.
inline long gAllocations = 0;
}  // namespace qortest

// The replacements below pair malloc with free by design; the compiler cannot see that.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t iSize) {
  ++qortest::gAllocations;
  if (void* p = std::malloc(iSize ? iSize : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* iPointer) noexcept {
  std::free(iPointer);
}
void operator delete(void* iPointer, std::size_t) noexcept {
  std::free(iPointer);
}
#pragma GCC diagnostic pop
