#pragma once
#include "geometry/QORPCurve.h"
#include "operators/QORHYXOperator.h"

/// A copy of a curve on a surface carried onto another surface with its (u, v) and its
/// parameters: a parameter line stays one, a NURBS curve in (u, v) keeps its form, any
/// other curve becomes a C1 cubic in (u, v) within the tolerance of its (u, v) mapped in
/// space. Run as Begin, Run, End; then take the result, which is the caller's (in the
/// factory).
class QOR_KERNEL_API QORCloneAndMovePCurve : public QORHYXOperator {
 public:
  /// @throws QORMathInputError on a null curve or target.
  QORCloneAndMovePCurve(QORGeoFactory* iFactory, QORSoftwareConfiguration* iConfiguration,
                        const QORPCurve* iCurve, const QORCrvLimits& iLimits, QORSurface* iTarget,
                        double iTolerance);
  ~QORCloneAndMovePCurve() override;
  /// Checks the input; the result is cleared.
  void Begin();
  /// Hands the result over; the operator forgets it.
  void End() noexcept {}
  /// Moves the copy's (u, v) by (iDu, iDv), as by whole periods of a periodic support;
  /// (0, 0) by default.
  void SetParamShift(double iDu, double iDv) noexcept { _Shift = {iDu, iDv}; }
  /// The copy on the target after Run; null before or on failure.
  QORPCurve* GetResult() const noexcept { return _Result; }

 protected:
  /// Run: 0; kFailure when no copy could be made.
  int RunOperator() override;

 private:
  QORPCurve* Copy() const;
  const QORPCurve& _Curve;
  QORCrvLimits _Limits;
  QORSurface* _Target;
  double _Tolerance;
  QORMathVector2D _Shift;
  QORPCurve* _Result = nullptr;
};

/// The operator, the caller's.
QOR_KERNEL_API QORCloneAndMovePCurve* QORCreateCloneAndMovePCurve(
    QORGeoFactory* iFactory, QORSoftwareConfiguration* iConfiguration, const QORPCurve* iCurve,
    const QORCrvLimits& iLimits, QORSurface* iTarget, double iTolerance);
