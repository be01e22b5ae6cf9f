#pragma once
#include <vector>

/// A dense LU factorisation with partial pivoting, P A = L U, blocked so that the bulk of
/// the work is a register-tiled product. The extractor's systems are symmetric but
/// indefinite (a kernel element may be flattened at its tip), so no Cholesky.
///
/// This is the extractor's own solver until the kernel's dense matrices provide one; the
/// interface is the one the extractor needs and no more.
class QORMathIsoDenseLU {
 public:
  /// Factorises the n x n row-major matrix iA (taken over). False when a pivot falls
  /// below kSingularPivot times the largest entry: the system is taken as singular.
  bool Factor(int iN, std::vector<double> iA);
  /// Solves A x = b in place; Factor must have succeeded.
  void Solve(double* ioB) const;
  int Size() const noexcept { return _N; }

  static constexpr double kSingularPivot = 1e-14;

 private:
  void FactorPanel(int iFirst, int iWidth);
  void SolveUpperBlockRow(int iFirst, int iWidth);
  void UpdateTrailing(int iFirst, int iWidth);

  int _N = 0;
  std::vector<double> _LU;
  std::vector<int> _Pivot;
  double _PivotFloor = 0.0;
  bool _Singular = false;
};
