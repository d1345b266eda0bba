// Allocations above a fixed size fail with std::bad_alloc, as they would on a
// machine with little memory, so the parsers' allocation failures are part of
// what the targets exercise (the sanitizers would otherwise stop the run).
#include <cstdlib>
#include <new>

namespace {
constexpr std::size_t kLargestAllocation = std::size_t(64) << 20;

void *Allocate(std::size_t n) {
  if (n > kLargestAllocation) throw std::bad_alloc();
  void *p = std::malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  return p;
}
}  // namespace

void *operator new(std::size_t n) { return Allocate(n); }
void *operator new[](std::size_t n) { return Allocate(n); }
void *operator new(std::size_t n, const std::nothrow_t &) noexcept {
  return n > kLargestAllocation ? nullptr : std::malloc(n ? n : 1);
}
void *operator new[](std::size_t n, const std::nothrow_t &) noexcept {
  return n > kLargestAllocation ? nullptr : std::malloc(n ? n : 1);
}
void operator delete(void *p) noexcept { std::free(p); }
void operator delete[](void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }
void operator delete[](void *p, std::size_t) noexcept { std::free(p); }
void operator delete(void *p, const std::nothrow_t &) noexcept { std::free(p); }
void operator delete[](void *p, const std::nothrow_t &) noexcept { std::free(p); }
