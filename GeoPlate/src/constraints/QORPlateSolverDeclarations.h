#pragma once
// What the constraints hand their arrays to: the finite-element plate solver. Only the
// loading operations that the constraints call are declared here; the solver itself is
// built elsewhere.
class QORIMathPlateLScalarCArray;
class QORIMathPlateLXYZCArray;
class QORIMathPlatePPCArray;

/// The loading side of the finite-element plate solver. Arrays are referenced by the
/// solver, tolerances copied (one per pinpoint or per constraint); null arrays ignored.
class QORMathPlateFE {
 public:
  virtual ~QORMathPlateFE() = default;
  /// At its progressive-loading level (0: active from the start).
  virtual void AddPinpointConstraints(QORIMathPlatePPCArray* iArray, const double* iTolerances,
                                      int iLevel) = 0;
  /// With the fraction *iPercent (0 to 1) of its pinpoints to be imposed.
  virtual void AddPercentPinpointConstraints(QORIMathPlatePPCArray* iArray,
                                             const double* iTolerances, const double* iPercent) = 0;
  virtual void AddLinearScalarConstraints(QORIMathPlateLScalarCArray* iArray,
                                          const double* iTolerances) = 0;
  virtual void AddLinearXYZConstraints(QORIMathPlateLXYZCArray* iArray,
                                       const double* iTolerances) = 0;
  /// Allows the compact sparse form for linear-scalar constraints.
  virtual void SetLSCCompacted(unsigned char iOn) = 0;
};
