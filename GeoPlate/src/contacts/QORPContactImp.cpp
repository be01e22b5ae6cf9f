/*
 * Implements point contacts of orders 0, 1 and 2 as fixed values: each constructor fills a
 * QORPointContactRecord and the queries read it back. Values come out through parameters while the
 * return code says whether the contact can answer. Where a query returns kNotAvailable the outputs
 * are left untouched, so callers must check the code before reading them. Whether an order is
 * imposed is asked separately, through IsOrderAvailable, and does not restrict what D0, D1, D2 or
 * the tolerance getters return.
 */
#include "QORPContactImp.h"

#include "system/QORStatus.h"

namespace {
// The two overloads let a query store its answer and return success in one statement. oValue is
// written without a test, so it must point to a valid object.
short Write(double iValue, double* oValue) {
  *oValue = iValue;
  return kSuccess;
}
short Write(unsigned char iValue, unsigned char* oValue) {
  *oValue = iValue;
  return kSuccess;
}
}  // namespace

short QORPointContactRecord::D0(QORMathPoint& oPoint) const {
  oPoint = point;
  return kSuccess;
}
short QORPointContactRecord::D1(QORMathPoint& oPoint, QORMathVector& oV1,
                                QORMathVector& oV2) const {
  oPoint = point;
  oV1 = vectors[0], oV2 = vectors[1];
  return kSuccess;
}
// Reuses D1 for the point and the first two vectors, then adds slots 2 to 4, so the order of the
// slots is the order of the outputs.
short QORPointContactRecord::D2(QORMathPoint& oPoint, QORMathVector& oV1, QORMathVector& oV2,
                                QORMathVector& oV3, QORMathVector& oV4, QORMathVector& oV5) const {
  D1(oPoint, oV1, oV2);
  oV3 = vectors[2], oV4 = vectors[3], oV5 = vectors[4];
  return kSuccess;
}

// ----------------------------------------------------------------------------- G0

QORPContactG0Imp::QORPContactG0Imp(const QORMathPoint& iPoint, double iTolG0) {
  _Data.point = iPoint;
  _Data.tolerances[0] = iTolG0;
}
// The question itself always succeeds; orders other than 0 are answered with 0 in oAvailable, not
// with an error code.
short QORPContactG0Imp::IsOrderAvailable(short iOrder, unsigned char* oAvailable) {
  return Write(static_cast<unsigned char>(iOrder == 0), oAvailable);
}
short QORPContactG0Imp::GetOrderFlag(short, unsigned char* oFlag) {
  return Write(static_cast<unsigned char>(1), oFlag);
}
short QORPContactG0Imp::D0(QORMathPoint& oPoint) {
  return _Data.D0(oPoint);
}
// The record's vectors were never filled by this contact, so derivatives are refused instead of
// being returned as defaults.
short QORPContactG0Imp::D1(QORMathPoint&, QORMathVector&, QORMathVector&) {
  return kNotAvailable;
}
short QORPContactG0Imp::D2(QORMathPoint&, QORMathVector&, QORMathVector&, QORMathVector&,
                           QORMathVector&, QORMathVector&) {
  return kNotAvailable;
}
short QORPContactG0Imp::GetToleranceG0(double* oTol) {
  return Write(_Data.tolerances[0], oTol);
}
short QORPContactG0Imp::GetToleranceG1(double*) {
  return kNotAvailable;
}
short QORPContactG0Imp::GetToleranceG2(double*) {
  return kNotAvailable;
}

// ----------------------------------------------------------------------------- G1

QORPContactG1Imp::QORPContactG1Imp(const QORMathPoint& iPoint, const QORMathVector& iV1,
                                   const QORMathVector& iV2, unsigned char iOrder1Flag,
                                   unsigned char iG0Imposed, double iTolG0, double iTolG1)
    : _Order1Flag(iOrder1Flag), _G0Imposed(iG0Imposed) {
  // Vector slots 2 to 4 and the third tolerance keep their initial values; D2 and GetToleranceG2
  // refuse to answer, so these are not exposed.
  _Data.point = iPoint;
  _Data.vectors[0] = iV1;
  _Data.vectors[1] = iV2;
  _Data.tolerances[0] = iTolG0;
  _Data.tolerances[1] = iTolG1;
}
// Order 0 depends on the constructor's flag, since a tangent plane may be imposed without the
// position. Order 1 is available in either case, and order 2 is answered with 0.
short QORPContactG1Imp::IsOrderAvailable(short iOrder, unsigned char* oAvailable) {
  if (iOrder == 0) return Write(_G0Imposed, oAvailable);
  return Write(static_cast<unsigned char>(iOrder <= 1), oAvailable);
}
short QORPContactG1Imp::GetOrderFlag(short iOrder, unsigned char* oFlag) {
  // Without an imposed position there is no order-0 flag to report: the code is kNotAvailable and
  // oFlag stays as it was, whereas IsOrderAvailable succeeds and writes 0.
  if (iOrder == 0) return _G0Imposed ? Write(static_cast<unsigned char>(1), oFlag) : kNotAvailable;
  if (iOrder == 1) return Write(_Order1Flag, oFlag);
  return kNotAvailable;
}
short QORPContactG1Imp::D0(QORMathPoint& oPoint) {
  return _Data.D0(oPoint);
}
// Returns the point even when the position is not imposed, so a caller that cares must ask
// IsOrderAvailable(0) first.
short QORPContactG1Imp::D1(QORMathPoint& oPoint, QORMathVector& oV1, QORMathVector& oV2) {
  return _Data.D1(oPoint, oV1, oV2);
}
short QORPContactG1Imp::D2(QORMathPoint&, QORMathVector&, QORMathVector&, QORMathVector&,
                           QORMathVector&, QORMathVector&) {
  return kNotAvailable;
}
short QORPContactG1Imp::GetToleranceG0(double* oTol) {
  return Write(_Data.tolerances[0], oTol);
}
short QORPContactG1Imp::GetToleranceG1(double* oTol) {
  return Write(_Data.tolerances[1], oTol);
}
short QORPContactG1Imp::GetToleranceG2(double*) {
  return kNotAvailable;
}

// ----------------------------------------------------------------------------- G2

QORPContactG2Imp::QORPContactG2Imp(const QORMathPoint& iPoint, const QORMathVector& iV1,
                                   const QORMathVector& iV2, const QORMathVector& iV3,
                                   const QORMathVector& iV4, const QORMathVector& iV5,
                                   short iFlagMask, short iNotImposedMask, double iTolG0,
                                   double iTolG1, double iTolG2, short iMode)
    : _FlagMask(iFlagMask), _NotImposedMask(iNotImposedMask), _Mode(iMode) {
  _Data.point = iPoint;
  // D2 hands the vectors out in this same order, so the two lists must stay in step.
  _Data.vectors = {iV1, iV2, iV3, iV4, iV5};
  _Data.tolerances = {iTolG0, iTolG1, iTolG2};
}
// A mask of 1 leaves orders 1 and 2 available, a mask of 2 leaves orders 0 and 2, and a mask of 3
// leaves order 2 alone. A set bit removes an order, the opposite sense to the answer written.
short QORPContactG2Imp::IsOrderAvailable(short iOrder, unsigned char* oAvailable) {
  switch (iOrder) {
    case 0:
      return Write(static_cast<unsigned char>((_NotImposedMask & 1) == 0), oAvailable);
    case 1:
      return Write(static_cast<unsigned char>((_NotImposedMask & 2) == 0), oAvailable);
    case 2:
      return Write(static_cast<unsigned char>(1), oAvailable);
    default:
      return Write(static_cast<unsigned char>(0), oAvailable);
  }
}
// The flag mask starts at order 1, so order n reads bit n - 1: a mask of 2 gives 0 for order 1 and
// 1 for order 2. Order 0 has no bit and reports 0, where the contacts of lower order report 1 for
// it.
short QORPContactG2Imp::GetOrderFlag(short iOrder, unsigned char* oFlag) {
  switch (iOrder) {
    case 0:
      return Write(static_cast<unsigned char>(0), oFlag);
    case 1:
      return Write(static_cast<unsigned char>(_FlagMask & 1), oFlag);
    case 2:
      return Write(static_cast<unsigned char>((_FlagMask >> 1) & 1), oFlag);
    default:
      return kNotAvailable;
  }
}
short QORPContactG2Imp::D0(QORMathPoint& oPoint) {
  return _Data.D0(oPoint);
}
short QORPContactG2Imp::D1(QORMathPoint& oPoint, QORMathVector& oV1, QORMathVector& oV2) {
  return _Data.D1(oPoint, oV1, oV2);
}
// The only one of the three contacts that delivers second derivatives, as its record has all five
// vectors filled.
short QORPContactG2Imp::D2(QORMathPoint& oPoint, QORMathVector& oV1, QORMathVector& oV2,
                           QORMathVector& oV3, QORMathVector& oV4, QORMathVector& oV5) {
  return _Data.D2(oPoint, oV1, oV2, oV3, oV4, oV5);
}
short QORPContactG2Imp::GetToleranceG0(double* oTol) {
  return Write(_Data.tolerances[0], oTol);
}
short QORPContactG2Imp::GetToleranceG1(double* oTol) {
  return Write(_Data.tolerances[1], oTol);
}
short QORPContactG2Imp::GetToleranceG2(double* oTol) {
  return Write(_Data.tolerances[2], oTol);
}
