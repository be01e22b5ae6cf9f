/*
 * Finds a surface normal from the first and mixed derivatives at a point, letting the mixed
 * derivative stand in for a first one that vanishes. The three public functions keep no state and
 * share one relative floor and one parallelism test. One gives the normal, one only reports a
 * degenerate frame, and one rewrites the frame itself.
 */
#include "math/QORMathSupportNormal.h"

#include <algorithm>
#include <cmath>

namespace {

// a × b where it is not negligible beside |a| |b|.
bool Transverse(const QORMathVector& iA, const QORMathVector& iB, QORMathVector& oCross) {
  // oCross is overwritten even when the test fails, so callers pass a local and copy it out only
  // on success.
  oCross = iA.Cross(iB);
  const double length = oCross.Norm();
  return std::isfinite(length) && length > 0.0 &&
         length > kQORMathVanishingDerivative * iA.Norm() * iB.Norm();
}

}  // namespace

bool QORMathSupportNormal(const QORMathVector& iDu, const QORMathVector& iDv,
                          const QORMathVector& iDuv, QORMathVector& oNormal, int iInsideU,
                          int iInsideV) {
  const double nu = iDu.Norm(), nv = iDv.Norm(), nuv = iDuv.Norm();
  const double scale = std::max({nu, nv, nuv});
  // Each norm is tested by itself, since a maximum taken over a NaN can hide it.
  if (!std::isfinite(nu) || !std::isfinite(nv) || !std::isfinite(nuv)) {
    // Not finite: the cross product as it is, so that what is measured with it fails.
    oNormal = iDu.Cross(iDv);
    return true;
  }
  if (!(scale > 0.0)) return false;
  const double floor = kQORMathVanishingDerivative * scale;
  const bool stillU = nu <= floor, stillV = nv <= floor;
  QORMathVector n;
  if (stillU != stillV && nuv > floor) {
    // The pole: the vanishing derivative grows along the other parameter as h Suv.
    const bool limit = stillU ? Transverse(iDuv, iDv, n) : Transverse(iDu, iDuv, n);
    if (limit) {
      // With Du = 0, Dv = (0, 1, 0), Duv = (1, 0, 0) and iInsideV = −1, n is (0, 0, 1) and the
      // normal (0, 0, −1).
      oNormal = (stillU ? (iInsideV < 0 ? -1.0 : 1.0) : (iInsideU < 0 ? -1.0 : 1.0)) * n;
      return true;
    }
  }
  // A genuine frame, however unequal its speeds.
  if (!Transverse(iDu, iDv, n)) return false;
  oNormal = n;
  return true;
}

bool QORMathIsDegenerateFrame(const QORMathVector& iDu, const QORMathVector& iDv,
                              const QORMathVector& iDuv) {
  const double nu = iDu.Norm(), nv = iDv.Norm(), nuv = iDuv.Norm();
  if (!std::isfinite(nu) || !std::isfinite(nv) || !std::isfinite(nuv)) return false;
  const double floor = kQORMathVanishingDerivative * std::max({nu, nv, nuv});
  // Three null derivatives make the floor 0, and <= still reports them as degenerate.
  if (nu <= floor || nv <= floor) return true;
  QORMathVector n;
  return !Transverse(iDu, iDv, n);
}

bool QORMathLimitFrame(QORMathVector& ioDu, QORMathVector& ioDv, const QORMathVector& iDuv,
                       int iInsideU, int iInsideV) {
  const double nu = ioDu.Norm(), nv = ioDv.Norm(), nuv = iDuv.Norm();
  const double scale = std::max({nu, nv, nuv});
  if (!std::isfinite(scale) || !(scale > 0.0)) return false;
  const double floor = kQORMathVanishingDerivative * scale;
  const bool stillU = nu <= floor, stillV = nv <= floor;
  QORMathVector n;
  if (stillU == stillV || !(nuv > floor)) return false;
  if (!(stillU ? Transverse(iDuv, ioDv, n) : Transverse(ioDu, iDuv, n))) return false;
  // Lengths nu = 0, nv = 1, nuv = 2 give a floor of 2e-10, which becomes the length of the new Du.
  const double sense = (stillU ? iInsideV : iInsideU) < 0 ? -1.0 : 1.0;
  (stillU ? ioDu : ioDv) = (sense * std::max(stillU ? nu : nv, floor) / nuv) * iDuv;
  return true;
}
