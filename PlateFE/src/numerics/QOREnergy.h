#pragma once
#include <memory>
#include <vector>

class QORSingleVarBB;
class QORFESparsePPMatrix;
class QORFEBandSymMatrix;
class QORMathNxNBandSymMatrix;
class QORMathNxNFullSymMatrix;

/// The smoothing energy of the plate and beam solvers: Σ_d w_d ∫ |D^d f|² over the
/// derivative orders d = 0..9 of a tensor-product B-spline function (a B-spline function
/// for a curve), where for a surface |D^d f|² = Σ_q C(d, q) (∂_u^q ∂_v^(d−q) f)². For d = 2
/// this is the thin-plate integrand f_uu² + 2 f_uv² + f_vv².
///
/// Every weight is multiplied by f = anisotropy^((n−1)/2) · scale^n, n = max order + min
/// order − 2 (√f in the matrix of a curve). Bad input throws QORMathInputError 0x20004.
class QOREnergy {
 public:
  /// Weight 1 on the order iOrder and 0 elsewhere; an order outside 0..9 leaves no positive
  /// weight (max order 0, min order 9).
  explicit QOREnergy(int iOrder);
  ~QOREnergy();
  QOREnergy(const QOREnergy&) = delete;
  QOREnergy& operator=(const QOREnergy&) = delete;

  /// Ignored unless 0 ≤ iOrder < 10.
  void SetOrderWeight(int iOrder, double iW);
  int GetMaxOrder() const noexcept { return _MaxOrder; }
  int GetMinOrder() const noexcept { return _MinOrder; }
  double GetOrderWeight(int iOrder) const noexcept { return _Weights[iOrder]; }
  /// Accepted only when positive.
  void SetAnisotropyCoefficient(double iA);
  void SetScaleCoefficient(double iC);
  void SetCodeLevel(int iLevel) noexcept { _CodeLevel = iLevel; }

  /// Rebuilds the energy matrix on the bases (iVBB null for a curve). Their derivative
  /// order must reach the max order.
  void FillMatrix(QORSingleVarBB* iUBB, QORSingleVarBB* iVBB);
  /// A band copy of the energy matrix, owned by the energy and replaced at each call; null
  /// without an energy matrix or when the copy fails.
  QORMathNxNBandSymMatrix* GetBandMatrix();
  /// √(Σ_c max(0, x_cᵀ E x_c)), halved under the root above code level 2. iSol holds the
  /// x, y and z vectors back to back.
  double ComputeEnergyNorm(const double* iSol);
  /// ioSec_c := ioSec_c − E·iSol_c for c = x, y, z.
  void ComputeSecondMembers(const double* iSolX, const double* iSolY, const double* iSolZ,
                            double* ioSecX, double* ioSecY, double* ioSecZ);
  /// The energy matrix of the element U arc iArcU × V arc iArcV (arcs from 1; iVBB null and
  /// iArcV ignored for a curve) into ioM; element unknown of local indices (a, b) is
  /// b·(degree U + 1) + a.
  void FillLocalMatrix(QORSingleVarBB* iUBB, QORSingleVarBB* iVBB, int iArcU, int iArcV,
                       QORMathNxNFullSymMatrix* ioM);

  /// The energy matrix, in the tensor-product storage; null before FillMatrix.
  std::unique_ptr<QORFESparsePPMatrix> _EnergySparsePP;

 private:
  [[noreturn]] static void InputError(const char* iMessage, const char* iFile, int iLine);
  double Factor() const;
  std::vector<std::vector<int>> BinomialTable() const;
  /// The element value of U local pair (a, a2) and V local pair (b, b2).
  double LocalValue(const QORSingleVarBB& iU, const QORSingleVarBB* iV, int iArcU, int iArcV, int a,
                    int a2, int b, int b2, double iFactor,
                    const std::vector<std::vector<int>>& iCnp) const;

  double _Weights[10] = {};
  int _MaxOrder = 0;
  int _MinOrder = 9;
  std::vector<double> _localFE;
  int _LocalSize = 0;
  std::unique_ptr<QORFEBandSymMatrix> _BandCopy;
  int _Size = 0;
  int _Band = 0;
  int _CodeLevel = 0;
  double _Scale = 1.0;
  double _Anisotropy = 1.0;
};
