#pragma once
#include <cstddef>
#include <vector>

#include "PlateFE/src/numerics/QORFESparseLSCMatrix.h"
#include "PlateFE/src/numerics/QORFESparsePPMatrix.h"

// The one assembly of the constraint containers: a term c·ψψᵀ, ψ a sparse vector over the
// control points, added to the lower triangle of a system matrix through the storage's
// "add at (P, Q)", and c·ψ·T to the second member. Control point (a, b), U vertex a and
// V vertex b from 0, is unknown P = b·NU + a.

/// One non-zero entry of ψ.
struct QORFEEntry {
  int a = 0;
  int b = 0;
  double value = 0.0;
};

/// A sparse vector ψ, entries in increasing unknown order. The buffer is kept between
/// terms so that assembly allocates nothing once it has grown.
struct QORFESparseVector {
  std::vector<QORFEEntry> entries;

  void Clear() noexcept { entries.clear(); }
  /// ψ = Nu ⊗ Nv on the (countU × countV) control points from (firstU, firstV): the
  /// derivative of a tensor-product basis at one parameter, V outer.
  void SetTensorProduct(int iFirstU, int iCountU, const double* iNu, int iFirstV, int iCountV,
                        const double* iNv) {
    entries.resize(static_cast<std::size_t>(iCountU) * iCountV);
    QORFEEntry* e = entries.data();
    for (int b = 0; b < iCountV; ++b)
      for (int a = 0; a < iCountU; ++a, ++e) *e = {iFirstU + a, iFirstV + b, iNv[b] * iNu[a]};
  }
};

/// The packed band layout: row r holds columns max(0, r − B + 1) .. r.
class QORFEBandSink {
 public:
  QORFEBandSink(double* iCoefficients, int iBand, int iOffset, int iNU) noexcept
      : _Coef(iCoefficients), _B(iBand), _Offset(iOffset), _NU(iNU) {}
  void AddAt(const QORFEEntry& p, const QORFEEntry& q, double v) const noexcept {
    const long P = static_cast<long>(p.b) * _NU + p.a, Q = static_cast<long>(q.b) * _NU + q.a;
    _Coef[P < _B ? P * (P + 1) / 2 + Q : (_B - 1) * P + Q + _Offset] += v;
  }

 private:
  double* _Coef;
  long _B;
  long _Offset;
  int _NU;
};

/// Scalar or three-component linear-constraint storage; the three-component form receives
/// the value on the three diagonal entries of the block (a term that acts alike on x, y, z).
class QORFELSCSink {
 public:
  explicit QORFELSCSink(QORFESparseLSCMatrix& iMatrix) noexcept : _M(iMatrix) {}
  void AddAt(const QORFEEntry& p, const QORFEEntry& q, double v) const noexcept {
    _M.AddAt(p.b, q.b, p.a, q.a, v);
  }

 private:
  QORFESparseLSCMatrix& _M;
};

/// Tensor-product storage: one coefficient stands for the entries (P, Q) and
/// ((b, a'), (b', a)), equal for a tensor-product term, so it is added once, from a' ≤ a.
class QORFEPPSink {
 public:
  explicit QORFEPPSink(QORFESparsePPMatrix& iMatrix) noexcept : _M(iMatrix) {}
  void AddAt(const QORFEEntry& p, const QORFEEntry& q, double v) const noexcept {
    if (q.a <= p.a) _M.At(p.b, q.b, p.a, q.a) += v;
  }

 private:
  QORFESparsePPMatrix& _M;
};

/// Adds c·ψ_P·ψ_Q at every (P, Q), Q ≤ P, of the sparse vector.
template <class Sink>
void QORFEAddOuterProduct(const Sink& ioSink, const QORFESparseVector& iPsi, double c) {
  const QORFEEntry* e = iPsi.entries.data();
  const std::size_t n = iPsi.entries.size();
  for (std::size_t i = 0; i < n; ++i) {
    const double ci = c * e[i].value;
    for (std::size_t j = 0; j <= i; ++j) ioSink.AddAt(e[i], e[j], ci * e[j].value);
  }
}

/// The second member: three blocks of N (x, y, z) or, for a coupled system, the three
/// components of each point side by side.
class QORFERhs {
 public:
  QORFERhs(double* ioRhs, int iNU, int iN, bool iInterleaved) noexcept
      : _Rhs(ioRhs), _NU(iNU), _N(iN), _Interleaved(iInterleaved) {}
  /// Adds c·ψ_P·T_k to component k of every unknown P of ψ.
  void Add(const QORFESparseVector& iPsi, double c, const double iT[3]) const noexcept {
    for (const QORFEEntry& e : iPsi.entries) {
      const long P = static_cast<long>(e.b) * _NU + e.a;
      const double ce = c * e.value;
      for (int k = 0; k < 3; ++k)
        _Rhs[_Interleaved ? 3 * P + k : k * static_cast<long>(_N) + P] += ce * iT[k];
    }
  }

 private:
  double* _Rhs;
  int _NU;
  int _N;
  bool _Interleaved;
};
