#pragma once
#include <memory>

class QORFEMatrix;
class QORRudSkyLine;

/// The direct solver of the finite-element systems: the lower triangle of a QORFEMatrix of
/// any storage, as compressed rows, factorised once by the kernel's skyline solver, then
/// solved for one or several right-hand sides. Also solves the system restricted to a set
/// of active unknowns, the others held at given values.
///
/// Entries kept for the factorisation: band and three-component storages, those different
/// from 0; the scalar linear-constraint storage, those above the default tolerance's
/// epsilon in magnitude; the tensor-product storage, every stored one.
class QORFESolver {
 public:
  /// iMatrix is not owned; it must outlive the solver and not change after the first
  /// solve. A null matrix, or one of an unknown type, is a fatal error.
  explicit QORFESolver(QORFEMatrix* iMatrix);
  ~QORFESolver();
  QORFESolver(const QORFESolver&) = delete;
  QORFESolver& operator=(const QORFESolver&) = delete;

  /// Factorises the matrix anew. @return 0, or the skyline's positive code.
  int Factorize();
  /// oSol := A⁻¹ iRhs (N values each), factorising first when needed.
  /// @return 0, 1 for a null argument, or the skyline's code.
  int Solve(const double* iRhs, double* oSol);
  /// The same for nRhs right-hand sides at once.
  int Solve(int nRhs, const double** iRhs, double** oSol);
  /// ioXYZ: three vectors of N values; iActive: N flags, non-zero for an active unknown
  /// (nActive of them). On entry the active entries hold the right-hand sides and the
  /// others fixed values; on success the active entries hold the solution of the active
  /// rows with the fixed values moved to the right. A failure changes nothing. The kept
  /// factorisation is neither used nor changed.
  /// @return 0; 1 (null argument, three-component storage); 666 (a kernel error); or the
  /// code of a failed factorisation or solve.
  int LocalSolve(double** ioXYZ, const int* iActive, int nActive);

  /// The matrix the solver was built on (not owned).
  QORFEMatrix* GetMatrix() const noexcept { return _FeMatrix; }

 private:
  int _N = -1;
  QORFEMatrix* _FeMatrix = nullptr;
  int _Factorized = 0;
  std::unique_ptr<QORRudSkyLine> _SkyLine;
};
