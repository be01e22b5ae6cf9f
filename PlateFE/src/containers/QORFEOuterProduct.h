#pragma once
#include <algorithm>
#include <cstddef>
#include <vector>

#include "PlateFE/src/numerics/QORFESparseLSCMatrix.h"
#include "PlateFE/src/numerics/QORFESparsePPMatrix.h"
#include "nurbs/QORKnotVector.h"

// The one assembly of the constraint containers: a term c·ψψᵀ, ψ a sparse vector over the
// control points, added to the lower triangle of a system matrix through the storage's
// "add at (P, Q)", and c·ψ·T to the second member. Control point (a, b), U vertex a and
// V vertex b from 0, is unknown P = b·NU + a.

/// One non-zero entry of ψ; c is the coordinate (x, y, z) in a coupled system, else 0.
struct QORFEEntry {
  int a = 0;
  int b = 0;
  double value = 0.0;
  int c = 0;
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

/// Linear combinations Σ c_a ψ_a of sparse vectors, merged by unknown: the combination of
/// the pinpoint terms of one row of a linear constraint. The dense scratch is sized once
/// for the system and only its touched entries are visited and cleared.
class QORFESparseCombination {
 public:
  /// iComponents is 1 for a scalar system, 3 for a coupled one (key 3P + c). The scratch
  /// is kept clear between combinations, so that a reset for the same system costs only
  /// the entries left by an unfinished one.
  void Reset(int iNU, int iN, int iComponents) {
    const std::size_t size = static_cast<std::size_t>(iN) * iComponents;
    if (iNU != _NU || iComponents != _Components || size != _Dense.size()) {
      _NU = iNU;
      _Components = iComponents;
      _Dense.assign(size, 0.0);
      _Used.assign(size, 0);
    } else {
      for (const std::size_t key : _Keys) _Dense[key] = 0.0, _Used[key] = 0;
    }
    _Keys.clear();
  }
  /// Adds c·ψ into coordinate iComponent.
  void Add(const QORFESparseVector& iPsi, double c, int iComponent = 0) {
    for (const QORFEEntry& e : iPsi.entries) {
      const std::size_t key =
          (static_cast<std::size_t>(e.b) * _NU + e.a) * _Components + iComponent;
      if (!_Used[key]) _Used[key] = 1, _Keys.push_back(key);
      _Dense[key] += c * e.value;
    }
  }
  /// The sum, in increasing key order, into oPsi; the scratch is cleared for the next.
  void Extract(QORFESparseVector& oPsi) {
    std::sort(_Keys.begin(), _Keys.end());
    oPsi.entries.resize(_Keys.size());
    QORFEEntry* e = oPsi.entries.data();
    for (const std::size_t key : _Keys) {
      const int p = static_cast<int>(key / _Components);
      *e++ = {p % _NU, p / _NU, _Dense[key], static_cast<int>(key % _Components)};
      _Dense[key] = 0.0;
      _Used[key] = 0;
    }
    _Keys.clear();
  }

 private:
  int _NU = 1;
  int _Components = 1;
  std::vector<double> _Dense;
  std::vector<unsigned char> _Used;
  std::vector<std::size_t> _Keys;
};

/// The band B of the last band matrix a container filled, and ((3 − B)·B)/2 − 1, with
/// which the coefficient (i, j), j ≤ i, i ≥ B − 1, lies at i·(B − 1) + j + offset; −3
/// before any.
class QORFEBandLayout {
 public:
  int _BandOfMatrix = -3;
  int _BandIndexOffset = -3;

 protected:
  void SetBandLayout(int iBand) noexcept {
    _BandOfMatrix = iBand;
    _BandIndexOffset = ((3 - iBand) * iBand) / 2 - 1;
  }
};

/// The packed band layout: row r holds columns max(0, r − B + 1) .. r. In a coupled
/// system (iComponents 3) coordinate c of unknown P is row 3P + c.
class QORFEBandSink {
 public:
  QORFEBandSink(double* iCoefficients, int iBand, int iOffset, int iNU,
                int iComponents = 1) noexcept
      : _Coef(iCoefficients), _B(iBand), _Offset(iOffset), _NU(iNU), _Components(iComponents) {}
  void AddAt(const QORFEEntry& p, const QORFEEntry& q, double v) const noexcept {
    const long P = (static_cast<long>(p.b) * _NU + p.a) * _Components + p.c;
    const long Q = (static_cast<long>(q.b) * _NU + q.a) * _Components + q.c;
    _Coef[P < _B ? P * (P + 1) / 2 + Q : (_B - 1) * P + Q + _Offset] += v;
  }

 private:
  double* _Coef;
  long _B;
  long _Offset;
  int _NU;
  int _Components;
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

/// Three-component linear-constraint storage, entry by entry: component p.c of P with
/// component q.c of Q (a term that couples the coordinates).
class QORFELSCComponentSink {
 public:
  explicit QORFELSCComponentSink(QORFESparseLSCMatrix& iMatrix) noexcept : _M(iMatrix) {}
  void AddAt(const QORFEEntry& p, const QORFEEntry& q, double v) const noexcept {
    _M.AddAtComponents(p.b, q.b, p.a, q.a, p.c, q.c, v);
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
  QORFESparsePPMatrix& Matrix() const noexcept { return _M; }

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

/// The same terms into the tensor-product storage when ψ is a tensor product (entries V
/// outer, U inner, consecutive vertices, as SetTensorProduct makes them): the pairs kept
/// are those with b' ≤ b and a' ≤ a, and the coefficients of one (b, b', a) lie side by
/// side, so the inner loop runs over them directly; the V and U parts of their position
/// are found once per pair and per vertex. Any other ψ takes the general loop. Each
/// coefficient receives the same one product as from the general loop.
inline void QORFEAddOuterProduct(const QORFEPPSink& ioSink, const QORFESparseVector& iPsi,
                                 double c) {
  const QORFEEntry* e = iPsi.entries.data();
  const std::size_t n = iPsi.entries.size();
  std::size_t cu = 0;
  while (cu < n && e[cu].b == e[0].b) ++cu;
  bool tensor = cu > 0 && n % cu == 0;
  for (std::size_t k = 0; tensor && k < n; ++k) {
    tensor =
        e[k].a == e[0].a + static_cast<int>(k % cu) && e[k].b == e[0].b + static_cast<int>(k / cu);
  }
  constexpr std::size_t kMaxEntries = 400;
  constexpr std::size_t kMaxVertices = QORKnotVector::kMaxDegree + 1;
  if (!tensor || n > kMaxEntries || cu > kMaxVertices) {
    QORFEAddOuterProduct<QORFEPPSink>(ioSink, iPsi, c);
    return;
  }
  QORFESparsePPMatrix& m = ioSink.Matrix();
  const int fu = e[0].a, fv = e[0].b;
  // values[k] = ψ_k side by side for the inner loop, scaled[k] = c·ψ_k.
  double values[kMaxEntries];
  double scaled[kMaxEntries];
  for (std::size_t k = 0; k < n; ++k) values[k] = e[k].value, scaled[k] = c * e[k].value;
  // U vertex fu + ia: the packed position of its pair with fu.
  int uOffset[kMaxVertices];
  for (std::size_t ia = 0; ia < cu; ++ia) {
    const int a = fu + static_cast<int>(ia);
    uOffset[ia] = m.GetPosU(a) + fu - m.GetFirstU(a);
  }
  double* coefficients = m.GetCoefficients();
  const std::size_t cv = n / cu;
  const int sizeU = m.GetSizeU();
  for (std::size_t ib = 0; ib < cv; ++ib) {
    const int b = fv + static_cast<int>(ib);
    const double* ci = scaled + ib * cu;
    for (std::size_t jb = 0; jb <= ib; ++jb) {
      const long vBase =
          static_cast<long>(m.GetPosV(b) + fv + static_cast<int>(jb) - m.GetFirstV(b)) * sizeU;
      const double* q = values + jb * cu;
      for (std::size_t ia = 0; ia < cu; ++ia) {
        double* row = coefficients + vBase + uOffset[ia];
        const double s = ci[ia];
        for (std::size_t ja = 0; ja <= ia; ++ja) row[ja] += s * q[ja];
      }
    }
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
  /// Adds c·ψ_e to the coordinate e.c of the unknown of every entry e (a coupled ψ).
  void AddComponents(const QORFESparseVector& iPsi, double c) const noexcept {
    for (const QORFEEntry& e : iPsi.entries) {
      const long P = static_cast<long>(e.b) * _NU + e.a;
      _Rhs[_Interleaved ? 3 * P + e.c : e.c * static_cast<long>(_N) + P] += c * e.value;
    }
  }

 private:
  double* _Rhs;
  int _NU;
  int _N;
  bool _Interleaved;
};
