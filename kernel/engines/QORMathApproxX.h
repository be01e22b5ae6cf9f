#pragma once
#include <memory>

#include "system/QORExport.h"

class QORMathApproxCutting;
class QORMathApproxFunctionX;
class QORMathInterval;

/// Codes of the approximation engines' runs, besides 0 for success.
/// The tolerance is missed within the limit of arcs: the result is usable (flag set).
inline constexpr int kApproxToleranceMissed = 1;
/// The function refused an evaluation: no result.
inline constexpr int kApproxEvaluationFailed = 2;
/// The engine cannot run with its input or settings: no result.
inline constexpr int kApproxNotReady = 3;

/// How the engine cuts when a pass misses the tolerance.
enum class QORApproxCutMode : int {
  kWorstBoth = 0,     ///< the worst patch, in both directions (two variables only)
  kWorst = 1,         ///< the worst arc (patch in its worse direction), once
  kAllMissing = 2,    ///< every arc that misses the tolerance, once
  kByErrorRatio = 3,  ///< every arc that misses, in as many parts as its error asks
};

/// Approximates a function of one variable over an interval by a piecewise polynomial
/// spline of a given degree and continuity within a tolerance.
///
/// Each arc matches the function's derivatives of orders 0 .. continuity at its two ends,
/// so that the arcs join with that continuity, and fits its other Bézier coefficients by
/// least squares at Gauss points. Its deviation is measured at those points and on a
/// sampling that is the same at every degree, refined at the local maxima: the largest
/// distance found, not a bound on the true one. Arcs that miss the tolerance are cut where the
/// cutting says, until the tolerance holds or the number of arcs reaches its limit; then the best
/// result is handed over with its measured deviation and the usable flag.
///
/// The result keeps the function's parameter: its knots are the ends of the arcs.
class QOR_KERNEL_API QORMathApproxX {
 public:
  /// The interval and the function are not owned; the function must outlive the runs.
  QORMathApproxX(const QORMathInterval& iInterval, QORMathApproxFunctionX* iFunction);
  ~QORMathApproxX();
  QORMathApproxX(const QORMathApproxX&) = delete;
  QORMathApproxX& operator=(const QORMathApproxX&) = delete;

  /// The tolerance of the values of iDimension coordinates of function iIndex (from 1;
  /// the engine approximates one function).
  /// @return 0; 1 refused (another dimension or index, a tolerance not positive and finite).
  int SetTolerance(int iDimension, int iIndex, double iTolerance);
  /// The continuity order between arcs, 0 to 2. @return 0; 1 refused.
  int SetContinuity(int iContinuity);
  /// Where arcs are cut; not owned; null cuts in halves.
  void SetCutting(QORMathApproxCutting* iCutting);
  /// The degree (1 to 14, at least 2·continuity + 1 at the run), the maximal number of
  /// arcs (at least 1) and the cut mode (1 to 3, QORApproxCutMode). Each value is taken on
  /// its own. @return the number of refused values.
  int SetDegree(int iDegree, int iMaxArcs, int iMode);

  /// @return 0; kApproxToleranceMissed (usable result); kApproxEvaluationFailed;
  /// kApproxNotReady (no function, an empty interval, no tolerance, a degree too low for
  /// the continuity, a function of another dimension).
  int Run();
  /// Whether the last run left a result, also with a non-zero code.
  unsigned char IsResultUsable() const noexcept;

  /// The largest distance between the result and the function. @return 0; 1 without
  /// result or for another dimension or index.
  int GetMaxDeviation(int iDimension, int iIndex, double& oDeviation) const;
  /// The result as a B-spline: degree, number of distinct knots and of poles, the knots
  /// with their multiplicities, and the poles (iDimension doubles each). The buffers hold
  /// max arcs + 1 knots and (degree + 1) × max arcs poles.
  /// @return 0; 1 without result or for another dimension or index.
  int GetResult(int iDimension, int iIndex, int& oDegree, int& oNbKnots, int& oNbPoles,
                double* oKnots, int* oMultiplicities, double* oPoles) const;
  /// The number of arcs of the last result.
  int GetNumberOfArcs() const noexcept;

 private:
  struct State;
  std::unique_ptr<State> _State;
};

/// A new engine, null when it cannot be allocated; freed by RemoveQORMathApproxX.
QOR_KERNEL_API QORMathApproxX* CreateQORMathApproxX(const QORMathInterval& iInterval,
                                                    QORMathApproxFunctionX* iFunction);
/// Deletes the engine and nulls the pointer; null is ignored.
QOR_KERNEL_API void RemoveQORMathApproxX(QORMathApproxX*& ioEngine);
