// An interface that cannot be made for want of memory is no interface: the makers and
// the query answer null, and nothing escapes to the host or leaks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <new>

#include "QORGeoFilling.h"
#include "QORIJYXGeoFillingImpl.h"
#include "QORIKYXGeoFillingImpl.h"
#include "geometry/QORGeoFactory.h"

namespace {
// The allocation, counted from now, that fails; 0 for none.
long gFailIn = 0;
}  // namespace

// Every plain form of new and delete is replaced, so that the sanitizers never pair
// their own with these; they pair malloc with free by design, which the compiler cannot see.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t iSize) {
  if (gFailIn > 0 && --gFailIn == 0) throw std::bad_alloc();
  if (void* p = std::malloc(iSize ? iSize : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t iSize) {
  return operator new(iSize);
}
void* operator new(std::size_t iSize, const std::nothrow_t&) noexcept {
  try {
    return operator new(iSize);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t iSize, const std::nothrow_t& iTag) noexcept {
  return operator new(iSize, iTag);
}
void operator delete(void* iPointer) noexcept {
  std::free(iPointer);
}
void operator delete[](void* iPointer) noexcept {
  std::free(iPointer);
}
void operator delete(void* iPointer, std::size_t) noexcept {
  std::free(iPointer);
}
void operator delete[](void* iPointer, std::size_t) noexcept {
  std::free(iPointer);
}
void operator delete(void* iPointer, const std::nothrow_t&) noexcept {
  std::free(iPointer);
}
void operator delete[](void* iPointer, const std::nothrow_t&) noexcept {
  std::free(iPointer);
}
#pragma GCC diagnostic pop

namespace {

constexpr long kMostAllocations = 50;

// Runs iMake with its k-th allocation failing, for k = 1, 2, ... until it succeeds;
// every failed try must give null. @return the number of failed tries.
template <class Make>
long FailedTries(Make&& iMake) {
  for (long k = 1; k <= kMostAllocations; ++k) {
    gFailIn = k;
    QORHYXVirtualItf* itf = iMake();
    const bool failed = gFailIn == 0;
    gFailIn = 0;
    if (!failed) {
      EXPECT_NE(itf, nullptr);
      if (itf) itf->Release();
      return k - 1;
    }
    EXPECT_EQ(itf, nullptr) << "allocation " << k << " failed";
    if (itf) itf->Release();
  }
  ADD_FAILURE() << "never made";
  return kMostAllocations;
}

TEST(InterfacesWithoutMemory, AreNullAndLeakNothing) {
  QORGeoFactory factory;
  std::unique_ptr<QORGeoFilling> filling(QORCreateGeoFilling(&factory, nullptr));
  ASSERT_NE(filling, nullptr);
  // The object, then its internal data: at least two allocations can fail.
  EXPECT_GE(FailedTries([&] {
              return QORIJYXGeoFillingImpl::MakeRootItf(*filling, QORHYXItf_LeavesOperator);
            }),
            2);
  // A query that must make the second interface answers that there is none.
  QORHYXVirtualItf* first = QORIJYXGeoFillingImpl::MakeRootItf(*filling, QORHYXItf_LeavesOperator);
  ASSERT_NE(first, nullptr);
  EXPECT_GE(FailedTries([&]() -> QORHYXVirtualItf* {
              void* out = nullptr;
              const long code = first->QueryInterface(IID_QORIKYXGeoFilling, &out);
              EXPECT_EQ(code == kQueryOk, out != nullptr);
              return static_cast<QORIKYXGeoFilling*>(out);
            }),
            2);
  EXPECT_EQ(first->Release(), 0u);
}

}  // namespace
