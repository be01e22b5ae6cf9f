/*
 * Holds the pinpoint constraints of a curve as small value objects and makes the counted arrays
 * that keep them. The array class adds only its dimension to a shared store template, which is
 * given the count. Callers get an array from one of two creation functions: one leaves the
 * pinpoints to be set afterwards, the other fills a single position at once.
 */
#include "engines/QORMathPlateCurvPPCArray.h"

#include <algorithm>
#include <cstring>

#include "engines/QORMathPinpointStore.h"

namespace {

constexpr int kMaxDimension = 3;

class QORMathPlateCurvPPCArrayImpl final
    : public QORMathPinpointStore<QORIMathPlateCurvPPCArray, QORMathPlateCurvPinpointConstraint> {
 public:
  QORMathPlateCurvPPCArrayImpl(int iCount, int iDimension)
      : QORMathPinpointStore(iCount), _Dimension(iDimension) {}

  int GetDimension() const override { return _Dimension; }

 private:
  int _Dimension = 3;
};

}  // namespace

QORMathPlateCurvPinpointConstraint::QORMathPlateCurvPinpointConstraint(
    int iDimension, double iParameter, int iOrder, double iTolerance, const double* iValue) noexcept
    : _Dimension(std::clamp(iDimension, 0, kMaxDimension)),
      _Parameter(iParameter),
      _Order(iOrder),
      _Tolerance(iTolerance) {
  // Reads no more than the clamped dimension: a dimension of 5 copies three values, one of -1
  // copies none, and components not copied stay 0.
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
  // A count of 0 is accepted, while a dimension of 0 or 4 gives null.
  if (iCount < 0 || iDimension < 1 || iDimension > kMaxDimension) return nullptr;
  return new QORMathPlateCurvPPCArrayImpl(iCount, iDimension);
}

QORIMathPlateCurvPPCArray* CreateCurvePPCArray(double iParameter, const QORMathPoint& iValue,
                                               double iTolerance) {
  auto* array = new QORMathPlateCurvPPCArrayImpl(1, kMaxDimension);
  double value[3];
  iValue.GetCoord(value);
  // Order 0 constrains the position itself. The pinpoint copies the three coordinates, so the
  // local buffer may end with this call.
  array->SetPinpointConstraint(0, {kMaxDimension, iParameter, 0, iTolerance, value});
  return array;
}
