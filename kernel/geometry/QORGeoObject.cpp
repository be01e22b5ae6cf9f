/*
 * Implements the shared base of geometric objects: deregistration on destruction, the lock counter
 * and the ends of the type-test chains.
 */
#include "geometry/QORGeoObject.h"

#include <cstring>

#include "geometry/QORGeoFactory.h"
#include "system/QORError.h"

QORGeoObject::~QORGeoObject() {
  if (_Factory) _Factory->ForgetDestroyed(this);
}

void QORGeoObject::Unlock() {
  // Throwing before the decrement keeps the count from going negative.
  if (_LockCount <= 0) QORError("Unlock of an object that is not locked").Throw(QOR_HERE);
  --_LockCount;
}

unsigned char QORGeoObject::IsAKindOf(const char* iClassName) const {
  if (iClassName && std::strcmp(iClassName, "QORGeoObject") == 0) return 1;
  return QORBaseUnknown::IsAKindOf(iClassName);
}

// The root knows no kinds, so a chain of overrides ends here with false.
bool QORGeoObject::HasType(std::uint32_t) const {
  return false;
}

bool QORIsNameInChain(const char* iClassName, const char* const* iNames) {
  if (!iClassName) return false;
  for (; *iNames; ++iNames)
    if (std::strcmp(iClassName, *iNames) == 0) return true;
  return false;
}
