#include "math/QORMathNormal.h"

QORMathNormal::QORMathNormal(const QORMathFunctionXY* iX, const QORMathFunctionXY* iY,
                             const QORMathFunctionXY* iZ, const QORTolerance& iTolerance,
                             const QORSoftwareConfiguration*) noexcept
    : _X(iX), _Y(iY), _Z(iZ), _Tolerance(&iTolerance) {}

namespace {

// The derivatives of the surface to order 3, as vectors: index as in
// QORMathFunctionXY::EvalOption (0 value, 1 u, 2 v, 3 uu, 4 uv, 5 vv, 6 uuu, 7 uuv, 8 uvv, 9 vvv).
struct Jet {
  QORMathVector d[10];
};

Jet Evaluate(const QORMathFunctionXY* const f[3], double u, double v, int option) {
  Jet jet;
  double values[10];
  for (int c = 0; c < 3; ++c) {
    f[c]->Eval(u, v, option, values);
    const int count = option == 1 ? 3 : (option == 2 ? 6 : 10);
    for (int k = 0; k < count; ++k) jet.d[k][c] = values[k];
  }
  return jet;
}

// Whether a is negligible beside the scale s (both squared norms): a ≤ ε s.
bool Negligible(double iSquare, double iScale, double iEpsilon) {
  return !(iSquare > iEpsilon * iScale);
}

}  // namespace

// Along p(s) = (u, v) + s (a, b), Su × Sv = N0 + s N1 + s²/2 N2 + …, with
//   N1 = (a Suu + b Suv) × Sv + Su × (a Suv + b Svv),
//   N2 = (a² Suuu + 2ab Suuv + b² Suvv) × Sv + 2 (a Suu + b Suv) × (a Suv + b Svv)
//        + Su × (a² Suuv + 2ab Suvv + b² Svvv).
// Where N0 vanishes the first term that does not gives the limit direction for s → 0⁺.
int QORMathNormal::EvalNormal(const double& iU, const double& iV, QORMathVector& oNormal) const {
  if (!_X || !_Y || !_Z) return 1;
  const QORMathFunctionXY* const f[3] = {_X, _Y, _Z};
  const double eps = _Tolerance->GetSquareEpsilon();
  Jet jet = Evaluate(f, iU, iV, QORMathFunctionXY::kUpToFirst);
  const QORMathVector& su = jet.d[1];
  const QORMathVector& sv = jet.d[2];
  QORMathVector n = su.Cross(sv);
  const double size = su.SquareNorm() + sv.SquareNorm();
  if (!Negligible(n.SquareNorm(), size * size, eps)) {
    n.Normalize();
    oNormal = n;
    return 0;
  }
  jet = Evaluate(f, iU, iV, QORMathFunctionXY::kUpToThird);
  constexpr double a = -1.0, b = -1.0;  // from lower parameters
  const QORMathVector du = a * jet.d[3] + b * jet.d[4], dv = a * jet.d[4] + b * jet.d[5];
  const double firstScale =
      (su.SquareNorm() + sv.SquareNorm()) * (du.SquareNorm() + dv.SquareNorm());
  n = du.Cross(jet.d[2]) + jet.d[1].Cross(dv);
  if (Negligible(n.SquareNorm(), firstScale, eps)) {
    const QORMathVector duu = a * a * jet.d[6] + 2 * a * b * jet.d[7] + b * b * jet.d[8];
    const QORMathVector dvv = a * a * jet.d[7] + 2 * a * b * jet.d[8] + b * b * jet.d[9];
    n = duu.Cross(jet.d[2]) + 2.0 * du.Cross(dv) + jet.d[1].Cross(dvv);
  }
  n.Normalize();
  oNormal = n;
  return n.SquareNorm() > 0.0 ? 0 : 1;
}

int QORMathNormal::EvalNormal(const double& iU, const double& iV, double oNormal[3]) const {
  QORMathVector n;
  if (!_X || !_Y || !_Z) return 1;
  const int status = EvalNormal(iU, iV, n);
  n.GetCoord(oNormal);
  return status;
}
