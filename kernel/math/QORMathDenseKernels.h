#pragma once
// Register-tiled building blocks of the dense factorisations. Internal to the kernel.
//
// Vectors are four doubles written with the compiler's vector extension: each operation
// is lane by lane, so the order of every sum is the one written here, whatever the
// instruction set a clone is compiled for (products and sums stay separate: contraction
// is off and no fused operation is asked for).
#include <cstring>

// Every function taking or giving a vector is inlined into its caller: no call crosses
// an ABI boundary, so the note on the passing of AVX vectors does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"

#define QOR_MATH_CLONES __attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))

namespace QORMathDense {

using Vec4 = double __attribute__((vector_size(32)));

[[gnu::always_inline]] inline Vec4 Load(const double* iData) {
  Vec4 v;
  std::memcpy(&v, iData, sizeof v);
  return v;
}
[[gnu::always_inline]] inline void Store(double* oData, Vec4 iValue) {
  std::memcpy(oData, &iValue, sizeof iValue);
}
[[gnu::always_inline]] inline Vec4 Broadcast(double iValue) {
  return Vec4{iValue, iValue, iValue, iValue};
}
/// The lanes summed pairwise: (l0 + l1) + (l2 + l3).
[[gnu::always_inline]] inline double Sum(Vec4 iValue) {
  return (iValue[0] + iValue[1]) + (iValue[2] + iValue[3]);
}

/// The four vectors' lane sums, {Sum(a), Sum(b), Sum(c), Sum(d)}, in Sum's order.
[[gnu::always_inline]] inline Vec4 Sum4(const Vec4* iV) {
  // a0+a1 b0+b1 a2+a3 b2+b3, then the same for c and d, then the halves added.
  const Vec4 ab = __builtin_shufflevector(iV[0], iV[1], 0, 4, 2, 6) +
                  __builtin_shufflevector(iV[0], iV[1], 1, 5, 3, 7);
  const Vec4 cd = __builtin_shufflevector(iV[2], iV[3], 0, 4, 2, 6) +
                  __builtin_shufflevector(iV[2], iV[3], 1, 5, 3, 7);
  return __builtin_shufflevector(ab, cd, 0, 1, 4, 5) + __builtin_shufflevector(ab, cd, 2, 3, 6, 7);
}

/// The 4 × 4 products of row segments, oColumn[c][r] = Σ_k iA[r][k]·iB[c][k] for k <
/// iLength (a multiple of 4): lane l sums the k ≡ l (mod 4), then the lanes are summed
/// pairwise. Columns come as vectors over the four rows, for the triangular solve.
[[gnu::always_inline]] inline void DotTile(const double* const* iA, const double* const* iB,
                                           int iLength, Vec4* oColumn) {
  Vec4 acc[4][4] = {};
  for (int k = 0; k < iLength; k += 4) {
    const Vec4 b0 = Load(iB[0] + k), b1 = Load(iB[1] + k), b2 = Load(iB[2] + k),
               b3 = Load(iB[3] + k);
    for (int r = 0; r < 4; ++r) {
      const Vec4 a = Load(iA[r] + k);
      acc[0][r] += a * b0;
      acc[1][r] += a * b1;
      acc[2][r] += a * b2;
      acc[3][r] += a * b3;
    }
  }
  for (int c = 0; c < 4; ++c) oColumn[c] = Sum4(acc[c]);
}

/// Σ_k iA[k]·iB[k] for k < iLength (a multiple of 4), in the lane order of DotTile.
[[gnu::always_inline]] inline double Dot(const double* iA, const double* iB, int iLength) {
  Vec4 acc = {};
  for (int k = 0; k < iLength; k += 4) acc += Load(iA + k) * Load(iB + k);
  return Sum(acc);
}

}  // namespace QORMathDense
