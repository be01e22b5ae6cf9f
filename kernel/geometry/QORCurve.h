#pragma once
#include <memory>

#include "geometry/QORGeoCoordinateFunctions.h"
#include "geometry/QORGeoObject.h"
#include "geometry/QORGeoParams.h"
#include "math/QORMathPoint.h"

class QORKnotVector;

/// What an evaluation of a curve computes.
enum class QORCrvEvalCommand {
  EvalPoint,
  EvalFirstDerivative,
  EvalSecondDerivative,
  EvalUpToFirstDerivative,
  EvalUpToSecondDerivative,
};

/// The result of an evaluation: the point and the derivatives that the command asked;
/// the others stay zero.
class QOR_KERNEL_API QORCrvEvalLocal {
 public:
  const QORMathPoint& GetPoint() const noexcept { return _Point; }
  const QORMathVector& GetFirstDeriv() const noexcept { return _First; }
  const QORMathVector& GetSecondDeriv() const noexcept { return _Second; }

 private:
  friend class QORCurve;
  QORMathPoint _Point;
  QORMathVector _First;
  QORMathVector _Second;
};

/// The highest derivative order a command needs.
constexpr int QORCrvEvalOrder(QORCrvEvalCommand iCommand) noexcept {
  switch (iCommand) {
    case QORCrvEvalCommand::EvalPoint:
      return 0;
    case QORCrvEvalCommand::EvalFirstDerivative:
    case QORCrvEvalCommand::EvalUpToFirstDerivative:
      return 1;
    default:
      return 2;
  }
}

/// A curve of space over a parameter interval, its limits. Every curve evaluates
/// outside its limits too, by its own formula or by extending its end pieces, so that
/// differences and Newton steps may cross an end.
class QOR_KERNEL_API QORCurve : public QORGeoObject {
 public:
  const QORCrvLimits& GetLimits() const noexcept { return _Limits; }
  /// @throws QORMathInputError on reversed, empty or non-finite limits.
  virtual void SetLimits(const QORCrvLimits& iLimits);
  /// The parameter of value iT (the parameter is the value on every curve of the kernel).
  QORCrvParam GetParam(double iT) const noexcept { return QORCrvParam(iT); }
  /// The knot vector of a piecewise curve; null when the curve has none.
  virtual const QORKnotVector* GetKnotVector() const { return nullptr; }

  /// The point and derivatives at iT up to iOrder (0 to 2): the core of every curve.
  /// oFirst and oSecond may be null when iOrder is below their order.
  virtual void EvalAt(double iT, int iOrder, QORMathPoint& oPoint, QORMathVector* oFirst,
                      QORMathVector* oSecond) const = 0;

  void Eval(const QORCrvParam& iParam, QORCrvEvalCommand iCommand, QORCrvEvalLocal& oLocal) const;
  QORMathPoint EvalPoint(double iT) const;
  QORMathVector EvalFirstDeriv(double iT) const;
  QORMathVector EvalSecondDeriv(double iT) const;

  /// The three coordinate functions over the whole curve in its own parameter, also
  /// slightly beyond its limits. They are borrowed: the curve owns them.
  void GetCoordinateFunctions(const QORMathFunctionX*& oX, const QORMathFunctionX*& oY,
                              const QORMathFunctionX*& oZ) const;

  const char* IsA() const override { return "QORCurve"; }
  unsigned char IsAKindOf(const char* iClassName) const override;
  bool HasType(std::uint32_t iType) const override;

 protected:
  explicit QORCurve(const QORCrvLimits& iLimits);

 private:
  QORCrvLimits _Limits;
  mutable std::unique_ptr<QORCurveCoordinateFunction> _Functions[3];
};

/// Refuses limits that are empty, reversed or not finite (QORMathInputError).
QOR_KERNEL_API void QORCheckCurveLimits(const QORCrvLimits& iLimits);
/// Refuses a point or a vector with a non-finite coordinate (QORMathInputError).
QOR_KERNEL_API void QORCheckFinite(const QORMathPoint& iPoint);
QOR_KERNEL_API void QORCheckFinite(const QORMathVector& iVector);
