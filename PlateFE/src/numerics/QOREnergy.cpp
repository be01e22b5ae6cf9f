/*
 * Assembles the symmetric matrix of a weighted sum of derivative energies from the Gram entries of
 * one or two B-spline bases, and applies it to solution vectors. Weights, anisotropy and scale are
 * read while a matrix is filled, so changing them later leaves the stored matrix as it was until
 * the next FillMatrix. The norm and second-member methods throw if FillMatrix has not run, while
 * GetBandMatrix answers null. FillLocalMatrix needs no stored matrix: it computes one element from
 * the same weights into its own packed buffer.
 */
#include "PlateFE/src/numerics/QOREnergy.h"

#include <algorithm>
#include <cmath>

#include "PlateFE/src/numerics/QORFEAssert.h"
#include "PlateFE/src/numerics/QORFEBandSymMatrix.h"
#include "PlateFE/src/numerics/QORFESparsePPMatrix.h"
#include "PlateFE/src/numerics/QORSingleVarBB.h"
#include "math/QORMathNxNFullSymMatrix.h"
#include "system/QORHYXOutput.h"
#include "system/QORSourcePath.h"

namespace {

// The identifier of the energy's input errors.
constexpr int kEnergyInputError = 0x20004;
constexpr int kNbOrders = 10;

bool IsOrder(int iOrder) {
  return iOrder >= 0 && iOrder < kNbOrders;
}

}  // namespace

QOREnergy::QOREnergy(int iOrder) {
  if (!IsOrder(iOrder)) return;  // no positive weight: max order 0, min order 9
  _Weights[iOrder] = 1.0;
  _MaxOrder = _MinOrder = iOrder;
}

// Defined here because the header only forward-declares the matrix types, and the unique_ptr
// members need them complete to delete them.
QOREnergy::~QOREnergy() = default;

void QOREnergy::InputError(const char* iMessage, const char* iFile, int iLine) {
  QORHYXOutput::GetOut() << iMessage << QORendl;
  QORMathInputError(kEnergyInputError, iMessage).Throw(iFile, iLine);
}

void QOREnergy::SetOrderWeight(int iOrder, double iW) {
  if (!IsOrder(iOrder)) return;
  _Weights[iOrder] = iW;
  // A positive weight can only widen the order range, so no scan is needed. Any other value may
  // remove an end of the range and forces the rescan below: with weights on orders 1 and 3,
  // zeroing order 3 brings the maximum back to 1.
  if (iW > 0.0) {
    _MaxOrder = std::max(_MaxOrder, iOrder);
    _MinOrder = std::min(_MinOrder, iOrder);
    return;
  }
  _MinOrder = 9;
  _MaxOrder = 0;
  for (int d = 0; d < kNbOrders; ++d)
    if (_Weights[d] > 0.0) {
      _MaxOrder = d;
      _MinOrder = std::min(_MinOrder, d);
    }
}

void QOREnergy::SetAnisotropyCoefficient(double iA) {
  // Factor raises this to (n − 1)/2, which can be fractional or negative, so zero or a negative
  // base would give an infinite or undefined result. A rejected value keeps the previous one.
  if (iA > 0.0) _Anisotropy = iA;
}

void QOREnergy::SetScaleCoefficient(double iC) {
  if (iC > 0.0) _Scale = iC;
}

double QOREnergy::Factor() const {
  // Order 2 alone gives n = 2, hence anisotropy^0.5 · scale²; orders 1 and 3 together give the
  // same n.
  const int n = _MaxOrder + _MinOrder - 2;
  return std::pow(_Anisotropy, (n - 1) / 2.0) * std::pow(_Scale, static_cast<double>(n));
}

std::vector<std::vector<int>> QOREnergy::BinomialTable() const {
  std::vector<std::vector<int>> cnp(_MaxOrder + 1, std::vector<int>(_MaxOrder + 1, 0));
  for (int d = 0; d <= _MaxOrder; ++d) {
    cnp[d][0] = 1;
    // Multiplying before dividing keeps the integer division exact: for d = 4, q = 2, 4·3/2 = 6.
    for (int q = 1; q <= d; ++q) cnp[d][q] = cnp[d][q - 1] * (d - q + 1) / q;
  }
  return cnp;
}

void QOREnergy::FillMatrix(QORSingleVarBB* iUBB, QORSingleVarBB* iVBB) {
  if (!iUBB) InputError("iUBB ou iVBB est nul !", QOR_HERE);
  // The sum over q below takes derivatives up to the max order in each direction, so both bases
  // must provide them.
  QOR_REQUIRE(iUBB->GetDerivativeOrder() >= _MaxOrder &&
              (!iVBB || iVBB->GetDerivativeOrder() >= _MaxOrder));
  const double factor = iVBB ? Factor() : std::sqrt(Factor());
  const int nu = iUBB->GetNumberOfVertices();
  _Size = nu * (iVBB ? iVBB->GetNumberOfVertices() : 1);
  // Unknowns are numbered k·nu + i, so coupled V vertices up to one degree apart span (degree V +
  // 1)·nu diagonals: 40 for a cubic V and nu = 10.
  _Band = iVBB ? (iVBB->GetDegree() + 1) * nu : iUBB->GetDegree() + 1;
  _EnergySparsePP = std::make_unique<QORFESparsePPMatrix>(iUBB, iVBB, _Band, _CodeLevel);
  const std::vector<std::vector<int>> cnp = BinomialTable();
  QORFESparsePPMatrix& e = *_EnergySparsePP;
  for (int k = 0; k < e.GetNV(); ++k)
    for (int l = e.GetFirstV(k); l <= k; ++l)
      for (int i = 0; i < nu; ++i)
        for (int j = e.GetFirstU(i); j <= i; ++j) {
          double value = 0.0;
          for (int d = _MinOrder; d <= _MaxOrder; ++d) {
            const double w = factor * _Weights[d];
            // Orders inside the range may still have a zero weight; the negated test also skips a
            // weight that is not a number.
            if (!(w > 0.0)) continue;
            if (!iVBB) {
              value += w * iUBB->GramEntry(d, i, j);
              continue;
            }
            double sum = 0.0;
            for (int q = 0; q <= d; ++q)
              sum += cnp[d][q] * iUBB->GramEntry(q, i, j) * iVBB->GramEntry(d - q, k, l);
            value += w * sum;
          }
          e.At(k, l, i, j) = value;
        }
}

double QOREnergy::ComputeEnergyNorm(const double* iSol) {
  if (!iSol) InputError("iSol* est NULL", QOR_HERE);
  if (!_EnergySparsePP) InputError("_EnergySparsePP est NULL", QOR_HERE);
  const int n = _EnergySparsePP->GetSizeOfMatrix();
  std::vector<double> ex(n);
  double s = 0.0;
  for (int c = 0; c < 3; ++c) {
    const double* x = iSol + static_cast<size_t>(c) * n;
    _EnergySparsePP->MultiplyVector(x, ex.data());
    double e = 0.0;
    for (int k = 0; k < n; ++k) e += x[k] * ex[k];
    // The quadratic form cannot be negative in exact arithmetic, but rounding can bring it just
    // below zero, which would spoil the root.
    s += std::max(0.0, e);
  }
  if (_CodeLevel > 2) s *= 0.5;
  return std::sqrt(s);
}

void QOREnergy::ComputeSecondMembers(const double* iSolX, const double* iSolY, const double* iSolZ,
                                     double* ioSecX, double* ioSecY, double* ioSecZ) {
  if (!_EnergySparsePP) InputError("_EnergySparsePP est NULL", QOR_HERE);
  if (!iSolX || !iSolY || !iSolZ) InputError("Un iSol est NULL", QOR_HERE);
  if (!ioSecX || !ioSecY || !ioSecZ) InputError("Un ioSecMember est NULL", QOR_HERE);
  const int n = _EnergySparsePP->GetSizeOfMatrix();
  std::vector<double> ex(3 * static_cast<size_t>(n));
  const double* sol[3] = {iSolX, iSolY, iSolZ};
  double* sec[3] = {ioSecX, ioSecY, ioSecZ};
  // All three products are finished before the first subtraction, so an output vector may share
  // storage with a solution vector.
  for (int c = 0; c < 3; ++c) _EnergySparsePP->MultiplyVector(sol[c], ex.data() + c * n);
  for (int c = 0; c < 3; ++c)
    for (int k = 0; k < n; ++k) sec[c][k] -= ex[c * n + k];
}

double QOREnergy::LocalValue(const QORSingleVarBB& iU, const QORSingleVarBB* iV, int iArcU,
                             int iArcV, int a, int a2, int b, int b2, double iFactor,
                             const std::vector<std::vector<int>>& iCnp) const {
  double value = 0.0;
  for (int d = _MinOrder; d <= _MaxOrder; ++d) {
    const double w = iFactor * _Weights[d];
    if (!(w > 0.0)) continue;
    if (!iV) {
      value += w * iU.LocalGramEntry(d, iArcU, a, a2);
      continue;
    }
    double sum = 0.0;
    for (int q = 0; q <= d; ++q)
      sum +=
          iCnp[d][q] * iU.LocalGramEntry(q, iArcU, a, a2) * iV->LocalGramEntry(d - q, iArcV, b, b2);
    value += w * sum;
  }
  return value;
}

void QOREnergy::FillLocalMatrix(QORSingleVarBB* iUBB, QORSingleVarBB* iVBB, int iArcU, int iArcV,
                                QORMathNxNFullSymMatrix* ioM) {
  if (!iUBB) InputError("iUBB ou iVBB est nul !", QOR_HERE);
  if (!ioM) InputError("ioM est nul !", QOR_HERE);
  const double factor = Factor();
  const int orderU = iUBB->GetDegree() + 1;
  const int orderV = iVBB ? iVBB->GetDegree() + 1 : 1;
  const int m = orderU * orderV;
  QOR_REQUIRE(ioM->GetSize() == m);
  // Clearing is needed only on a size change, since the loops below overwrite every packed
  // coefficient.
  if (m != _LocalSize) {
    _LocalSize = m;
    _localFE.assign(static_cast<size_t>(m) * (m + 1) / 2, 0.0);
  }
  const std::vector<std::vector<int>> cnp = BinomialTable();
  // The product of the U pair (a, a2) and the V pair (b, b2) couples (b, a) with (b2, a2)
  // and, being symmetric in a and a2, also (b, a2) with (b2, a).
  auto put = [&](int iRow, int iColumn, double iValue) {
    // Needed when b = b2: with orderU = 4, b = b2 = 1, a = 3, a2 = 1, the second put asks for (5,
    // 7) and lands on (7, 5), packed index 28 + 5 = 33, with the same value.
    if (iRow < iColumn) std::swap(iRow, iColumn);
    _localFE[static_cast<size_t>(iRow) * (iRow + 1) / 2 + iColumn] = iValue;
  };
  for (int b = 0; b < orderV; ++b)
    for (int a = 0; a < orderU; ++a)
      for (int b2 = 0; b2 <= b; ++b2)
        for (int a2 = 0; a2 <= a; ++a2) {
          const double value = LocalValue(*iUBB, iVBB, iArcU, iArcV, a, a2, b, b2, factor, cnp);
          put(b * orderU + a, b2 * orderU + a2, value);
          put(b * orderU + a2, b2 * orderU + a, value);
        }
  ioM->SetCoef(_localFE.data());
}

QORMathNxNBandSymMatrix* QOREnergy::GetBandMatrix() {
  // The previous copy is destroyed first, so a pointer from an earlier call is invalid even when
  // this one returns null.
  _BandCopy.reset();
  if (!_EnergySparsePP) return nullptr;
  _BandCopy = std::make_unique<QORFEBandSymMatrix>(_Size, _Band);
  // Success is 1 here, unlike the 0 of the QORFEMatrix operations.
  if (_EnergySparsePP->FillMatrix(_BandCopy.get()) != 1) return nullptr;
  return _BandCopy->GetBandSymMatrix();
}
