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

#define QOR_MATH_CLONES __attribute__((target_clones("avx2", "default")))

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

/// oDot[r][c] = Σ_k iA[r][k]·iB[c][k] for k < iLength (a multiple of 4), R rows against
/// four: lane l sums the k ≡ l (mod 4), then the lanes are summed pairwise.
template <int R>
[[gnu::always_inline]] inline void DotTile(const double* const* iA, const double* const* iB,
                                           int iLength, double (*oDot)[4]) {
  Vec4 acc[R][4] = {};
  for (int k = 0; k < iLength; k += 4) {
    const Vec4 b0 = Load(iB[0] + k), b1 = Load(iB[1] + k), b2 = Load(iB[2] + k),
               b3 = Load(iB[3] + k);
    for (int r = 0; r < R; ++r) {
      const Vec4 a = Load(iA[r] + k);
      acc[r][0] += a * b0;
      acc[r][1] += a * b1;
      acc[r][2] += a * b2;
      acc[r][3] += a * b3;
    }
  }
  for (int r = 0; r < R; ++r)
    for (int c = 0; c < 4; ++c) oDot[r][c] = Sum(acc[r][c]);
}

/// Σ_k iA[k]·iB[k] for k < iLength (a multiple of 4), in the lane order of DotTile.
[[gnu::always_inline]] inline double Dot(const double* iA, const double* iB, int iLength) {
  Vec4 acc = {};
  for (int k = 0; k < iLength; k += 4) acc += Load(iA + k) * Load(iB + k);
  return Sum(acc);
}

}  // namespace QORMathDense
