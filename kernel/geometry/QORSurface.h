#pragma once
#include <memory>

#include "geometry/QORGeoCoordinateFunctions.h"
#include "geometry/QORGeoObject.h"
#include "geometry/QORGeoParams.h"
#include "math/QORMathPoint.h"

class QORGeoFactory;
class QORKnotVector;
class QORPCurve;

/// The point of a surface and its partial derivatives, by name.
struct QOR_KERNEL_API QORSurfaceFrame {
  // Every member named: the compiler then clears a frame with vector stores, where the
  // implicit constructor of this 240-byte block becomes a string instruction, slow at
  // this size and paid on every evaluation of a curve on a surface.
  QORSurfaceFrame() noexcept
      : S(), Su(), Sv(), Suu(), Suv(), Svv(), Suuu(), Suuv(), Suvv(), Svvv() {}

  QORMathPoint S;
  QORMathVector Su, Sv;                  ///< order 1
  QORMathVector Suu, Suv, Svv;           ///< order 2
  QORMathVector Suuu, Suuv, Suvv, Svvv;  ///< order 3
};

/// A parametric surface S(u, v) over its limits.
class QOR_KERNEL_API QORSurface : public QORGeoObject {
 public:
  const QORSurLimits& GetLimits() const noexcept { return _Limits; }
  /// @throws QORMathInputError on empty or non-finite limits.
  virtual void SetLimits(const QORSurLimits& iLimits);
  /// The largest limits the surface may be given.
  virtual QORSurLimits GetMaxLimits() const { return _Limits; }
  /// The surface whose (u, v) a parameter refers to: this one.
  const QORSurface* GetParamReference() const noexcept { return this; }
  QORSurParam GetParam(double iU, double iV) const noexcept { return {iU, iV}; }
  virtual const QORKnotVector* GetKnotVectorU() const { return nullptr; }
  virtual const QORKnotVector* GetKnotVectorV() const { return nullptr; }
  /// For a surface of the kind QORGeoType::kInnerKnotSurface, the surface whose knots it
  /// takes; null for the others.
  virtual const QORSurface* GetInnerSurface() const { return nullptr; }

  /// The point and the derivatives up to iOrder (0 to 3) at (u, v): the core of every
  /// surface. It works slightly outside the limits too.
  virtual void EvalFrame(double iU, double iV, int iOrder, QORSurfaceFrame& oFrame) const = 0;

  QORMathPoint EvalPoint(const QORSurParam& iParam) const;
  void EvalPoint(const QORSurParam& iParam, QORMathPoint& oPoint) const;
  void EvalFirstDeriv(const QORSurParam& iParam, QORMathVector& oSu, QORMathVector& oSv) const;
  void EvalSecondDeriv(const QORSurParam& iParam, QORMathVector& oSuu, QORMathVector& oSuv,
                       QORMathVector& oSvv) const;

  /// The unit normal along Su × Sv. Where Su (or Sv) vanishes, as at a pole, the normal
  /// is the limit from inside the limits. @return false where no direction is defined.
  virtual bool EvalNormal(const QORSurParam& iParam, QORMathVector& oNormal) const;
  /// Two directions spanning the tangent plane, along Su and Sv where they exist; where
  /// one vanishes, its limit direction from inside the limits. @return false where the
  /// surface collapses to a point or a line.
  bool EvalTangentPlane(const QORSurParam& iParam, QORMathVector& oDirU,
                        QORMathVector& oDirV) const;

  /// The box of the surface over iLimits (its own by default), enlarged by a bound of
  /// its deviation from the sampled points. @return false on empty limits.
  bool GetBox(QORMathPoint& oLow, QORMathPoint& oHigh, const QORSurLimits* iLimits = nullptr) const;

  /// The in-use mark: taken by operators that work on the surface.
  void MarkInUse() noexcept { ++_InUse; }
  void UnmarkInUse() noexcept {
    if (_InUse > 0) --_InUse;
  }
  bool IsInUse() const noexcept { return _InUse > 0; }

  /// Lends the three coordinate functions x(u, v), y(u, v), z(u, v), all set. Takings
  /// nest (three deep and more); each is matched by GiveBackCoordinateFunctions.
  void TakeCoordinateFunctions(const QORMathFunctionXY*& oX, const QORMathFunctionXY*& oY,
                               const QORMathFunctionXY*& oZ) const;
  /// @throws QORError when nothing was taken.
  void GiveBackCoordinateFunctions() const;
  int GetCoordinateFunctionsTaken() const noexcept { return _FunctionsTaken; }

  /// A new isoparametric curve of iFactory (null: none): iDirection 1 for constant u = iParam,
  /// 2 for constant v = iParam, over the limits in the other direction.
  /// @throws QORMathInputError on a bad direction or a parameter outside the limits; never null.
  QORPCurve* CreateIsoparametric(int iDirection, double iParam, QORGeoFactory* iFactory);

  const char* IsA() const override { return "QORSurface"; }
  unsigned char IsAKindOf(const char* iClassName) const override;

 protected:
  explicit QORSurface(const QORSurLimits& iLimits);

 private:
  QORSurLimits _Limits;
  int _InUse = 0;
  mutable int _FunctionsTaken = 0;
  mutable std::unique_ptr<QORSurfaceCoordinateFunction> _Functions[3];
};

/// Refuses limits that are empty or not finite (QORMathInputError).
QOR_KERNEL_API void QORCheckSurfaceLimits(const QORSurLimits& iLimits);
