/*
 * Turns surface derivatives into pinpoint and linear constraints for curvature across a curve,
 * moves existing constraints from one surface to a constant one, and turns a curve tangent onto a
 * direction. The transverse case takes its values from QORComputeG1G2, expresses the direction in
 * the deformed tangents, then fills one array of first-order pinpoints and one of second-order
 * combinations. The translations build new arrays and leave their input unchanged; the
 * linear-scalar overload relies on the pinpoint overload for each constraint. Results leave with
 * the creator's reference, while arrays nested in a constraint are released here once the
 * constraint holds its own.
 */
#include "engines/QORMathPlateG2Constraints.h"

#include <cmath>

#include "math/QORMathMxNMatrix.h"

namespace {
// Absolute length under which a direction counts as null. It is not relative to the size of the
// surface derivatives.
constexpr double kNullDirection = 1e-12;

// The partial derivative of orders (i, j) of f at (u, v), total order up to 3.
double Derivative(const QORMathFunctionXY& f, double u, double v, int i, int j) {
  // The two orders are packed as decimal digits, so (2, 1) selects 21 and (0, 3) selects 3. Orders
  // outside the table give 0, which leaves the target of that pinpoint as it was.
  switch (10 * i + j) {
    case 0:
      return f.Eval(u, v);
    case 10:
      return f.EvalFirstDerivX(u, v);
    case 1:
      return f.EvalFirstDerivY(u, v);
    case 20:
      return f.EvalSecondDerivX2(u, v);
    case 11:
      return f.EvalSecondDerivXY(u, v);
    case 2:
      return f.EvalSecondDerivY2(u, v);
    case 30:
      return f.EvalThirdDerivX3(u, v);
    case 21:
      return f.EvalThirdDerivX2Y(u, v);
    case 12:
      return f.EvalThirdDerivXY2(u, v);
    case 3:
      return f.EvalThirdDerivY3(u, v);
    default:
      return 0.0;
  }
}

QORMathPlatePinpointConstraint Translated(const QORMathFunctionXY* const iF[3],
                                          const QORMathPoint& iOrigin,
                                          const QORMathPlatePinpointConstraint& iPPC) {
  const double u = iPPC.GetUV()[0], v = iPPC.GetUV()[1];
  const int i = iPPC.GetOrderU(), j = iPPC.GetOrderV();
  QORMathVector target = iPPC.GetTarget();
  for (int c = 0; c < 3; ++c) {
    // The final surface must not change: origin + D' = F + D, hence D' = D + F − origin. The
    // origin is constant and drops out of every derivative, so it is subtracted for order (0, 0)
    // alone. With F = 5, origin 2 and target 1 in one coordinate, the new target is 4.
    double value = target[c] + Derivative(*iF[c], u, v, i, j);
    if (i == 0 && j == 0) value -= iOrigin[c];
    target[c] = value;
  }
  QORMathPlatePinpointConstraint moved = iPPC;
  moved.SetTarget(target);
  return moved;
}
}  // namespace

int CreateTransverseConstraints(const QORMathPoint2D& iUV, const QORMathPlateD1& iS1,
                                const QORMathPlateD1& iT1, const QORMathPlateD2& iS2,
                                const QORMathPlateD2& iT2, const QORMathVector& iDirection,
                                double iTolG1, double iTolG2, double* ioTolerances, double, int,
                                QORIMathPlatePPCArray*& oPPC, QORIMathPlateLXYZCArray*& oLXYZ) {
  // Cleared before the first test, so that each early return leaves both outputs null.
  oPPC = nullptr;
  oLXYZ = nullptr;
  QORMathPlateG1G2 r;
  if (!QORComputeG1G2(iS1, iT1, &iS2, &iT2, iTolG1, iTolG2, r)) return 1;
  // Tangents of the deformed surface. Both lie in the tangent plane of T, which is what makes the
  // projected direction expressible as p su + q sv.
  const QORMathVector su = iS1.Du + r.first.Du, sv = iS1.Dv + r.first.Dv;
  // The direction in the tangent plane, as p S'u + q S'v of unit length.
  const QORMathVector d = iDirection - iDirection.Dot(r.normal) * r.normal;
  // Solves d·su = p g11 + q g12 and d·sv = p g12 + q g22 by Cramer's rule. For su = (2, 0, 0), sv
  // = (0, 1, 0) and d = (1, 0, 0), det is 4, p = 2·1/4 = 0.5 and q = 0. A zero det means parallel
  // or null tangents, for which p and q do not exist.
  const double g11 = su.Dot(su), g12 = su.Dot(sv), g22 = sv.Dot(sv), det = g11 * g22 - g12 * g12;
  if (d.Norm() < kNullDirection || det == 0.0) return 1;
  double p = (d.Dot(su) * g22 - d.Dot(sv) * g12) / det;
  double q = (d.Dot(sv) * g11 - d.Dot(su) * g12) / det;
  // Projection may have shortened the direction. Unit length is needed for the second derivative
  // along (p, q) to measure normal curvature without a speed factor.
  const double length = (p * su + q * sv).Norm();
  p /= length, q /= length;

  // No tolerances are requested here because r already holds them.
  QORIMathPlatePPCArray* first = CreatePPCArray(iUV, iS1, iT1, nullptr, iTolG1, nullptr, 0);
  QORIMathPlatePPCArray* second = CreatePPCArray(3);
  QORIMathPlateLXYZCArray* lxyz = CreateLXYZCArray();
  const bool made = first && second && lxyz;
  if (made) {
    second->SetPinpointConstraint(0, QORMathPlatePinpointConstraint(iUV, r.second.Duu, 2, 0));
    second->SetPinpointConstraint(1, QORMathPlatePinpointConstraint(iUV, r.second.Duv, 1, 1));
    second->SetPinpointConstraint(2, QORMathPlatePinpointConstraint(iUV, r.second.Dvv, 0, 2));
    // Second derivative along (p, q) as a combination of Duu, Duv and Dvv; p = 0.6, q = 0.8 gives
    // 0.36, 0.96, 0.64. A single row fixes this combination and leaves the three derivatives
    // individually free. The column order must match the pinpoint order set above.
    const double row[3] = {p * p, 2 * p * q, q * q};
    lxyz->AddConstraint(second, QORMathMxNMatrix(1, 3, row));
  }
  // The constraint took its own reference, so the creator's is given up on success as well as on
  // failure.
  if (second) second->Release();
  if (!made) {
    if (first) first->Release();
    if (lxyz) lxyz->Release();
    return 1;
  }
  if (ioTolerances) {
    ioTolerances[1] = r.tolerances[0];
    ioTolerances[2] = r.tolerances[1];
    ioTolerances[3] = iTolG2;  // the direction is a unit vector
  }
  oPPC = first;
  oLXYZ = lxyz;
  return 0;
}

QORIMathPlatePPCArray* TranslateConstraint(const QORMathFunctionXY* iFx,
                                           const QORMathFunctionXY* iFy,
                                           const QORMathFunctionXY* iFz,
                                           const QORMathPoint& iOrigin,
                                           QORIMathPlatePPCArray* iArray) {
  if (!iArray || !iFx || !iFy || !iFz) return nullptr;
  const QORMathFunctionXY* const f[3] = {iFx, iFy, iFz};
  int n = 0;
  iArray->GetNumberOfPinpointConstraints(n);
  // Same count and same indices as the input: the columns of a linear constraint refer to
  // pinpoints by position.
  QORIMathPlatePPCArray* moved = CreatePPCArray(n);
  if (!moved) return nullptr;
  for (int k = 0; k < n; ++k) {
    const QORMathPlatePinpointConstraint* ppc = nullptr;
    iArray->GetPinpointConstraint(k, ppc);
    if (ppc) moved->SetPinpointConstraint(k, Translated(f, iOrigin, *ppc));
  }
  return moved;
}

QORIMathPlateLScalarCArray* TranslateConstraint(const QORMathFunctionXY* iFx,
                                                const QORMathFunctionXY* iFy,
                                                const QORMathFunctionXY* iFz,
                                                const QORMathPoint& iOrigin,
                                                QORIMathPlateLScalarCArray* iArray) {
  if (!iArray || !iFx || !iFy || !iFz) return nullptr;
  QORIMathPlateLScalarCArray* moved = CreateLScalarCArray();
  if (!moved) return nullptr;
  int m = 0;
  iArray->GetNumberOfConstraints(m);
  for (int k = 0; k < m; ++k) {
    QORIMathPlatePPCArray* ppc = nullptr;
    const QORMathGridOfPoints* gammas = nullptr;
    iArray->GetPPCArray(k, ppc);
    iArray->GetGammas(k, gammas);
    // A null pinpoint array comes back as null, so the test below covers it together with missing
    // coefficients. One bad constraint abandons the whole result rather than shifting the indices
    // of the others.
    QORIMathPlatePPCArray* translated = TranslateConstraint(iFx, iFy, iFz, iOrigin, ppc);
    if (!translated || !gammas) {
      if (translated) translated->Release();
      moved->Release();
      return nullptr;
    }
    moved->AddConstraint(translated, *gammas);
    translated->Release();
  }
  return moved;
}

QORIMathPlateCurvPPCArray* CreateCurvePPCArray(double iParameter, const QORMathVector& iDerivative,
                                               const QORMathVector& iDirection, int iOrder,
                                               double iAngle) {
  QORMathVector u = iDirection;
  if (u.Normalize() < kNullDirection) return nullptr;
  const double size = iDerivative.Norm();
  // Of the two orientations of the line, takes the one nearer to D, so the tangent is never
  // reversed. For D = (3, 4, 0) along x the correction is (2, −4, 0) and the sum (5, 0, 0); a
  // direction along −x gives the same. A perpendicular D takes the positive sense.
  const double sign = iDerivative.Dot(u) < 0.0 ? -1.0 : 1.0;
  const QORMathVector correction = (sign * size) * u - iDerivative;
  QORIMathPlateCurvPPCArray* array = CreateCurvePPCArray(1, 3);
  if (!array) return nullptr;
  double value[3];
  correction.GetCoord(value);
  array->SetPinpointConstraint(
      0, QORMathPlateCurvPinpointConstraint(3, iParameter, iOrder, size * iAngle, value));
  return array;
}
