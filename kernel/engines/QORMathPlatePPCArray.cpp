/*
 * Implements the counted array of surface pinpoints over a shared store, adding the in-place
 * change of a target and its value stamp.
 */
#include "engines/QORMathPlatePPCArray.h"

#include <cstring>

#include "engines/QORMathPinpointStore.h"

namespace {

class QORMathPlatePPCArrayImpl final
    : public QORMathPinpointStore<QORIMathPlatePPCArray, QORMathPlatePinpointConstraint> {
 public:
  using QORMathPinpointStore::QORMathPinpointStore;

  int SetTarget(int i, const QORMathVector& iTarget) override {
    if (!IsIndex(i)) return 1;
    _Pinpoints[i].SetTarget(iTarget);
    // The structure stamp must stay still here: the solver compares it to decide whether a system
    // already built can serve for new targets.
    ++_ValueStamp;
    return 0;
  }
};

}  // namespace

QORIMathPlatePPCArray::~QORIMathPlatePPCArray() = default;

unsigned char QORIMathPlatePPCArray::IsAKindOf(const char* iClassName) const {
  if (iClassName && std::strcmp(iClassName, "QORIMathPlatePPCArray") == 0) return 1;
  return QORBaseUnknown::IsAKindOf(iClassName);
}

QORIMathPlatePPCArray* CreatePPCArray(int iCount) {
  if (iCount < 0) return nullptr;
  return new QORMathPlatePPCArrayImpl(iCount);
}
