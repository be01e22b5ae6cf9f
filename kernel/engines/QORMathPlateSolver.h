#pragma once
#include <memory>

#include "system/QORExport.h"

class QORIMathPlateLScalarCArray;
class QORIMathPlateLXYZCArray;
class QORIMathPlatePPCArray;
class QORMathPlateFunction;

/// The analytic plate: the displacement D(u, v) of least bending energy of order m (the
/// plate degree) that meets every loaded constraint exactly. D is a polyharmonic spline,
///   D(x) = Σ_k c_k · λ_k^y φ(x − y) + p(x),  φ(r) = r^(2m−2) log r,
/// with one term for each loaded condition λ_k (a pinpoint: a value or a derivative at a
/// point; a linear combination of pinpoints), p a polynomial of degree below m, and the
/// coefficients of one dense symmetric system. Distances are measured in (u, a·v) for the
/// anisotropy a, over the box of the loaded points scaled to unit size.
///
/// A derivative of order k is a condition of the plate only when k ≤ m − 2: a solve that
/// meets a higher one fails. Pinpoints of one order closer than 1e-9 of the box count as
/// one, to the mean of their targets; other repeated conditions are met through a slight
/// regularisation, and conflicting ones make the solve fail. Too few points for the
/// polynomials (one point, points on a line) keep the polynomials that the points
/// determine.
///
/// The solver keeps a reference on every loaded array, not a copy: the caller may change
/// the targets in place and re-solve.
class QOR_KERNEL_API QORMathPlateSolver {
 public:
  QORMathPlateSolver();
  QORMathPlateSolver(const QORMathPlateSolver&) = delete;
  QORMathPlateSolver& operator=(const QORMathPlateSolver&) = delete;

  // The three loads come first among the virtual operations, in this order.
  /// Loads the linear-scalar constraints of the array (each row one condition on the three
  /// coordinates together); null ignored.
  virtual void AddLinearScalarArray(QORIMathPlateLScalarCArray* iArray);
  /// Loads the linear-XYZ constraints of the array (each row one vector condition); null
  /// ignored.
  virtual void AddLinearXYZArray(QORIMathPlateLXYZCArray* iArray);
  /// Loads the pinpoints of the array (each one vector condition); null ignored.
  virtual void AddPinpointArray(QORIMathPlatePPCArray* iArray);

  virtual ~QORMathPlateSolver();

  /// Solves for everything loaded since the last reset, with the plate degree iDegree
  /// (2 to 8) and the anisotropy iAnisotropy (> 0). The previous solution is dropped first.
  /// Success is reported only when every condition is met to kResidualTolerance.
  /// Nothing loaded gives the zero function.
  /// @return 0; 1 when refused (degree, anisotropy, a derivative the degree does not hold, a
  /// point not finite); 2 when the system is singular or its residuals are not small.
  virtual int Solve(int iDegree, double iAnisotropy);
  /// Solves again after only the targets of the loaded arrays changed, reusing the
  /// factorisation (a change of structure factorises again).
  /// @return as Solve; 1 also before any Solve.
  virtual int Resolve();
  /// Non-zero when the last Solve or Resolve succeeded.
  virtual unsigned char IsSolved() const;
  /// Drops every loaded array (and its reference) and the solution.
  virtual void Reset();
  /// The (u, v) box of the loaded points; the empty box (1e200, −1e200, 1e200, −1e200)
  /// when nothing is loaded.
  virtual void GetUVBox(double& oUMin, double& oUMax, double& oVMin, double& oVMax) const;
  /// The number of conditions loaded since the last reset: pinpoints, linear-scalar rows
  /// and linear-XYZ rows.
  virtual int GetNumberOfLoads() const;
  /// The displacement of the last successful solve, still the solver's (no reference is
  /// given: HandOver gives one to keep); null before it and after a failure or a reset.
  virtual QORMathPlateFunction* GetPlateFunction() const;

  /// A condition is met when its residual, measured in twice the working precision, is at
  /// most this fraction of the largest target (every condition divided by the size of its
  /// weights, so that targets of all orders compare). Well-spread data are met to about
  /// 1e-14; curvature conditions at close samples, whose system is the worst conditioned,
  /// to about 1e-8 after refinement: beyond this, the system has lost its conditions.
  static constexpr double kResidualTolerance = 1e-6;

 private:
  struct State;
  std::unique_ptr<State> _State;
};

/// A new empty solver, the caller's; null when memory is short.
QOR_KERNEL_API QORMathPlateSolver* CreateQORMathPlateSolver();
/// Destroys a solver made by CreateQORMathPlateSolver; null accepted.
QOR_KERNEL_API void RemoveQORMathPlateSolver(const QORMathPlateSolver* iSolver);
