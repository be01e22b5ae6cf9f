#pragma once
#include <algorithm>
#include <cstddef>
#include <vector>

#include "PlateFE/src/containers/QORFEOuterProduct.h"
#include "PlateFE/src/numerics/QORSingleVarBB.h"

/// The derivatives of the non-zero functions of a U and a V basis at one parameter (u, v),
/// and from them the sparse vector ψ of one derivative of the tensor-product basis:
/// ψ_(a,b) = N⁽ᵒᵘ⁾_a(u)·N⁽ᵒᵛ⁾_b(v). The tables are sized once for the highest orders and
/// degrees, so that an evaluation allocates nothing.
class QORFETensorBasis {
 public:
  /// Rows for the derivatives 0 .. iMaxOrder of the functions of either basis.
  void Build(int iMaxOrder, const QORSingleVarBB& iUBasis, const QORSingleVarBB& iVBasis) {
    const int width = Width(iUBasis, iVBasis);
    const std::size_t rows = static_cast<std::size_t>(iMaxOrder) + 1;
    _U.assign(rows, std::vector<double>(width, 0.0));
    _V.assign(rows, std::vector<double>(width, 0.0));
    _URows.resize(rows);
    _VRows.resize(rows);
    for (std::size_t d = 0; d < rows; ++d) {
      _URows[d] = _U[d].data();
      _VRows[d] = _V[d].data();
    }
  }
  /// Whether the tables hold the derivatives 0 .. iMaxOrder of the functions of either
  /// basis: orders and degrees only grow between two assemblies.
  bool Covers(int iMaxOrder, const QORSingleVarBB& iUBasis,
              const QORSingleVarBB& iVBasis) const noexcept {
    return _U.size() > static_cast<std::size_t>(iMaxOrder) &&
           _U[0].size() >= static_cast<std::size_t>(Width(iUBasis, iVBasis));
  }
  void Clear() noexcept {
    _U.clear();
    _V.clear();
  }
  /// Evaluates both bases at (iU, iV), up to the orders iOrderU and iOrderV, which the
  /// tables must cover. @return true when both evaluations succeed.
  bool Eval(const QORSingleVarBB& iUBasis, const QORSingleVarBB& iVBasis, int iOrderU, int iOrderV,
            double iU, double iV) {
    _CountU = iUBasis.GetDegree() + 1;
    _CountV = iVBasis.GetDegree() + 1;
    return iUBasis.EvalBasis(iOrderU, iU, _FirstU, _URows.data()) == 1 &&
           iVBasis.EvalBasis(iOrderV, iV, _FirstV, _VRows.data()) == 1;
  }
  /// ψ, the derivative of orders (iOrderU, iOrderV) of the tensor-product basis at the
  /// last evaluated parameter, V outer.
  void Derivative(int iOrderU, int iOrderV, QORFESparseVector& oPsi) const {
    oPsi.SetTensorProduct(_FirstU - 1, _CountU, _URows[iOrderU], _FirstV - 1, _CountV,
                          _VRows[iOrderV]);
  }

 private:
  // Non-zero functions at one parameter: degree + 1 in each direction.
  static int Width(const QORSingleVarBB& iUBasis, const QORSingleVarBB& iVBasis) noexcept {
    return std::max(iUBasis.GetDegree(), iVBasis.GetDegree()) + 1;
  }

  std::vector<std::vector<double>> _U, _V;  // row d: the d-th derivatives
  std::vector<double*> _URows, _VRows;
  int _FirstU = 1, _FirstV = 1;  // first non-zero vertex of each direction, from 1
  int _CountU = 0, _CountV = 0;
};
