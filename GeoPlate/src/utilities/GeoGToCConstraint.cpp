/*
 * Turns tangency or curvature continuity at one (u, v) into pinpoint constraints on the
 * derivatives of a plate deformation, with a tolerance for each. A setter replaces the array in
 * _PPC, storing orders (1,0) and (0,1) first and, for second order, (2,0), (1,1) and (0,2) after
 * them. With a plate function set, the targets start from the present deformation or the support
 * normal; without one, CreatePPCArray builds them. Curve derivatives must be added before the
 * first SetG1, which may correct its result by them and then drops them. GetTolerances comes last,
 * since it needs the array.
 */
#include "GeoGToCConstraint.h"

#include <algorithm>
#include <cmath>

#include "GeoPlate/src/utilities/QORPrecondition.h"
#include "engines/QORMathPlateFunction.h"
#include "math/QORMathSupportNormal.h"
#include "system/QORHYXOutput.h"
#include "system/QORStatus.h"

namespace {
constexpr double kNullNormal = 1e-12;
constexpr double kPerpendicular = 1e-10;  // |nS·n| below this: the support cannot turn
constexpr double kOrthogonalFrame = 1e-10;
constexpr double kNullVector = 1e-12;
constexpr double kThird = 0.333;
constexpr double kCurveAgreement = 0.1;  // share of the threshold a curve may miss by
constexpr double kTolC1Share = 0.99;
// Derivative orders by constraint index; _Tolerances and the stored entries follow the same order.
const int kOrders[5][2] = {{1, 0}, {0, 1}, {2, 0}, {1, 1}, {0, 2}};

void Print(const char* iText) {
  QORHYXOutput::GetOut() << iText << QORendl;
}
}  // namespace

// The C1 mode, the tolerances and the pending curve derivatives are kept. With no function, the
// SetG1 overloads that test for one go through CreatePPCArray.
int GeoGToCConstraint::Reset() {
  _PPC.reset();
  _Function = nullptr;
  return kSuccess;
}

// Holds at most two derivatives for the coming point; a third is refused and changes nothing.
int GeoGToCConstraint::AddC0Derivative(const QORMathVector2D& iDirection,
                                       const QORMathVector& iSupport,
                                       const QORMathVector& iTarget) {
  if (_NbC0Derivatives >= 2) return kFailure;
  _C0[_NbC0Derivatives++] = {iDirection, iSupport, iTarget};
  return kSuccess;
}

int GeoGToCConstraint::NewArray(int iCount) {
  _PPC = QORHolder<QORIMathPlatePPCArray>::Adopt(CreatePPCArray(iCount));
  if (!_PPC) return kNotAvailable;
  _PPC->AddRef();
  return kSuccess;
}

void GeoGToCConstraint::Store(int iIndex, const QORMathPoint2D& iUV, const QORMathVector& iValue,
                              int iI, int iJ) {
  _PPC->SetPinpointConstraint(iIndex, QORMathPlatePinpointConstraint(iUV, iValue, iI, iJ));
}

// A missing entry reads as a default vector, so callers that depend on the value must make sure
// the entry exists.
QORMathVector GeoGToCConstraint::Value(int iIndex) const {
  const QORMathPlatePinpointConstraint* ppc = nullptr;
  _PPC->GetPinpointConstraint(iIndex, ppc);
  return ppc ? ppc->GetTarget() : QORMathVector();
}

// Derivative of the present deformation; _Function must be set, which callers test first.
QORMathVector GeoGToCConstraint::P(const QORMathPoint2D& iUV, int iI, int iJ) const {
  return _Function->EvalDerivative(iUV[0], iUV[1], iI, iJ);
}

void GeoGToCConstraint::ComputeTolerances(const QORMathPlateD1& iS, double iTolG1, int iCount,
                                          double iTolG2) {
  QOR_REQUIRE_NAMED(_PPC.get() != nullptr, "NULL!=myPPC");
  if (iTolG1 <= 0.0) return;
  const QORMathVector u = iS.Du + Value(0), v = iS.Dv + Value(1);
  const double area = u.Cross(v).Norm();
  const double a = area / std::max(1e-12, v.Norm()), b = area / std::max(1e-12, u.Norm());
  _Tolerances[0] = iTolG1 * 0.5 * a;
  _Tolerances[1] = iTolG1 * 0.5 * b;
  if (iCount >= 5 && iTolG2 > 0.0) {
    const double c = iTolG2 * kThird;
    // Second derivatives scale with the product of two tangent lengths, hence a², ab and b².
    _Tolerances[2] = c * a * a, _Tolerances[3] = c * a * b, _Tolerances[4] = c * b * b;
  }
}

int GeoGToCConstraint::UnitNormals(const QORMathPlateD1& iS, const QORMathPlateD1& iT,
                                   QORMathVector& oN, QORMathVector& oNS) const {
  if (!QORMathSupportNormal(iT.Du, iT.Dv, QORMathVector(), oN)) {
    Print(" GeoGToCConstraint::SetG1 Normal is NULL !! ");
    return -1;
  }
  oN /= oN.Norm();
  if (!QORMathSupportNormal(iS.Du, iS.Dv, QORMathVector(), oNS)) {
    Print(" GeoGToCConstraint::SetG1 NormalS is NULL !! ");
    return -2;
  }
  oNS /= oNS.Norm();
  // With perpendicular normals, no shift along nS changes the component along n, and the curvature
  // overload would divide by this product.
  if (std::fabs(oNS.Dot(oN)) < kPerpendicular) return -3;
  return kSuccess;
}

int GeoGToCConstraint::SetG1(const QORMathPoint2D& iUV, const QORMathPlateD1& iS,
                             const QORMathPlateD1& iT, double iTolG1, unsigned char iKernelFlag) {
  _PPC.reset();
  // Every return forgets the curve derivatives: they belong to this point only.
  struct ClearOnReturn {
    // Being a reference, it zeroes the member itself, and only after CorrectAlongCurve has read
    // it.
    int& count;
    ~ClearOnReturn() { count = 0; }
  } clear{_NbC0Derivatives};

  // In this mode the whole tangent vectors must match, not just the planes, so iTolG1 is used as
  // given and no curve correction follows.
  if (_C1Mode) {
    if (NewArray(2) != kSuccess) return kNotAvailable;
    Store(0, iUV, iT.Du - iS.Du, 1, 0);
    Store(1, iUV, iT.Dv - iS.Dv, 0, 1);
    if (iTolG1 > 0.0) _Tolerances[0] = _Tolerances[1] = iTolG1;
    return kSuccess;
  }
  if (_Function) {
    QORMathVector n, nS;
    const int code = UnitNormals(iS, iT, n, nS);
    if (code != kSuccess) return code;
    const QORMathVector pu = P(iUV, 1, 0), pv = P(iUV, 0, 1);
    if (NewArray(2) != kSuccess) return kNotAvailable;
    // Removes from the deformed tangent its component along n and leaves the rest of the present
    // deformation alone. With pu = 0, S.Du = (1, 0, 1) and n = (0, 0, 1), the target is (0, 0, -1)
    // and the deformed tangent (1, 0, 0).
    Store(0, iUV, pu - (pu + iS.Du).Dot(n) * n, 1, 0);
    Store(1, iUV, pv - (pv + iS.Dv).Dot(n) * n, 0, 1);
    ComputeTolerances(iS, iTolG1, 2, 0.0);
  } else {
    _PPC = QORHolder<QORIMathPlatePPCArray>::Adopt(CreatePPCArray(
        iUV, iS, iT, nullptr, iTolG1, iTolG1 > 0.0 ? _Tolerances : nullptr, iKernelFlag));
    if (!_PPC) return kNotAvailable;
    _PPC->AddRef();
    const QORMathPlatePinpointConstraint* first = nullptr;
    _PPC->GetPinpointConstraint(0, first);
    // The correction below reads and rewrites entries, so an array without a first one is refused
    // here.
    if (!first) return kNotAvailable;
  }
  if (_NbC0Derivatives > 0) CorrectAlongCurve(iUV, iTolG1);
  return kSuccess;
}

// The derivative of the deformation along a curve constraint through the point must be
// the curve's: (Du, Dv) is changed so that Du du + Dv dv = d while Du (−dv) + Dv du, the
// derivative across, stays.
void GeoGToCConstraint::CorrectAlongCurve(const QORMathPoint2D& iUV, double iTolG1) {
  const CurveDerivative& c = _C0[0];
  const double du = c.direction[0], dv = c.direction[1];
  const QORMathVector d = c.target - c.support;
  QORMathVector Du = Value(0), Dv = Value(1);
  const double err = (d - (du * Du + dv * Dv)).Norm();
  // Without a tolerance the threshold is relative to d, with a floor that keeps it above zero when
  // d is null.
  const double threshold =
      iTolG1 > 0.0 ? std::min(_Tolerances[0], _Tolerances[1]) : std::max(d.Norm() * 1e-12, 1e-20);
  if (err <= kCurveAgreement * threshold) return;
  const double det = du * du + dv * dv;  // of [[du, dv], [−dv, du]]
  if (det == 0.0) return;
  // Must be taken before Du changes. For direction (1, 1), Du = 1, Dv = 3 and d = 6 in one
  // coordinate, across = 2 and det = 2, giving Du = 2 and Dv = 4: their sum is 6 and their
  // difference still 2.
  const QORMathVector across = -dv * Du + du * Dv;
  // M (Du, Dv) = (d, across), coordinate by coordinate: M⁻¹ = [[du, −dv], [dv, du]] / det.
  Du = (du * d - dv * across) / det;
  Dv = (dv * d + du * across) / det;
  const double after = (d - (du * Du + dv * Dv)).Norm();
  if (after > kCurveAgreement * threshold)
    QORHYXOutput::GetOut() << "Verif After Incompatibilite C0/C1 : " << after
                           << "  Tol = " << threshold << QORendl;
  Store(0, iUV, Du, 1, 0);
  Store(1, iUV, Dv, 0, 1);
}

// Finds tangents for a target point that may lie off the support point. They lie in the target's
// tangent plane and keep the offset delta normal to the support to first order: differentiating
// delta · Su = 0 gives S'u · Su = Su · Su - delta · Suu, and likewise for the other pairs.
int GeoGToCConstraint::SetG1(const QORMathPoint2D& iUV, const QORMathPoint& iSPoint,
                             const QORMathPlateD1& iS, const QORMathPlateD2& iS2,
                             const QORMathPoint& iTPoint, const QORMathPlateD1& iT, double iTol,
                             int iKernelFlag) {
  _PPC.reset();
  const QORMathVector& tu = iT.Du;
  const QORMathVector& tv = iT.Dv;
  QORMathVector x, y;
  if (std::fabs(tu.Dot(tv)) < kOrthogonalFrame) {
    if (tu.Norm() <= kNullVector) return Print("  GeoGToCConstraint::SetG1 Tu is null "), kFailure;
    x = tu / tu.Norm();
    if (tv.Norm() <= kNullVector) return Print("  GeoGToCConstraint::SetG1 Tv is null "), kFailure;
    y = tv / tv.Norm();
  } else {
    // Skewed tangents: Gram-Schmidt makes y perpendicular to tu, so that x and y are an
    // orthonormal basis of the target plane.
    if (tu.Norm() < kNullVector) return Print("GeoGToCConstraint::SetG1 Ty is null "), kFailure;
    y = tv - tu * (tu.Dot(tv) / tu.SquareNorm());
    y.Normalize();
    x = tu / tu.Norm();
  }
  const double a11 = x.Dot(iS.Du), a12 = x.Dot(iS.Dv), a21 = y.Dot(iS.Du), a22 = y.Dot(iS.Dv);
  // Vanishes when the support tangents, projected on the target plane, become parallel; su and sv
  // would then have no unique solution.
  const double det = a11 * a22 - a21 * a12;
  if (std::fabs(det) < kNullNormal)
    return Print("GeoGToCConstraint::SetG1 Determinant is null "), kFailure;
  const QORMathVector delta = iTPoint - iSPoint;
  // With delta = 0 these are the plain products of the support tangents. An offset of 0.5 along a
  // Duu of length 1, with a unit Du, lowers c1 from 1 to 0.5.
  const double c1 = iS.Du.Dot(iS.Du) - delta.Dot(iS2.Duu);
  const double c2 = iS.Du.Dot(iS.Dv) - delta.Dot(iS2.Duv);
  const double c3 = iS.Dv.Dot(iS.Dv) - delta.Dot(iS2.Dvv);
  const QORMathVector su = ((c1 * a22 - c2 * a21) / det) * x + ((c2 * a11 - c1 * a12) / det) * y;
  const QORMathVector sv = ((c2 * a22 - c3 * a21) / det) * x + ((c3 * a11 - c2 * a12) / det) * y;
  if (NewArray(2) != kSuccess) return kNotAvailable;
  Store(0, iUV, su - iS.Du, 1, 0);
  Store(1, iUV, sv - iS.Dv, 0, 1);
  if (iTol > 0.0) {
    // The status of ComputeTolC1 becomes the result here, although both constraints are already
    // stored.
    if (iKernelFlag != 0)
      return QORMathPlateUtilities::ComputeTolC1(iS.Du, iS.Dv, su, sv, _Tolerances,
                                                 iTol * kTolC1Share, iKernelFlag);
    ComputeTolerances(iS, iTol, 2, 0.0);
  }
  return kSuccess;
}

int GeoGToCConstraint::SetG1(const QORMathPoint2D& iUV, const QORMathPlateD1& iS,
                             const QORMathPlateD1& iT, const QORMathPlateD2& iS2,
                             const QORMathPlateD2& iT2, double iTolG1, double iTolG2,
                             unsigned char iKernelFlag) {
  _PPC.reset();
  if (!_Function) {
    _PPC = QORHolder<QORIMathPlatePPCArray>::Adopt(
        CreatePPCArray(iUV, iS, iT, iS2, iT2, nullptr, iTolG1, iTolG2,
                       iTolG1 > 0.0 ? _Tolerances : nullptr, iKernelFlag));
    if (!_PPC) return kNotAvailable;
    _PPC->AddRef();
    return kSuccess;
  }
  QORMathVector n, nS;
  const int code = UnitNormals(iS, iT, n, nS);
  if (code != kSuccess) return code;
  const double nsn = nS.Dot(n);
  // Tilts each support tangent along nS until its component along n is zero. For S.Du = (1, 0, 0),
  // nS = (0, 0, 1) and n along (-1, 0, 1), Du = (0, 0, 1) and S'u = (1, 0, 1).
  const QORMathVector Du = -(n.Dot(iS.Du) / nsn) * nS, Dv = -(n.Dot(iS.Dv) / nsn) * nS;
  const QORMathVector su = iS.Du + Du, sv = iS.Dv + Dv;
  // (λ, μ) with S'u = λ1 Tu + μ1 Tv and S'v = λ2 Tu + μ2 Tv.
  const double m11 = su.Dot(iT.Du), m12 = su.Dot(iT.Dv), m21 = sv.Dot(iT.Du), m22 = sv.Dot(iT.Dv);
  const double det = m11 * m22 - m12 * m21;
  int count = 5;
  QORMathVector carried[3];
  // The target's parameters cannot be expressed in the support's here, so only the two tangency
  // constraints are made and the call still succeeds.
  if (std::fabs(det) < kNullNormal) {
    Print("GeoGTCContraint -> Determinant is Null");
    count = 2;
  } else {
    // Rows (S'u·Tu, S'u·Tv) and (S'v·Tu, S'v·Tv) against the right-hand sides
    // (S'u·S'u, S'v·S'u) and (S'u·S'v, S'v·S'v).
    const double r1 = su.Dot(su), r2 = sv.Dot(su), s1 = su.Dot(sv), s2 = sv.Dot(sv);
    const double l1 = (r1 * m22 - m12 * r2) / det, mu1 = (m11 * r2 - m21 * r1) / det;
    const double l2 = (s1 * m22 - m12 * s2) / det, mu2 = (m11 * s2 - m21 * s1) / det;
    // Chain rule for the target's second derivatives in the support's parameters: S'u = 2 Tu gives
    // l1 = 2, mu1 = 0 and 4 Tuu. The terms in Tu and Tv are left out because they vanish in the
    // product with n below.
    carried[0] = l1 * l1 * iT2.Duu + 2 * l1 * mu1 * iT2.Duv + mu1 * mu1 * iT2.Dvv;
    carried[1] = l1 * l2 * iT2.Duu + (l1 * mu2 + l2 * mu1) * iT2.Duv + mu1 * mu2 * iT2.Dvv;
    carried[2] = l2 * l2 * iT2.Duu + 2 * l2 * mu2 * iT2.Duv + mu2 * mu2 * iT2.Dvv;
  }
  if (NewArray(count) != kSuccess) return kNotAvailable;
  Store(0, iUV, Du, 1, 0);
  Store(1, iUV, Dv, 0, 1);
  const QORMathVector* support[3] = {&iS2.Duu, &iS2.Duv, &iS2.Dvv};
  for (int k = 2; k < count; ++k) {
    const QORMathVector p = P(iUV, kOrders[k][0], kOrders[k][1]);
    // Only the normal component is imposed: p + e n makes the deformed second derivative agree
    // with carried along n and keeps the tangential part of the present deformation.
    const double e = (carried[k - 2] - *support[k - 2] - p).Dot(n);
    Store(k, iUV, p + e * n, kOrders[k][0], kOrders[k][1]);
  }
  ComputeTolerances(iS, iTolG1, count, iTolG2);
  return kSuccess;
}

int GeoGToCConstraint::SetC2(const QORMathPoint2D& iUV, const QORMathPlateD1& iS,
                             const QORMathPlateD1& iT, const QORMathPlateD2& iS2,
                             const QORMathPlateD2& iT2, double iTolC1, double iTolC2) {
  NewArray(5);
  QOR_REQUIRE_NOT_NULL(_PPC.get());
  // Full vector differences, so the parametrisations must agree as well as the shapes; no plate
  // function is read.
  const QORMathVector values[5] = {iT.Du - iS.Du, iT.Dv - iS.Dv, iT2.Duu - iS2.Duu,
                                   iT2.Duv - iS2.Duv, iT2.Dvv - iS2.Dvv};
  for (int k = 0; k < 5; ++k) Store(k, iUV, values[k], kOrders[k][0], kOrders[k][1]);
  _Tolerances[0] = _Tolerances[1] = iTolC1;
  _Tolerances[2] = _Tolerances[3] = _Tolerances[4] = iTolC2;
  return kSuccess;
}

// oTol needs room for one double per constraint in the array, for example 2 after a tangency-only
// result and 5 after SetC2.
void GeoGToCConstraint::GetTolerances(double* oTol) const {
  QOR_REQUIRE_NOT_NULL(_PPC.get());
  QOR_REQUIRE_NOT_NULL(oTol);
  int n = 0;
  _PPC->GetNumberOfPinpointConstraints(n);
  std::copy(_Tolerances, _Tolerances + n, oTol);
}
