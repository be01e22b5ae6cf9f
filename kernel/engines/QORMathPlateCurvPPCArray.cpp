#include "engines/QORMathPlateCurvPPCArray.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr int kMaxDimension = 3;

class QORMathPlateCurvPPCArrayImpl final : public QORIMathPlateCurvPPCArray {
 public:
  QORMathPlateCurvPPCArrayImpl(int iCount, int iDimension)
      : _Pinpoints(iCount), _Dimension(iDimension) {}

  int GetNumberOfPinpointConstraints(int& oCount) const override {
    oCount = static_cast<int>(_Pinpoints.size());
    return 0;
  }
  int GetPinpointConstraint(int i, const QORMathPlateCurvPinpointConstraint*& oPPC) const override {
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
  int SetPinpointConstraint(int i, const QORMathPlateCurvPinpointConstraint& iPPC) override {
    if (!IsIndex(i)) return 1;
    _Pinpoints[i] = iPPC;
    ++_StructureStamp;
    return 0;
  }
  int GetDimension() const override { return _Dimension; }

 private:
  bool IsIndex(int i) const noexcept { return i >= 0 && i < static_cast<int>(_Pinpoints.size()); }

  std::vector<QORMathPlateCurvPinpointConstraint> _Pinpoints;
  int _Dimension = 3;
  int _ValueStamp = 0;
  int _StructureStamp = 0;
};

}  // namespace

QORMathPlateCurvPinpointConstraint::QORMathPlateCurvPinpointConstraint(
    int iDimension, double iParameter, int iOrder, double iTolerance, const double* iValue) noexcept
    : _Dimension(std::clamp(iDimension, 0, kMaxDimension)),
      _Parameter(iParameter),
      _Order(iOrder),
      _Tolerance(iTolerance) {
  if (iValue) std::copy(iValue, iValue + _Dimension, _Value);
}

int QORMathPlateCurvPinpointConstraint::GetValue(double oValue[3]) const noexcept {
  std::copy(_Value, _Value + 3, oValue);
  return 0;
}

QORIMathPlateCurvPPCArray::~QORIMathPlateCurvPPCArray() = default;

unsigned char QORIMathPlateCurvPPCArray::IsAKindOf(const char* iClassName) const {
  if (iClassName && std::strcmp(iClassName, "QORIMathPlateCurvPPCArray") == 0) return 1;
  return QORBaseUnknown::IsAKindOf(iClassName);
}

QORIMathPlateCurvPPCArray* CreateCurvePPCArray(int iCount, int iDimension) {
  if (iCount < 0 || iDimension < 1 || iDimension > kMaxDimension) return nullptr;
  return new QORMathPlateCurvPPCArrayImpl(iCount, iDimension);
}

QORIMathPlateCurvPPCArray* CreateCurvePPCArray(double iParameter, const QORMathPoint& iValue,
                                               double iTolerance) {
  auto* array = new QORMathPlateCurvPPCArrayImpl(1, kMaxDimension);
  double value[3];
  iValue.GetCoord(value);
  array->SetPinpointConstraint(0, {kMaxDimension, iParameter, 0, iTolerance, value});
  return array;
}
