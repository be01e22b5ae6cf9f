/*
 * Turns contact conditions between a surface S and a target T at one parameter point into
 * constraints on the displacement D added to S. QORComputeG1G2 does the geometry: it finds the
 * derivatives of D that bring S + D onto T's tangent plane and, when second derivatives are given,
 * onto T's curvature. The creation functions wrap its result either as pinpoints, which fix whole
 * vectors, or as linear-scalar constraints, which fix only the component along T's normal. Objects
 * returned carry a reference for the caller, and the partly built ones are released on failure.
 */
#include "engines/QORMathPlateG1Constraints.h"

#include <cmath>

#include "math/QORMathSupportNormal.h"

namespace {
constexpr double kNullNormal = 1e-12;  // a frame whose sine is below this is none
constexpr double kGrazing = 1e-12;     // |m·n| below this: S cannot be turned onto T
constexpr double kThird = 0.333;
constexpr double kNullLength = 1e-12;

// The unit normal by the supports' rule: on a pole taken with the mixed derivative where
// it is given, none where the first derivatives alone do not make a frame.
bool UnitNormal(const QORMathPlateD1& iD1, const QORMathPlateD2* iD2, QORMathVector& oNormal) {
  if (!QORMathSupportNormal(iD1.Du, iD1.Dv, iD2 ? iD2->Duv : QORMathVector(), oNormal))
    return false;
  // Unit length matters to the callers: the dot product of two such normals is compared with
  // kGrazing as a cosine.
  oNormal /= oNormal.Norm();
  return true;
}

void Tolerances(const QORMathVector& iU, const QORMathVector& iV, double iTolG1, double iTolG2,
                bool iSecond, double* oTol) {
  // The area over one side is the other side's height, so a slanted frame gets tighter tolerances
  // than its lengths suggest. For perpendicular sides of lengths 2 and 3 the area is 6, a = 2 and
  // b = 3; an iTolG1 of 0.01 then gives 0.01 and 0.015. The floor on the norms avoids dividing by
  // zero for a null side, where the area is zero too.
  const double area = iU.Cross(iV).Norm();
  const double a = area / std::max(kNullLength, iV.Norm());
  const double b = area / std::max(kNullLength, iU.Norm());
  oTol[0] = iTolG1 * 0.5 * a;
  oTol[1] = iTolG1 * 0.5 * b;
  // Without second order only two values are written, so a caller's buffer of two is enough.
  if (!iSecond) return;
  const double c = kThird * iTolG2;
  oTol[2] = c * a * a, oTol[3] = c * a * b, oTol[4] = c * b * b;
}

// (λ, μ) with X = λ Tu + μ Tv for X in the tangent plane of T (least squares otherwise).
bool InTargetFrame(const QORMathPlateD1& iT1, const QORMathVector& iX, double& oL, double& oM) {
  const double g11 = iT1.Du.Dot(iT1.Du), g12 = iT1.Du.Dot(iT1.Dv), g22 = iT1.Dv.Dot(iT1.Dv);
  const double det = g11 * g22 - g12 * g12;
  // The determinant equals g11·g22·sin² of the angle between Tu and Tv, hence the squared
  // threshold and the scaling by the lengths. Because the comparison includes equality, a null Tu
  // or Tv is refused as well.
  if (std::fabs(det) <= kNullNormal * kNullNormal * g11 * g22) return false;
  const double r1 = iX.Dot(iT1.Du), r2 = iX.Dot(iT1.Dv);
  oL = (r1 * g22 - r2 * g12) / det;
  oM = (r2 * g11 - r1 * g12) / det;
  return true;
}

QORIMathPlatePPCArray* Pinpoints(const QORMathPoint2D& iUV, const QORMathPlateG1G2& iR,
                                 int iCount) {
  // iCount is 2 for the first derivatives alone or 5 for all; the order of the list is also that
  // of the tolerances, so the two must change together.
  QORIMathPlatePPCArray* array = CreatePPCArray(iCount);
  if (!array) return nullptr;
  const QORMathVector* values[5] = {&iR.first.Du, &iR.first.Dv, &iR.second.Duu, &iR.second.Duv,
                                    &iR.second.Dvv};
  const int orders[5][2] = {{1, 0}, {0, 1}, {2, 0}, {1, 1}, {0, 2}};
  for (int k = 0; k < iCount; ++k)
    array->SetPinpointConstraint(
        k, QORMathPlatePinpointConstraint(iUV, *values[k], orders[k][0], orders[k][1]));
  return array;
}

// One linear-scalar constraint of one pinpoint of orders (i, j): n·(∂D − target) = 0.
bool AddNormalConstraint(QORIMathPlateLScalarCArray& ioArray, const QORMathPoint2D& iUV,
                         const QORMathVector& iNormal, const QORMathVector& iTarget, int iI,
                         int iJ) {
  QORIMathPlatePPCArray* one = CreatePPCArray(1);
  if (!one) return false;
  one->SetPinpointConstraint(0, QORMathPlatePinpointConstraint(iUV, iTarget, iI, iJ));
  // The single row of the grid is the normal, so only the part of iTarget along it has any effect
  // and D may still slide in the tangent plane.
  QORMathGridOfPoints gamma(1, 1);
  gamma.SetPoint(QORMathPoint(iNormal), 0, 0);
  const int code = ioArray.AddConstraint(one, gamma);
  // The local reference is given up whether or not the constraint was accepted.
  one->Release();
  return code == 0;
}
}  // namespace

bool QORComputeG1G2(const QORMathPlateD1& iS1, const QORMathPlateD1& iT1, const QORMathPlateD2* iS2,
                    const QORMathPlateD2* iT2, double iTolG1, double iTolG2,
                    QORMathPlateG1G2& oResult) {
  QORMathVector n, m;
  // On a false return here or further down, oResult may be untouched or partly filled, so it is to
  // be read only after success.
  if (!UnitNormal(iT1, iT2, n) || !UnitNormal(iS1, iS2, m)) return false;
  const double mn = m.Dot(n);
  // The tangent planes are then perpendicular, and the divisions by mn below would blow up.
  if (std::fabs(mn) < kGrazing) return false;
  oResult.normal = n;
  // Moves Su along m until n·(Su + Du) = 0. With m = (0, 0, 1), n = (-0.6, 0, 0.8) and Su = (1, 0,
  // 0), mn is 0.8 and Du = (0, 0, 0.75), so n·(1, 0, 0.75) = -0.6 + 0.6 = 0. Reversing either
  // normal changes two signs at once and leaves the result as it is.
  oResult.first.Du = -(n.Dot(iS1.Du) / mn) * m;
  oResult.first.Dv = -(n.Dot(iS1.Dv) / mn) * m;
  // The derivatives of the deformed surface, which now lie in T's tangent plane; tolerances and
  // second order are both measured on them, not on S.
  const QORMathVector su = iS1.Du + oResult.first.Du, sv = iS1.Dv + oResult.first.Dv;
  const bool second = iS2 && iT2;
  Tolerances(su, sv, iTolG1, iTolG2, second, oResult.tolerances);
  if (!second) return true;
  double l1 = 0, m1 = 0, l2 = 0, m2 = 0;
  if (!InTargetFrame(iT1, su, l1, m1) || !InTargetFrame(iT1, sv, l2, m2)) return false;
  // T's second fundamental form on two tangent directions given by their coordinates in (Tu, Tv),
  // that is, the normal curvature term S + D must reproduce. The Duv term takes both mixed
  // products so that the form is symmetric.
  auto form = [&](double la, double ma, double lb, double mb) {
    return n.Dot(la * lb * iT2->Duu + (la * mb + lb * ma) * iT2->Duv + ma * mb * iT2->Dvv);
  };
  // Along m, as the first order, with n·Dij = eij: over a plane S the five values are
  // then the derivatives of T's height above S. Along n they would carry a tangential
  // part and only (m·n)² of the height's second derivatives, a sliding of the parameters
  // that the plate, fitting each coordinate alone, turns into a bulge.
  const QORMathVector along = (1.0 / mn) * m;
  // Since n·along = 1, each difference becomes exactly the component of the second derivative
  // along n. If T's form is 0 and n·Suu = 0.2, then n·Duu = -0.2 and the sum is flat.
  oResult.second.Duu = (form(l1, m1, l1, m1) - n.Dot(iS2->Duu)) * along;
  oResult.second.Duv = (form(l1, m1, l2, m2) - n.Dot(iS2->Duv)) * along;
  oResult.second.Dvv = (form(l2, m2, l2, m2) - n.Dot(iS2->Dvv)) * along;
  return true;
}

QORIMathPlatePPCArray* CreatePPCArray(const QORMathPoint2D& iUV, const QORMathPlateD1& iS1,
                                      const QORMathPlateD1& iT1, const QORMathVector*,
                                      double iTolG1, double* oTolerances, int) {
  QORMathPlateG1G2 r;
  if (!QORComputeG1G2(iS1, iT1, nullptr, nullptr, iTolG1, 0.0, r)) return nullptr;
  // Written only after success, and only if the caller gave a buffer, which needs room for two
  // values; the second-order variant needs five.
  if (oTolerances) oTolerances[0] = r.tolerances[0], oTolerances[1] = r.tolerances[1];
  return Pinpoints(iUV, r, 2);
}

QORIMathPlatePPCArray* CreatePPCArray(const QORMathPoint2D& iUV, const QORMathPlateD1& iS1,
                                      const QORMathPlateD1& iT1, const QORMathPlateD2& iS2,
                                      const QORMathPlateD2& iT2, const QORMathVector*,
                                      double iTolG1, double iTolG2, double* oTolerances, int) {
  QORMathPlateG1G2 r;
  if (!QORComputeG1G2(iS1, iT1, &iS2, &iT2, iTolG1, iTolG2, r)) return nullptr;
  if (oTolerances)
    for (int k = 0; k < 5; ++k) oTolerances[k] = r.tolerances[k];
  return Pinpoints(iUV, r, 5);
}

QORIMathPlateLScalarCArray* CreateFreeGToCCArray(const QORMathPoint2D& iUV,
                                                 const QORMathPlateD1& iS1,
                                                 const QORMathPlateD1& iT1, double iTolG1,
                                                 double* oTolerances, double, int) {
  QORMathPlateG1G2 r;
  if (!QORComputeG1G2(iS1, iT1, nullptr, nullptr, iTolG1, 0.0, r)) return nullptr;
  QORIMathPlateLScalarCArray* array = CreateLScalarCArray();
  if (!array) return nullptr;
  const QORMathVector& n = r.normal;
  // The target -(n·Su) n makes the condition n·(Su + Du) = 0, the same tangency as in the pinpoint
  // form but without imposing the direction m. The second constraint does likewise for v.
  if (!AddNormalConstraint(*array, iUV, n, -n.Dot(iS1.Du) * n, 1, 0) ||
      !AddNormalConstraint(*array, iUV, n, -n.Dot(iS1.Dv) * n, 0, 1)) {
    array->Release();
    return nullptr;
  }
  if (oTolerances) oTolerances[0] = r.tolerances[0], oTolerances[1] = r.tolerances[1];
  return array;
}

void CreateFreeGToCCArray(const QORMathPoint2D& iUV, const QORMathPlateD1& iS1,
                          const QORMathPlateD1& iT1, const QORMathPlateD2& iS2,
                          const QORMathPlateD2& iT2, QORIMathPlatePPCArray*& oPPC,
                          QORIMathPlateLScalarCArray*& oLSC, double, int) {
  // Cleared first, so that each early return leaves both outputs null.
  oPPC = nullptr;
  oLSC = nullptr;
  QORMathPlateG1G2 r;
  // The tolerances are zero because this variant does not hand any back.
  if (!QORComputeG1G2(iS1, iT1, &iS2, &iT2, 0.0, 0.0, r)) return;
  // First derivatives are fixed as whole vectors; the second ones, added below, are held only
  // along the normal.
  QORIMathPlatePPCArray* ppc = Pinpoints(iUV, r, 2);
  QORIMathPlateLScalarCArray* lsc = CreateLScalarCArray();
  const bool made = ppc && lsc && AddNormalConstraint(*lsc, iUV, r.normal, r.second.Duu, 2, 0) &&
                    AddNormalConstraint(*lsc, iUV, r.normal, r.second.Duv, 1, 1) &&
                    AddNormalConstraint(*lsc, iUV, r.normal, r.second.Dvv, 0, 2);
  // The caller gets both arrays or neither: whichever was made is released when any step fails.
  if (!made) {
    if (ppc) ppc->Release();
    if (lsc) lsc->Release();
    return;
  }
  oPPC = ppc;
  oLSC = lsc;
}

int QORMathPlateUtilities::ComputeTolC1(const QORMathVector&, const QORMathVector&,
                                        const QORMathVector& iNewSu, const QORMathVector& iNewSv,
                                        double* oTolerances, double iAngle, int) {
  // A null derivative or a missing buffer is refused before anything is written. On success two
  // tolerances follow, with iAngle in the place of the first-order tolerance.
  if (iNewSu.Norm() < kNullLength || iNewSv.Norm() < kNullLength || !oTolerances) return 1;
  Tolerances(iNewSu, iNewSv, iAngle, 0.0, false, oTolerances);
  return 0;
}
