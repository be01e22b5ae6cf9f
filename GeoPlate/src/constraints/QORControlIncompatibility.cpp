/*
 * Measures how two constraint curves agree where they meet, then turns each disagreement beyond
 * tolerance into a record. SetConstraints stores the pair; Evaluate reads points, derivatives and
 * tolerances from both contacts and derives the gap, the angles and the curvature gaps;
 * ComputeIncompatibilities holds these against the tolerances and lets Emit append the records.
 * Both phases work on the same two Side entries, so Evaluate has to run first, and again after a
 * new SetConstraints. Evaluate begins by emptying the record list, so fetch the records before
 * calling it again.
 */
#include "QORControlIncompatibility.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "GeoPlate/src/constraints/QORCurveConstraint.h"
#include "GeoPlate/src/contacts/QORCContactImp2d.h"
#include "QORCContactLocation.h"
#include "QORGeoPlateUtilities.h"
#include "QORICContact.h"
#include "QORSurfGeoErrorMessg.h"
#include "geometry/QORPCurve.h"
#include "math/QORMath2x2Matrix.h"
#include "math/QORMathCurvature.h"
#include "math/QORMathPlane.h"
#include "math/QORTolerance.h"
#include "system/QORDebug.h"
#include "system/QORHYXOutput.h"
#include "system/QORStatus.h"

namespace {
// Level gates.
bool ExactNormals(int iLevel) {
  return iLevel >= 8;
}
// From level 9 on, Evaluate switches off the orders above the maximum on both sides: with a
// maximum of 1, no curvature is compared.
bool CapsOrders(int iLevel) {
  return iLevel > 8;
}
// CurvatureGap and TestG2G2 must apply this gate alike, because the per-order formulas fill the
// gaps of both sides and the others only that of the first.
bool PerOrderLevel(int iLevel) {
  return iLevel >= 7;
}
// From level 8 on, the G1 tolerance itself is the limit; levels 2 to 7 take 0.8 of it, so a
// tolerance of 0.5 reports from 0.4.
bool StrictG1(int iLevel) {
  return iLevel > 7;
}
bool NewestLevel(int iLevel) {
  return iLevel >= 10;
}

constexpr double kWrongIntersection = 10.0;  // × the length tolerance, in (u, v)
// Compared with squared lengths, so it stands for a length of 1e-11; shorter vectors are left as
// they are instead of being divided by almost nothing.
constexpr double kTinySquare = 1e-22;
constexpr double kG0RadiusFactor = 1.74;
constexpr double kSearchAngle = 0.18;
// Preset as the deviation before the level 10 computation, so that an early return there still
// ends in a G2G0 record.
constexpr double kOutOfReach = 1e25;
constexpr double kLevel10G2Tol = 8e-9;

double Sign(double x) {
  return x > 0 ? 1.0 : (x < 0 ? -1.0 : 0.0);
}

// Rounds to four decimals, halves upwards, by way of the fifth: 0.012374 gives n = 1237, then
// floor(124.2) = 124 and 0.0124.
double RoundTo4(double iValue) {
  const double n = std::floor(iValue / 0.0001 * 10.0);
  const double m = std::floor((n + 5.0) * 0.1);
  return m * 0.0001;
}

QORCurvePointFunction OfContact(QORICContact& iContact) {
  QORCurvePointFunction f;
  iContact.GetParamLimits(&f.start, &f.end);
  // The contact is captured by reference, so the returned function must not outlive it.
  f.point = [&iContact](double t) {
    double xyz[3] = {};
    iContact.D0(t, xyz);
    return QORMathPoint(xyz[0], xyz[1], xyz[2]);
  };
  return f;
}

// (du, dv) of surface A carried to surface B's parameter plane.
QORMathVector2D Transfer(const QORMathVector& iSuA, const QORMathVector& iSvA,
                         const QORMathVector& iSuB, const QORMathVector& iSvB,
                         const QORMathVector2D& iDir) {
  const QORMathVector w = iDir[0] * iSuA + iDir[1] * iSvA;
  QORMathVector n = iSuB.Cross(iSvB);
  n.Normalize();
  // Coordinates in B's tangent plane leave two equations for two unknowns; the part of w along B's
  // normal is dropped.
  const QORMathPlane plane(QORMathPoint(), n);
  const QORMathVector& e1 = plane.GetFirstDirection();
  const QORMathVector& e2 = plane.GetSecondDirection();
  const double a = iSuB.Dot(e1), b = iSvB.Dot(e1), c = iSuB.Dot(e2), d = iSvB.Dot(e2);
  const double det = a * d - b * c;
  // Parallel or null derivatives on B give no unique direction, and the caller gets the zero
  // direction.
  if (det == 0.0) {
    QORHYXOutput::GetOut() << "BuildDir Pas de solution !" << QORendl;
    return {0.0, 0.0};
  }
  const double r1 = w.Dot(e1), r2 = w.Dot(e2);
  // Cramer's rule: with a = 2, b = c = 0, d = 4, r1 = r2 = 2, the determinant is 8, du = 8/8 = 1
  // and dv = 4/8 = 0.5.
  return {(d * r1 - b * r2) / det, (a * r2 - c * r1) / det};
}
}  // namespace

// The tolerance object is kept by pointer and must outlive this one; null selects the default.
QORControlIncompatibility::QORControlIncompatibility(int iLevel, double iRefLength, int iMaxOrder,
                                                     const QORTolerance* iTol)
    : _Tol(iTol ? iTol : QORGetDefaultTolerance()),
      _Level(iLevel),
      _ReferenceLength(iRefLength),
      _MaxOrder(iMaxOrder) {
  if (QORHYXDebugAvailable()) _Verbose = QORMathDebug::_integerGetEnv("ZRW_Algos_Verbose");
  // A length of 100 gives pi/18, about 0.1745. Without a positive length the factor stays 0 and
  // InfluenceLength finds no search distance.
  if (iRefLength > 0) _SearchFactor = M_PI / (iRefLength * kSearchAngle);
  Reset();
}

// Stores the pair without evaluating or owning it. The contact parameter and the pcurve parameter
// of a side must describe the same meeting point: the first feeds the derivatives, the second the
// (u, v) check and the records.
int QORControlIncompatibility::SetConstraints(QORCurveConstraint* iC1, int iIndex1,
                                              double iContactParam1, double iPCurveParam1,
                                              QORCurveConstraint* iC2, int iIndex2,
                                              double iContactParam2, double iPCurveParam2) {
  _Side[0].constraint = iC1, _Side[0].index = iIndex1;
  _Side[0].contactParam = iContactParam1, _Side[0].pcurveParam = iPCurveParam1;
  _Side[1].constraint = iC2, _Side[1].index = iIndex2;
  _Side[1].contactParam = iContactParam2, _Side[1].pcurveParam = iPCurveParam2;
  return kSuccess;
}

// With iKeep at 0, the per-order formulas replace the contacts' G2 tolerances by curvature times
// iFactor; 0.05 then means five percent.
int QORControlIncompatibility::SetOptions(unsigned char iPerOrderG2, unsigned char iKeep,
                                          double iFactor) {
  _PerOrderG2 = iPerOrderG2, _KeepG2Tolerances = iKeep, _RelativeG2Factor = iFactor;
  return kSuccess;
}

void QORControlIncompatibility::Reset() {
  _Records.RemoveAll();  // the records are the caller's
  for (Side& s : _Side) {
    // The pair survives, while the measures return to their defaults, so that one skipped by the
    // next Evaluate reads as zero and not as a leftover.
    const Side kept = s;
    s = Side();
    s.constraint = kept.constraint, s.index = kept.index;
    s.contactParam = kept.contactParam, s.pcurveParam = kept.pcurveParam;
  }
  _Gap = _NormalAngle = _Twist = 0.0;
  _T = QORMathVector();
  _Evaluated = 0;
}

double QORControlIncompatibility::TolG0() const {
  return std::max(_Side[0].tol[0], _Side[1].tol[0]);
}

int QORControlIncompatibility::EvaluateSide(Side& s, const Side& iOther) {
  QORICContact* contact = s.constraint->GetContact();
  QORCContactLocation* location = s.constraint->GetLocation();
  if (!contact || !location) return kFailure;
  s.exact =
      contact->IsAKindOf("QORCContactImp2d") ? static_cast<QORCContactImp2d*>(contact) : nullptr;
  QORCrvLimits limits;
  location->GetPCurve(&s.pcurve, &limits);
  if (!s.pcurve) return kFailure;
  s.uv = s.pcurve->GetSurParam(QORCrvParam(s.pcurveParam));
  // The twist needs Suv as soon as both sides have G1, even if neither has G2.
  bool second = s.order[2] || (s.order[1] && iOther.order[1]);
  if (contact->IsAKindOf("QORCuttingContact") && _Level >= 9) second = false;
  // Derivatives that the chosen call does not deliver keep these zeros.
  double p[3] = {}, su[3] = {}, sv[3] = {}, suu[3] = {}, svv[3] = {}, suv[3] = {};
  int code = 0;
  if (second)
    code += contact->D2(s.contactParam, p, su, sv, suu, svv, suv);
  else if (s.order[1])
    code += contact->D1(s.contactParam, p, su, sv);
  else
    code += contact->D0(s.contactParam, p);
  s.point.SetCoord(p);
  s.Su.SetCoord(su), s.Sv.SetCoord(sv), s.Suu.SetCoord(suu), s.Svv.SetCoord(svv),
      s.Suv.SetCoord(suv);
  code += contact->GetToleranceG0(s.contactParam, &s.tol[0]);
  if (s.order[1]) code += contact->GetToleranceG1(s.contactParam, &s.tol[1]);
  if (s.order[2]) code += contact->GetToleranceG2(s.contactParam, &s.tol[2]);
  return code;
}

// The result need not have unit length: the cross product grows with the parametrisation, which
// callers must allow for when they use more than its direction.
QORMathVector QORControlIncompatibility::Normal(Side& s) const {
  if (ExactNormals(_Level) && s.exact) {
    double n[3] = {};
    s.exact->EvalNormal(s.contactParam, n);
    return QORMathVector(n[0], n[1], n[2]);
  }
  return s.Su.Cross(s.Sv);
}

int QORControlIncompatibility::Evaluate() {
  Reset();
  Side &a = _Side[0], &b = _Side[1];
  if (!a.constraint || !b.constraint) return kSuccess;
  QORICContact* c1 = a.constraint->GetContact();
  QORICContact* c2 = b.constraint->GetContact();
  if (!c1 || !c2) return kFailure;
  int code = 0;
  // The orders of both sides are settled before either is evaluated, because EvaluateSide also
  // looks at its partner's.
  for (short order = 0; order < 3; ++order) {
    code += c1->IsOrderAvailable(order, &a.order[order]);
    code += c2->IsOrderAvailable(order, &b.order[order]);
    if (CapsOrders(_Level) && order > _MaxOrder) a.order[order] = b.order[order] = 0;
  }
  code += EvaluateSide(a, b) + EvaluateSide(b, a);
  a.isBound = a.constraint->_IsBound;
  b.isBound = b.constraint->_IsBound;
  _T = QORMathVector();
  if (code != 0) return code;
  // If the pcurves disagree in (u, v) by more than ten tolerances, for example 0.01 for a
  // tolerance of 0.001, the measures stay zero and the call still succeeds.
  if (a.uv.DistanceTo(b.uv) > kWrongIntersection * _Tol->GetDefaultG0Tolerance()) {
    if (Verbose()) QORHYXOutput::GetOut() << "Wrong Intersection 2d !! " << QORendl;
    return kSuccess;
  }
  _Gap = (a.point - b.point).Norm();
  // Points too far apart leave the gap as the single measure, since tangents and curvatures are
  // compared at a common point.
  if (_Gap > TolG0()) return kSuccess;
  _Evaluated = 1;
  const bool g1Either = a.order[1] || b.order[1], g2Either = a.order[2] || b.order[2];
  // Two G1 sides compare their normals. With a single one, its tangent plane is held against the
  // other side's curve, and the argument is the number of the side that has the plane.
  if (a.order[1] && b.order[1])
    NormalsAndTwist();
  else if (b.order[0] && g1Either)
    TangentPlaneDeviation(b.order[1] ? 2 : 1);
  if (a.order[2] && b.order[2])
    CurvatureGap();
  else if (_Level != 0 && b.order[0] && g2Either)
    CurveAgainstSurface(b.order[2] ? 2 : 1);
  return kSuccess;
}

void QORControlIncompatibility::NormalsAndTwist() {
  const QORMathVector n1 = Normal(_Side[0]), n2 = Normal(_Side[1]);
  // Both mixed derivatives are projected on the first side's normal, so the difference is taken
  // along one direction.
  _Twist = std::fabs(n1.Dot(_Side[0].Suv) - n1.Dot(_Side[1].Suv));
  _NormalAngle = n1.AngleTo(n2);
  // Normals of opposite orientation still describe the same plane: 170 degrees counts as 10.
  if (_NormalAngle > 90.0) _NormalAngle = 180.0 - _NormalAngle;
}

// Side k has the plane and the other gives the curve: k = 2 selects entries 1 and 0. The tangent
// stays in _T because InfluenceLength reads it later.
void QORControlIncompatibility::TangentPlaneDeviation(int k) {
  Side& s = _Side[k - 1];
  Side& other = _Side[2 - k];
  QORGeoPlateUtilities::EvalFirstDerivByDifference(OfContact(*other.constraint->GetContact()),
                                                   other.contactParam, _T, _Tol);
  // A tangent lying in the plane is at 90 degrees to the normal; 88 and 92 both give a deviation
  // of 2.
  s.tangentDeviation = std::fabs(90.0 - _T.AngleTo(Normal(s)));
}

void QORControlIncompatibility::CurvatureGap() {
  Side &a = _Side[0], &b = _Side[1];
  a.curvatureGap = b.curvatureGap = 0.0;
  if (_PerOrderG2 && PerOrderLevel(_Level)) {
    CurvatureGapPerOrder();
    return;
  }
  if (_Level == 0) {
    // At level 0 the gap is the sum of the differences in Gaussian and mean curvature, which needs
    // no matching of directions.
    a.curvatureGap = std::fabs(GaussianCurvature(a.Su, a.Sv, a.Suu, a.Suv, a.Svv) -
                               GaussianCurvature(b.Su, b.Sv, b.Suu, b.Suv, b.Svv)) +
                     std::fabs(MeanCurvature(a.Su, a.Sv, a.Suu, a.Suv, a.Svv) -
                               MeanCurvature(b.Su, b.Sv, b.Suu, b.Suv, b.Svv));
    return;
  }
  double k[2][2];
  QORMathVector2D dir[2][2];
  PrincipalCurvatures(a.Su, a.Sv, a.Suu, a.Suv, a.Svv, k[0][0], k[0][1], dir[0][0], dir[0][1]);
  PrincipalCurvatures(b.Su, b.Sv, b.Suu, b.Suv, b.Svv, k[1][0], k[1][1], dir[1][0], dir[1][1]);
  double largest = 0.0;
  // Each principal direction of one side is carried to the other, where the normal curvature is
  // compared with the principal one. Both ways are tried and the worst of the four differences is
  // kept.
  for (int from = 0; from < 2; ++from) {
    const Side& A = _Side[from];
    const Side& B = _Side[1 - from];
    for (int p = 1; p >= 0; --p) {
      const QORMathVector2D d = Transfer(A.Su, A.Sv, B.Su, B.Sv, dir[from][p]);
      double kappa = 0.0;
      if (NormalCurvature(B.Su, B.Sv, B.Suu, B.Suv, B.Svv, d[0], d[1], kappa))
        largest = std::max(largest, std::fabs(kappa - k[from][p]));
    }
  }
  a.curvatureGap = largest;
}

// Compares the surfaces across the contact curves, in the direction square to each curve within
// its tangent plane. ka and kd are the curvatures of a and b along a's direction, kb and kc those
// of b and a along b's.
int QORControlIncompatibility::CurvatureGapPerOrder() {
  Side &a = _Side[0], &b = _Side[1];
  QORMathVector cross[2], normal[2];
  for (int k = 0; k < 2; ++k) {
    Side& s = _Side[k];
    QORMathVector t;
    s.constraint->GetContact()->D0Derivative(1, s.contactParam, &t);
    normal[k] = s.Su.Cross(s.Sv);
    if (normal[k].Norm() < _Tol->GetNormalEpsilon())
      return SurfGeoErrorMessg(" sigularite dectectee ", kFailure, QOR_HERE);
    normal[k].Normalize();
    cross[k] = t.Cross(normal[k]);
  }
  double ka, kb, kc, kd;
  int code = QORGeoPlateUtilities::ComputeNormalCurvature(_Tol, a.Su, a.Sv, a.Suu, a.Suv, a.Svv,
                                                          cross[0], ka);
  if (!code)
    code = QORGeoPlateUtilities::ComputeNormalCurvature(_Tol, b.Su, b.Sv, b.Suu, b.Suv, b.Svv,
                                                        cross[1], kb);
  if (!code)
    code = QORGeoPlateUtilities::ComputeNormalCurvature(_Tol, a.Su, a.Sv, a.Suu, a.Suv, a.Svv,
                                                        cross[1], kc);
  if (!code)
    code = QORGeoPlateUtilities::ComputeNormalCurvature(_Tol, b.Su, b.Sv, b.Suu, b.Suv, b.Svv,
                                                        cross[0], kd);
  if (code) return SurfGeoErrorMessg(" pb calcul de courbure ", code, QOR_HERE);
  // With opposed normals the same bend has opposite signs, so b's two curvatures are turned to a's
  // orientation before subtracting.
  if (normal[0].Dot(normal[1]) < 0) kb = -kb, kd = -kd;
  b.curvatureGap = std::fabs(kb - kc);
  a.curvatureGap = std::fabs(ka - kd);
  if (_KeepG2Tolerances) return kSuccess;
  const double f = NewestLevel(_Level) ? 1.0 : 0.01;
  const double l0 = std::max(_ReferenceLength, _Tol->GetDefaultG0Tolerance());
  double kmin[2];
  for (int k = 0; k < 2; ++k) {
    double lk = 0.0;
    _Side[k].constraint->GetReferenceLength(lk);
    if (!NewestLevel(_Level)) lk = std::max(lk, l0);
    // GetReferenceLength can leave a negative length when the contact has no curvature order; this
    // maximum keeps the division below valid.
    lk = std::max(lk, _Tol->GetMinimalReferenceLength());
    kmin[k] = f / lk;
  }
  a.tol[2] = std::max(std::fabs(ka), kmin[0]) * _RelativeG2Factor;
  b.tol[2] = std::max(std::fabs(kb), kmin[1]) * _RelativeG2Factor;
  // Curvatures under kmin count as flat. With kmin = 0.01, the pair 0.05 and 0.002 gives 0.05 -
  // 0.01 = 0.04, two values under kmin give 0, and two above keep their plain difference.
  auto floored = [](double x, double y, double kmin, double gap) {
    const bool xs = std::fabs(x) >= kmin, ys = std::fabs(y) >= kmin;
    if (xs && !ys) return std::fabs(x - Sign(x) * kmin);
    if (!xs && ys) return std::fabs(y - Sign(y) * kmin);
    if (!xs && !ys) return 0.0;
    return gap;
  };
  a.curvatureGap = floored(ka, kd, kmin[0], a.curvatureGap);
  b.curvatureGap = floored(kb, kc, kmin[1], b.curvatureGap);
  return kSuccess;
}

int QORControlIncompatibility::CurveAgainstSurface(int k) {
  if (_Level < 1) return kSuccess;
  Side& s = _Side[k - 1];
  Side& other = _Side[2 - k];
  QORICContact* contact = other.constraint ? other.constraint->GetContact() : nullptr;
  if (!contact) return staticErrorPtrNULL(QOR_HERE, kNotAvailable);
  QORMathVector t, acc;
  contact->D0Derivative(1, other.contactParam, &t);
  contact->D0Derivative(2, other.contactParam, &acc);
  const QORMathVector n = Normal(s);
  if (!NewestLevel(_Level) || !_PerOrderG2) {
    QORMathVector across = n.Cross(t);
    if (across.SquareNorm() > kTinySquare) across.Normalize();
    double du = t.Dot(s.Su), dv = t.Dot(s.Sv);
    const double d2 = du * du + dv * dv;
    if (d2 > kTinySquare) du /= std::sqrt(d2), dv /= std::sqrt(d2);
    double curve = 0.0, surface = 0.0;
    // The curve is passed as a surface with derivatives t and across and second derivative acc, so
    // that direction (1, 0) yields its curvature as seen along the normal of side s.
    const bool ok = NormalCurvature(t, across, acc, {}, {}, 1.0, 0.0, curve) &&
                    NormalCurvature(s.Su, s.Sv, s.Suu, s.Suv, s.Svv, du, dv, surface);
    s.curveCurvature = ok ? std::fabs(curve - surface) : 0.0;
    return kSuccess;
  }
  s.curveCurvature = other.curveCurvature = kOutOfReach;
  s.tol[2] = other.tol[2] = kLevel10G2Tol;
  if (t.Norm() < _Tol->GetTangentEpsilon())
    return SurfGeoErrorMessg(" tgt null", kFailure, QOR_HERE);
  double surface = 0.0, curve = 0.0;
  int code = QORGeoPlateUtilities::ComputeNormalCurvature(_Tol, s.Su, s.Sv, s.Suu, s.Suv, s.Svv, t,
                                                          surface);
  if (code) return SurfGeoErrorMessg(" pb calcul de courbure ", code, QOR_HERE);
  const QORMathVector across = n.Cross(t);
  if (across.SquareNorm() < _Tol->GetTangentEpsilon())
    return SurfGeoErrorMessg(" Normal et Tangente collineraire", kFailure, QOR_HERE);
  if (!NormalCurvature(t, across, acc, {}, {}, 1.0, 0.0, curve))
    return SurfGeoErrorMessg(" pb calcul de courbure ", kFailure, QOR_HERE);
  s.curveCurvature = other.curveCurvature = std::fabs(curve - surface);
  if (_KeepG2Tolerances) return kSuccess;
  double lk = 0.0;
  s.constraint->GetReferenceLength(lk);
  const double kmin = 1.0 / std::max(lk, _Tol->GetMinimalReferenceLength());
  // The floor keeps the sign. With kmin = 0.01, a curve at 0.002 and a surface at -0.05 become
  // 0.01 and -0.05: the gap is 0.06, and a factor of 0.05 gives tolerances of 0.0005 and 0.0025.
  if (std::fabs(curve) < kmin) curve = Sign(curve) * kmin;
  if (std::fabs(surface) < kmin) surface = Sign(surface) * kmin;
  other.tol[2] = std::fabs(curve) * _RelativeG2Factor;
  s.tol[2] = std::fabs(surface) * _RelativeG2Factor;
  s.curveCurvature = other.curveCurvature = std::fabs(curve - surface);
  return kSuccess;
}

// Two G1 sides share one angle; otherwise each output is its own side's tangent deviation, which
// is 0 where none was measured.
void QORControlIncompatibility::GetAngles(double& oAngle1, double& oAngle2) const {
  if (_Side[0].order[1] && _Side[1].order[1]) {
    oAngle1 = oAngle2 = _NormalAngle;
    return;
  }
  oAngle1 = _Side[0].tangentDeviation;
  oAngle2 = _Side[1].tangentDeviation;
}

// ------------------------------------------------------------------ classification

void QORControlIncompatibility::Emit(int iType, double iValue, double iRadius1, double iRadius2,
                                     unsigned char iNoCap) {
  auto* record = new (std::nothrow) QORFillingIncompatibility();
  if (!record) {
    staticWarningPtrNULL(QOR_HERE);
    return;
  }
  const Side &a = _Side[0], &b = _Side[1];
  // Radii are lengths, while the record wants steps along the pcurve parameter; a radius of 0
  // means that this side is not relaxed.
  record->SetParamRadius1(
      iRadius1 > 0 ? QORGeoPlateUtilities::ComputeParameterStep(a.pcurve, iRadius1, _Tol, iNoCap)
                   : 0.0);
  record->SetIndex1(a.index);
  record->SetIndex2(b.index);
  record->SetParam1(a.pcurveParam);
  record->SetParam2(b.pcurveParam);
  record->SetValue(iValue);
  record->SetType(iType);
  // When both ends belong to the same constraint, the second radius is not set.
  if (a.index != b.index)
    record->SetParamRadius2(
        iRadius2 > 0 ? QORGeoPlateUtilities::ComputeParameterStep(b.pcurve, iRadius2, _Tol, iNoCap)
                     : 0.0);
  _Records.Append(record);
}

// The deviation that a constraint's curve, pulled from its meeting point P0 to the point
// P1 at the search distance, shows against the polynomial that leaves P0 and reaches P1
// flat to order o: p(t) = P1 + (P0 − P1) s^(o+1), s = (t − t1)/(t0 − t1).
double QORControlIncompatibility::InfluenceLength(int k, int iOrder, double iMeasure) {
  Side& s = _Side[k - 1];
  const Side& other = _Side[2 - k];
  QORICContact* contact = s.constraint ? s.constraint->GetContact() : nullptr;
  if (!contact) return 0.0;
  const double r = _Tol->GetScaleFactor();
  const double t0 = s.contactParam;
  const QORMathPoint p0 = s.point;
  int count = 0;
  double params[2] = {t0, t0};
  QORMathPoint points[2] = {p0, p0};
  if (_SearchFactor >= 1e-12 / r) {
    // With a factor of 0.1745, an angle of 0.01 rad searches at 0.0573 and a curvature of 0.04 at
    // 0.2/0.1745 = 1.146.
    const double d = iOrder == 1 ? iMeasure / _SearchFactor
                                 : std::sqrt(iMeasure / (_SearchFactor * _SearchFactor));
    count = QORGeoPlateUtilities::FindPointsAtDistance(OfContact(*contact), t0, p0, d, params,
                                                       points, _Tol);
    if (count == 1) params[1] = t0, points[1] = p0;
    // A point found at the starting parameter itself is no second point and would make the span
    // zero.
    if (count == 1 && std::fabs(params[0] - params[1]) < 1e-12 * r) count = 0;
  }
  if (count != 1) {
    QORHYXOutput::GetOut() << " \t ********** Echeck nb !=1 " << QORendl;
    return 0.0;
  }
  const double t1 = params[0];
  const QORMathPoint p1 = points[0];
  if (iOrder == 1) {
    QORMathVector n = other.Su.Cross(other.Sv);
    // A missing normal gives no length (nothing to compare the tangent with).
    if (n.Norm() == 0.0 || std::fabs(_T.Dot(n / n.Norm())) < 1e-9) {
      QORHYXOutput::GetOut() << " \t ********** Echeck V0.Norm()<1e-9 " << QORendl;
      return 0.0;
    }
  }
  if (t1 == t0) return 0.0;
  double length = 0.0;
  const double low = std::min(t0, t1), span = std::fabs(t1 - t0);
  for (int i = 0; i <= 10; ++i) {
    const double t = low + i * span / 10;
    // The weight is 1 at t0 and 0 at t1; halfway it is 0.25 for order 1 and 0.125 for order 2.
    // Eleven samples are taken, both ends included, and the largest distance is returned.
    const double u = std::pow((t - t1) / (t0 - t1), iOrder + 1);
    const QORMathPoint p = p1 + u * (p0 - p1);
    double xyz[3] = {};
    contact->D0(t, xyz);
    length = std::max(length, (QORMathPoint(xyz[0], xyz[1], xyz[2]) - p).Norm());
  }
  return length;
}

// The tolerances of the pair that the five tests share.
struct QORControlIncompatibility::PairTolerances {
  bool bothBound = false;
  double g0 = 0.0;
  double g1Max = 0.0, g1Min = 0.0;
  double g2Max = 0.0, g2Min = 0.0;
};

int QORControlIncompatibility::ComputeIncompatibilities() {
  const Side &a = _Side[0], &b = _Side[1];
  if (!a.constraint || !b.constraint) return staticErrorPtrNULL(QOR_HERE, kFailure);
  PairTolerances tol;
  tol.bothBound = a.isBound && b.isBound;
  tol.g0 = TolG0();
  tol.g1Max = std::max(a.tol[1], b.tol[1]), tol.g1Min = std::min(a.tol[1], b.tol[1]);
  tol.g2Max = std::max(a.tol[2], b.tol[2]), tol.g2Min = std::min(a.tol[2], b.tol[2]);
  // The tests do not depend on each other, so one pair can yield several records, in this order.
  TestG0G0(tol);
  TestG0G1(tol);
  TestG1G1(tol);
  TestG2G2(tol);
  TestG2G0(tol);
  return kSuccess;
}

// The points are apart.
void QORControlIncompatibility::TestG0G0(const PairTolerances& iTol) {
  if (_Gap <= iTol.g0) return;
  const double radius = kG0RadiusFactor * _Gap;
  double gap = _Gap;
  // A gap of 0.5 with a tolerance of 0.1 is recorded as 0.6 above level 1, with a radius of 0.87.
  if (_Level > 1) gap += iTol.g0;
  if (Verbose()) {
    QORHYXOutput& out = QORHYXOutput::GetOut();
    out << "incompatibilite G0G0 entre " << _Side[0].index << " , " << _Side[1].index
        << " Dist = " << gap << QORendl;
    if (iTol.bothBound) out << "on enleve une boule de rayon :" << radius << QORendl;
  }
  Emit(G0G0, gap, radius, radius, 0);
}

// A tangent plane that the other curve leaves.
void QORControlIncompatibility::TestG0G1(const PairTolerances& iTol) {
  const Side &a = _Side[0], &b = _Side[1];
  const double threshold = (_Level <= 1 && iTol.bothBound) ? 0.5 * iTol.g0
                           : StrictG1(_Level)              ? iTol.g1Max
                                                           : 0.8 * iTol.g1Max;
  const double angle = std::max(a.tangentDeviation, b.tangentDeviation);
  if (angle <= threshold) return;
  QORHYXOutput& out = QORHYXOutput::GetOut();
  if (Verbose())
    out << "*** incompatibilite G0G1 entre " << a.index << " et " << b.index << " angle = " << angle
        << QORendl;
  // A tolerance of 0.001 and an angle of 2 degrees give a radius of 2.
  const double R = iTol.g0 * 1000.0 * angle;
  double radius[2] = {0.0, 0.0}, value = angle;
  unsigned char noCap = 0;
  if (iTol.bothBound) {
    // With both sides bound, the side that has the tangent plane is relaxed and the value stays an
    // angle.
    radius[a.order[1] ? 0 : 1] = R;
    if (_Level > 1) value = angle * 1.01;
  } else {
    // Otherwise the unbound side is relaxed, the first one if neither is bound, and the value
    // becomes a length instead of an angle.
    const int k = a.isBound ? 2 : 1;
    radius[k - 1] = R;
    const double theta = angle * M_PI / 180.0;
    if (_DirectSpans) {
      value = std::max(iTol.g0,
                       QORGeoPlateUtilities::ComputeParameterStep(_Side[k - 1].pcurve, R, _Tol, 0) *
                           std::tan(theta));
    } else {
      if (Verbose()) out << " before   L1 : " << radius[0] << "  L2 : " << radius[1] << QORendl;
      value = InfluenceLength(k, 1, theta);
      if (Verbose()) {
        out << " *auxL : " << R << QORendl;
        out << " After   L1 : " << radius[0] << "  L2 : " << radius[1] << QORendl;
      }
      // A length under the G0 tolerance, including the 0 of a failed search, is replaced: a
      // tolerance of 0.01 gives 0.0125.
      if (value < iTol.g0) value = 1.25 * iTol.g0;
      noCap = 1;
    }
    value = RoundTo4(value);
  }
  Emit(G0G1, value, radius[0], radius[1], noCap);
}

// The tangent planes differ, or the twists do.
void QORControlIncompatibility::TestG1G1(const PairTolerances& iTol) {
  const double angleThreshold =
      _Level <= 1 ? 0.0005 : (StrictG1(_Level) ? iTol.g1Min : 0.8 * iTol.g1Min);
  const double r = _Tol->GetScaleFactor();
  // Above level 1 the twist limit is so high that in practice the normals decide.
  const double twistThreshold = _Level <= 1 ? 0.001 * iTol.g0 / (r * r) : 1e9;
  const bool normals = std::fabs(_NormalAngle) > angleThreshold;
  if (!normals && _Twist <= twistThreshold) return;
  if (Verbose()) {
    QORHYXOutput& out = QORHYXOutput::GetOut();
    if (normals)
      out << " *** incompatibilite G1G1 des normales entre " << _Side[0].index << " et "
          << _Side[1].index << " angle = " << _NormalAngle << QORendl;
    else
      out << "*** incompatibilite G1G1 du twist entre " << _Side[0].index << " et "
          << _Side[1].index << " = " << _Twist << " twistRef " << twistThreshold << " Tol3D "
          << iTol.g0 << QORendl;
  }
  const double radius = _NormalAngle * 100.0 * iTol.g0;
  Emit(G1G1, _NormalAngle, radius, radius, 0);
}

// The curvatures differ.
void QORControlIncompatibility::TestG2G2(const PairTolerances& iTol) {
  const Side &a = _Side[0], &b = _Side[1];
  const bool perOrder = _PerOrderG2 && PerOrderLevel(_Level);
  // Per order, each side is held against its own tolerance, which Evaluate may have made relative;
  // otherwise the first side's gap stands for the pair.
  const bool g2g2 = perOrder ? (a.curvatureGap > a.tol[2] || b.curvatureGap > b.tol[2])
                             : a.curvatureGap > 0.01 * iTol.g2Min;
  if (!g2g2) return;
  double value = a.curvatureGap, q = iTol.g2Min != 0.0 ? value / iTol.g2Min : 0.0;
  if (perOrder) {
    value = std::max(a.curvatureGap, b.curvatureGap);
    q = std::max(b.tol[2] != 0.0 ? b.curvatureGap / b.tol[2] : 0.0,
                 a.tol[2] != 0.0 ? a.curvatureGap / a.tol[2] : 0.0);
  }
  const double L = _ReferenceLength;
  // Above level 0 the radius grows with the square of the reference length: L = 100 and a gap of
  // 0.01 give 100 * 0.01 * 100 / 25 = 4.
  const double radius = _Level == 0 ? q * iTol.g0 : L * value * L / 25.0;
  if (Verbose()) {
    QORHYXOutput& out = QORHYXOutput::GetOut();
    out << "incompatibilite G2G2 entre" << a.index << " , " << b.index << "Valeur  = " << value
        << QORendl;
    out << "on enleve une boule de rayon :" << radius << QORendl;
  }
  Emit(G2G2, value, radius, radius, 0);
}

// A curvature that the other curve contradicts.
void QORControlIncompatibility::TestG2G0(const PairTolerances& iTol) {
  const Side &a = _Side[0], &b = _Side[1];
  const double c = std::max(a.curveCurvature, b.curveCurvature);
  if (c <= 0.8 * iTol.g2Max) return;
  QORHYXOutput& out = QORHYXOutput::GetOut();
  if (Verbose())
    out << "incompatibilite G2G0 entre" << a.index << " , " << b.index << "Valeur  = " << c
        << QORendl;
  double R = iTol.g2Max != 0.0 ? c * iTol.g0 / iTol.g2Max : 0.0;
  double radius[2] = {0.0, 0.0}, value = c;
  unsigned char noCap = 0;
  if (iTol.bothBound) {
    if (_Level != 0) R = _ReferenceLength * c * _ReferenceLength / 25.0;
    radius[a.order[2] ? 0 : 1] = R;
  } else {
    const int k = a.isBound ? 2 : 1;
    // An unbound side is relaxed over its whole curve length, and the recorded value is a distance
    // instead of a curvature.
    radius[k - 1] = _Side[k - 1].constraint->GetCurveLength();
    value = InfluenceLength(k, 2, c);
    if (Verbose()) {
      out << " *auxL : " << radius[k - 1] << QORendl;
      out << " After   L1 : " << radius[0] << "  L2 : " << radius[1] << QORendl;
    }
    if (value < iTol.g0) value = 1.25 * iTol.g0;
    value = RoundTo4(value);
    noCap = 1;
  }
  Emit(G2G0, value, radius[0], radius[1], noCap);
}
