#pragma once
#include <memory>

#include "engines/QORMathApproxX.h"
#include "system/QORExport.h"

class QORMathApproxCriterion;
class QORMathApproxCutting;
class QORMathApproxFunctionXY;
class QORMathInterval;
class QORSoftwareConfiguration;

/// Approximates a function of two variables over a rectangle of parameters by a
/// tensor-product spline of given degrees and continuities within a tolerance.
///
/// The patches lie on a grid of knot lines. Each patch matches, along its four sides, the
/// derivatives across the side that the continuity asks (themselves fitted along the side
/// from the function's corner derivatives up to ∂⁴/∂u²∂v²), so that neighbours join with
/// that continuity; its inner Bézier coefficients are fitted by least squares at Gauss
/// points. Its deviation is measured at those points and on a dense grid that is the same
/// at every degree, refined at the largest maxima (the largest distance found, not a
/// bound on the true one); a criterion, when set, must accept it too. The worst patch is
/// cut by a knot line, in the direction whose iso-line through its worst point misses
/// more there, where the cutting of that direction says, until
/// every patch holds or the patches (all together) reach the limit of arcs.
///
/// Continuity 2 with a degree below 5, or with the conversion switched on, is reached by
/// fitting at continuity 1 and projecting the whole surface, by least squares, onto the
/// splines of continuity 2 on the same knots; the projection is then measured.
class QOR_KERNEL_API QORMathApproxXY {
 public:
  /// Nothing is owned; the function must outlive the runs. iConfiguration may be null.
  QORMathApproxXY(QORSoftwareConfiguration* iConfiguration, const QORMathInterval& iU,
                  const QORMathInterval& iV, QORMathApproxFunctionXY* iFunction);
  virtual ~QORMathApproxXY();
  QORMathApproxXY(const QORMathApproxXY&) = delete;
  QORMathApproxXY& operator=(const QORMathApproxXY&) = delete;

  /// As QORMathApproxX::SetTolerance. @return 0; 1 refused.
  int SetTolerance(int iDimension, int iIndex, double iTolerance);
  /// The continuity orders in U and V, 0 to 2 each. @return 0; 1 refused (nothing set).
  int SetContinuity(int iContinuityU, int iContinuityV);
  /// The cuttings in U and V; not owned; null cuts in halves.
  void SetCuttings(QORMathApproxCutting* iCuttingU, QORMathApproxCutting* iCuttingV);
  /// An extra test of each patch; not owned; null for none.
  void SetCriterion(QORMathApproxCriterion* iCriterion);
  /// With iConvert, the result is converted from continuity 1 to continuity 2 in both
  /// directions, whatever the continuities set.
  void SetC2Conversion(bool iConvert);
  /// With iOverWhole (the default), every patch is measured at least as densely as its
  /// share of a grid of 128 steps per unit of measuring density over the whole domain,
  /// so that a feature far narrower than the first patch is seen; without, on its own
  /// grid only, for a source that has no feature narrower than its patches.
  void SetSamplingOverWholeDomain(bool iOverWhole);
  /// Degrees in U and V (1 to 11), the maximal number of patches (at least 1), the cut
  /// mode (0 to 3, QORApproxCutMode), the measuring density (1 to 8: the measuring grid
  /// of a patch takes twice as many samples per coefficient and direction) and the number of
  /// evaluation copies asked of the function (at least 1). Each value is taken on its own. @return
  /// the number of refused values.
  int SetDegree(int iDegreeU, int iDegreeV, int iMaxArcs, int iMode, int iDensity, int iCopies);

  /// Caps the number of arcs in each direction (at least 1 each; none at first), besides
  /// the maximal number of patches. @return 0; 1 refused (nothing set).
  int SetMaxArcsPerDirection(int iArcsU, int iArcsV);

  /// @return as QORMathApproxX::Run; kApproxToleranceMissed also when the criterion still
  /// rejects a patch.
  int Run();
  unsigned char IsResultUsable() const noexcept;
  /// @return 0; 1 without result or for another dimension or index.
  int GetMaxDeviation(int iDimension, int iIndex, double& oDeviation) const;
  /// The largest value of the criterion over the patches (0 without criterion).
  int GetCriterionError(int iDimension, int iIndex, double& oError) const;
  /// The result: degrees, numbers of distinct knots and of poles per direction, knots and
  /// multiplicities per direction, and the poles, pole (i, j) (from 0) at i·(poles in V) + j,
  /// iDimension doubles each. The buffers hold max arcs + 1 knots per direction and
  /// (degree U + 1)(degree V + 1) × max arcs poles.
  /// @return 0; 1 without result or for another dimension or index.
  int GetResult(int iDimension, int iIndex, int& oDegreeU, int& oDegreeV, int& oNbKnotsU,
                int& oNbKnotsV, int& oNbPolesU, int& oNbPolesV, double* oKnotsU, double* oKnotsV,
                int* oMultiplicitiesU, int* oMultiplicitiesV, double* oPoles) const;
  /// The numbers of arcs of the last result in U and V.
  void GetNumberOfArcs(int& oArcsU, int& oArcsV) const noexcept;

 private:
  struct State;
  std::unique_ptr<State> _State;
};

/// A new engine, null when it cannot be allocated; freed by delete.
QOR_KERNEL_API QORMathApproxXY* CreateQORMathApproxXY(QORSoftwareConfiguration* iConfiguration,
                                                      const QORMathInterval& iU,
                                                      const QORMathInterval& iV,
                                                      QORMathApproxFunctionXY* iFunction);
