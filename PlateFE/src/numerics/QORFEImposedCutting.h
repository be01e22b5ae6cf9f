#pragma once
#include <vector>

/// Knot values imposed on one parameter direction (corners, curvature breaks): the knots
/// that a solver computes are pulled onto them.
class QORFEImposedCutting {
 public:
  /// Copies the n values of iImpCut; a null iImpCut is a fatal error.
  QORFEImposedCutting(int n, const double* iImpCut, double iTol);

  /// Moves each knot of ioKnots (in [a, b]) onto the nearest free imposed value closer than
  /// 100000·tolerance and at least 0.01·tolerance inside (a, b). Every value chosen during
  /// a scan is used up for the rest of the call, even when a nearer one replaces it.
  /// @return the number of knots left unchanged.
  int ImposeCuts(double a, double b, int nKnots, double* ioKnots);

 private:
  std::vector<int> _Flag;
  std::vector<double> _ImposedCut;
  double _Tolerance = 0.0;
};
