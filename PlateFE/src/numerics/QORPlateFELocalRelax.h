#pragma once
#include <vector>

#include "system/QORList.h"

class QORSingleVarBB;
class QORFESolver;

/// The local relaxation of a plate system: the poles around the parameters where
/// constraints are violated, and those whose equations the current solution does not
/// satisfy, are re-solved component by component with the others fixed. The containers
/// register those parameters, in solver parameters, as they find them.
///
/// Pole (i, j) (from 0, i along U) has index j·NU + i; the solution and right-hand side
/// vectors hold one block of NU·NV values per coordinate with that indexing.
class QORPlateFELocalRelax {
 public:
  /// The bases of the current system (not owned) and the initial capacity of the lists.
  QORPlateFELocalRelax(QORSingleVarBB* iU, QORSingleVarBB* iV, int iSize);
  ~QORPlateFELocalRelax();
  QORPlateFELocalRelax(const QORPlateFELocalRelax&) = delete;
  QORPlateFELocalRelax& operator=(const QORPlateFELocalRelax&) = delete;

  /// Registers iUV[0], iUV[1]; the same parameter may be registered several times.
  /// @return 0.
  int AddUV(const double iUV[2]);

  /// Marks 1 every pole whose basis product N_a(u)·N_b(v) exceeds iThreshold at one of the
  /// registered parameters (all since construction); the other poles become 0.
  /// @return 0; 1 without both bases or without a registered parameter.
  int MarkPoles(double iThreshold);

  /// Adds the poles whose equations the solutions do not satisfy, then re-solves each
  /// connected component of marked poles alone, the others keeping their values; one
  /// global solve when more than 90% of the poles are free.
  /// @return 0; 3 without solver; 2 without a right-hand side; 1 without a solution; the
  /// labelling's code; or the solver's first failure (components solved before keep
  /// their values).
  int localRelax(QORFESolver* iSolver, const double* iRhsX, double* ioSolX, const double* iRhsY,
                 double* ioSolY, const double* iRhsZ, double* ioSolZ);

  /// With d_k = Σ_c ((M·sol_c)[k] − rhs_c[k])², M the solver's system matrix: adds d_k to
  /// ioMarked for a marked pole, else to ioUnmarked; marks 1 every pole with
  /// d_k > (ioUnmarked + ioMarked)·iFraction; the two sums become their square roots.
  /// @return 0; 4 without marks (MarkPoles first); 3, 2, 1 as localRelax; 5 when the
  /// system cannot be used (no matrix, three coupled components, another size).
  int MarkPolesByResidual(QORFESolver* iSolver, const double* iRhsX, const double* iSolX,
                          const double* iRhsY, const double* iSolY, const double* iRhsZ,
                          const double* iSolZ, double& ioUnmarked, double& ioMarked,
                          double iFraction);

  /// Labels the components of the poles marked 1, in scan order (rows of V, then U), with
  /// 11, 12, ...; sets the free ratio. @return 0; 666 without marks; 333 without poles.
  int LabelComponents();

  /// Labels iLabel the pole (iI, iJ) and, transitively, every pole marked 1 whose basis
  /// functions overlap in both directions with a labelled one. Null arguments or bases are
  /// fatal.
  void FloodFillPoles(int* ioTabPole, int iI, int iJ, int iLabel);

  /// The whole system for the three coordinates at once. @return the solver's code; 3, 2,
  /// 1 as localRelax.
  int GlobalSolve(QORFESolver* iSolver, const double* iRhsX, double* ioSolX, const double* iRhsY,
                  double* ioSolY, const double* iRhsZ, double* ioSolZ);

  const QORRawColldouble& GetListU() const noexcept { return _ListU; }
  const QORRawColldouble& GetListV() const noexcept { return _ListV; }
  /// Per pole: 0 fixed, 1 marked, 11 and above the label of its component.
  const std::vector<int>& GetPoleFlags() const noexcept { return _PoleFlags; }
  /// The pole indices of each component, in scan order.
  const std::vector<std::vector<int>>& GetComponentPoles() const noexcept {
    return _ComponentPoles;
  }
  int GetNumberOfComponents() const noexcept { return _NbComponents; }
  /// Labelled poles over all poles, after LabelComponents.
  double GetFreeRatio() const noexcept { return _FreeRatio; }

 private:
  QORSingleVarBB* _Ubb = nullptr;
  QORSingleVarBB* _Vbb = nullptr;
  QORRawColldouble _ListU;
  QORRawColldouble _ListV;
  std::vector<std::vector<int>> _ComponentPoles;
  std::vector<int> _ComponentSizes;
  std::vector<int> _PoleFlags;
  double _FreeRatio = 0.0;
  int _NbComponents = 0;
  int _NbPoles = -666;
  int _NbPolesU = -666;
  int _NbPolesV = -666;
  int _Verbose = 0;
};
