#include "engines/QORMathPlatePPCArray.h"

#include <cstring>
#include <vector>

namespace {

class QORMathPlatePPCArrayImpl final : public QORIMathPlatePPCArray {
 public:
  explicit QORMathPlatePPCArrayImpl(int iCount) : _Pinpoints(iCount) {}

  int GetNumberOfPinpointConstraints(int& oCount) const override {
    oCount = static_cast<int>(_Pinpoints.size());
    return 0;
  }
  int GetPinpointConstraint(int i, const QORMathPlatePinpointConstraint*& oPPC) const override {
    oPPC = IsIndex(i) ? &_Pinpoints[i] : nullptr;
    return oPPC ? 0 : 1;
  }
  int GetValueStamp(int& oStamp) const override {
    oStamp = _ValueStamp;
    return 0;
  }
  int GetStructureStamp(int& oStamp) const override {
    oStamp = _StructureStamp;
    return 0;
  }
  int SetPinpointConstraint(int i, const QORMathPlatePinpointConstraint& iPPC) override {
    if (!IsIndex(i)) return 1;
    _Pinpoints[i] = iPPC;
    ++_StructureStamp;
    return 0;
  }
  int SetTarget(int i, const QORMathVector& iTarget) override {
    if (!IsIndex(i)) return 1;
    _Pinpoints[i].SetTarget(iTarget);
    ++_ValueStamp;
    return 0;
  }

 private:
  bool IsIndex(int i) const noexcept { return i >= 0 && i < static_cast<int>(_Pinpoints.size()); }

  std::vector<QORMathPlatePinpointConstraint> _Pinpoints;
  int _ValueStamp = 0;
  int _StructureStamp = 0;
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
