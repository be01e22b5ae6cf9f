#pragma once
// What the constraints hand their arrays to besides the finite-element plate solver
// (QORMathPlateFE.h): the analytic plate solver. Only the loading operations that the
// constraints call are declared here; the solver itself is built elsewhere.
class QORIMathPlateLScalarCArray;
class QORIMathPlateLXYZCArray;
class QORIMathPlatePPCArray;

/// The loading side of the analytic plate solver: one array at a time, no tolerance.
class QORMathPlateSolver {
 public:
  virtual ~QORMathPlateSolver() = default;
  virtual void AddLinearScalarArray(QORIMathPlateLScalarCArray* iArray) = 0;
  virtual void AddLinearXYZArray(QORIMathPlateLXYZCArray* iArray) = 0;
  virtual void AddPinpointArray(QORIMathPlatePPCArray* iArray) = 0;
};
