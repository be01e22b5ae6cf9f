#pragma once
// The geometry a contact holds for its whole life: a counted reference and the kernel
// lock on each curve and surface, and the coordinate functions it borrows from them.
#include <memory>

#include "geometry/QORCurve.h"
#include "geometry/QORPCurve.h"
#include "geometry/QORSurface.h"
#include "math/QORMathFunctionX.h"
#include "math/QORMathFunctionXY.h"
#include "system/QORBaseUnknown.h"

/// u(t) or v(t) of a curve on a surface, as a function of its parameter.
class QORPCurveParamFunction final : public QORMathFunctionX {
 public:
  QORPCurveParamFunction(const QORPCurve& iCurve, int iCoordinate) noexcept
      : _Curve(iCurve), _Coordinate(iCoordinate) {}
  double Eval(const double& iX) const override { return Get(iX, 0); }
  double EvalFirstDeriv(const double& iX) const override { return Get(iX, 1); }
  double EvalSecondDeriv(const double& iX) const override { return Get(iX, 2); }
  /// A central difference of the second derivative.
  double EvalThirdDeriv(const double& iX) const override;
  void EvalUpTo(const double& iX, int iMaxOrder, double* oValues) const override;

 private:
  double Get(double iT, int iOrder) const;
  const QORPCurve& _Curve;
  int _Coordinate;
};

/// A curve held, locked and lent as three coordinate functions (and, for a curve on a
/// surface, as u(t), v(t)).
class QORLockedCurve {
 public:
  QORLockedCurve() = default;
  explicit QORLockedCurve(QORCurve* iCurve) { Take(iCurve); }
  ~QORLockedCurve();
  QORLockedCurve(const QORLockedCurve&) = delete;
  QORLockedCurve& operator=(const QORLockedCurve&) = delete;

  /// Holds, locks and lends iCurve; once only.
  void Take(QORCurve* iCurve);
  QORCurve* Get() const noexcept { return _Curve.get(); }
  QORPCurve* GetPCurve() const noexcept { return _PCurve; }
  bool HasFunctions() const noexcept { return _X != nullptr; }
  bool HasParamFunctions() const noexcept { return _U != nullptr; }
  const QORMathFunctionX* X(int i) const noexcept { return i == 0 ? _X : (i == 1 ? _Y : _Z); }
  const QORMathFunctionX* U() const noexcept { return _U.get(); }
  const QORMathFunctionX* V() const noexcept { return _V.get(); }
  /// The point and its derivatives up to iOrder (0 to 2) from the coordinate functions,
  /// in oValues[order][coordinate].
  void Eval(double iT, int iOrder, double oValues[3][3]) const;

 private:
  QORHolder<QORCurve> _Curve;
  QORPCurve* _PCurve = nullptr;
  const QORMathFunctionX* _X = nullptr;
  const QORMathFunctionX* _Y = nullptr;
  const QORMathFunctionX* _Z = nullptr;
  std::unique_ptr<QORPCurveParamFunction> _U, _V;
};

/// The point and the partial derivatives of a support at (u, v), by name; second
/// derivatives are stored in the order of the surfaces (uu, uv, vv).
struct QORSupportJet {
  double S[3] = {}, Su[3] = {}, Sv[3] = {}, Suu[3] = {}, Suv[3] = {}, Svv[3] = {};
};

/// A surface held, locked and lent as its three coordinate functions.
class QORLockedSurface {
 public:
  QORLockedSurface() = default;
  explicit QORLockedSurface(QORSurface* iSurface) { Take(iSurface); }
  ~QORLockedSurface();
  QORLockedSurface(const QORLockedSurface&) = delete;
  QORLockedSurface& operator=(const QORLockedSurface&) = delete;

  /// Holds, locks and lends iSurface; once only.
  void Take(QORSurface* iSurface);
  QORSurface* Get() const noexcept { return _Surface.get(); }
  bool HasFunctions() const noexcept { return _F[0] != nullptr; }
  /// The jet up to iOrder (0 to 2) through the coordinate functions.
  void Eval(double iU, double iV, int iOrder, QORSupportJet& oJet) const;

 private:
  QORHolder<QORSurface> _Surface;
  const QORMathFunctionXY* _F[3] = {};
};

/// Copies three doubles.
inline void QORCopy3(const double* iFrom, double* oTo) noexcept {
  oTo[0] = iFrom[0], oTo[1] = iFrom[1], oTo[2] = iFrom[2];
}
