/*
 * Fits a smooth scalar function to values given at scattered points, then evaluates it as a
 * weighted sum of radial kernels, one per centre, plus a linear polynomial. The fit works in
 * normalised coordinates: it merges coincident points, picks the polynomial terms the data can
 * determine, solves one dense symmetric system for weights and coefficients, and checks the result
 * against the data. Evaluation maps a point through the same frame before summing, so frame,
 * kernel and weights belong together and travel in one field. The caller's field is replaced only
 * once the fit has succeeded.
 */
#include "engines/QORMathIsoField.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <new>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "math/QORMathConstants.h"
#include "math/QORMathDenseLU.h"
#include "math/QORMathTransformation.h"

namespace {

// Below this normalised distance two data points are one centre.
constexpr double kCoincidentDistance = 1e-10;
// A polynomial column whose part orthogonal to the kept ones is below this (times the
// root of the point count) depends on them: collinear or coplanar data.
constexpr double kDependentTerm = 1e-8;
// Below this argument the asymptotic kernel is evaluated by its series.
constexpr double kSeriesArgument = 1e-3;
constexpr double kDefaultDecay2 = 50.0;  // k^2 of the asymptotic kernel by default

// The sums below keep eight partial sums, lane l taking centres l, l + 8, ...; the lanes
// are then added in order, so every instruction set gives the same bits. The cubic
// kernel adds λ d² sqrt(d²); the linear one subtracts λ sqrt(d²).
constexpr int kLanes = 8;

// Takes the centres that do not fill a block of eight: with n = 19 the blocks cover 0 to 15, from
// is 16, and centres 16 to 18 land in the tail. The tail is kept apart and added after the lanes;
// folding it into them would change the rounding. The callers share this ending so that their sums
// finish in the same order.
template <bool kCubic>
double FinishSum(const double* acc, const double* cx, const double* cy, const double* cz,
                 const double* lambda, int from, int n, double x, double y, double z) {
  double tail = 0.0;
  for (int i = from; i < n; ++i) {
    const double dx = x - cx[i], dy = y - cy[i], dz = z - cz[i];
    const double d2 = dx * dx + dy * dy + dz * dz;
    if constexpr (kCubic)
      tail += lambda[i] * (d2 * std::sqrt(d2));
    else
      tail -= lambda[i] * std::sqrt(d2);
  }
  double sum = 0.0;
  for (int l = 0; l < kLanes; ++l) sum += acc[l];
  return sum + tail;
}

#if defined(__x86_64__)
// Lanes 0 to 3 live in acc[0] and 4 to 7 in acc[1]. Multiplication and addition stay separate on
// purpose of equal results: a fused multiply-add rounds once instead of twice and would no longer
// match the other paths bit for bit.
template <bool kCubic>
__attribute__((target("avx2"))) double SumAvx2(const double* cx, const double* cy, const double* cz,
                                               const double* lambda, int n, double x, double y,
                                               double z) {
  const __m256d px = _mm256_set1_pd(x), py = _mm256_set1_pd(y), pz = _mm256_set1_pd(z);
  __m256d acc[2] = {_mm256_setzero_pd(), _mm256_setzero_pd()};
  int i = 0;
  for (; i + kLanes <= n; i += kLanes) {
    for (int h = 0; h < 2; ++h) {
      const int at = i + 4 * h;
      const __m256d dx = _mm256_sub_pd(px, _mm256_loadu_pd(cx + at));
      const __m256d dy = _mm256_sub_pd(py, _mm256_loadu_pd(cy + at));
      const __m256d dz = _mm256_sub_pd(pz, _mm256_loadu_pd(cz + at));
      const __m256d d2 = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(dx, dx), _mm256_mul_pd(dy, dy)),
                                       _mm256_mul_pd(dz, dz));
      const __m256d r = _mm256_sqrt_pd(d2);
      const __m256d l = _mm256_loadu_pd(lambda + at);
      if constexpr (kCubic)
        acc[h] = _mm256_add_pd(acc[h], _mm256_mul_pd(l, _mm256_mul_pd(d2, r)));
      else
        acc[h] = _mm256_sub_pd(acc[h], _mm256_mul_pd(l, r));
    }
  }
  // The store order must give lanes[l] the partial sum of lane l, since the final addition runs
  // from 0 to 7. At this point i is the first centre not yet summed.
  alignas(32) double lanes[kLanes];
  _mm256_store_pd(lanes, acc[0]);
  _mm256_store_pd(lanes + 4, acc[1]);
  return FinishSum<kCubic>(lanes, cx, cy, cz, lambda, i, n, x, y, z);
}

// Same lanes as the wider path, spread over four registers of two. SSE2 belongs to the x86-64
// baseline, so no target attribute or processor check is needed to call it.
template <bool kCubic>
double SumSse2(const double* cx, const double* cy, const double* cz, const double* lambda, int n,
               double x, double y, double z) {
  const __m128d px = _mm_set1_pd(x), py = _mm_set1_pd(y), pz = _mm_set1_pd(z);
  __m128d acc[4] = {_mm_setzero_pd(), _mm_setzero_pd(), _mm_setzero_pd(), _mm_setzero_pd()};
  int i = 0;
  for (; i + kLanes <= n; i += kLanes) {
    for (int h = 0; h < 4; ++h) {
      const int at = i + 2 * h;
      const __m128d dx = _mm_sub_pd(px, _mm_loadu_pd(cx + at));
      const __m128d dy = _mm_sub_pd(py, _mm_loadu_pd(cy + at));
      const __m128d dz = _mm_sub_pd(pz, _mm_loadu_pd(cz + at));
      const __m128d d2 =
          _mm_add_pd(_mm_add_pd(_mm_mul_pd(dx, dx), _mm_mul_pd(dy, dy)), _mm_mul_pd(dz, dz));
      const __m128d r = _mm_sqrt_pd(d2);
      const __m128d l = _mm_loadu_pd(lambda + at);
      if constexpr (kCubic)
        acc[h] = _mm_add_pd(acc[h], _mm_mul_pd(l, _mm_mul_pd(d2, r)));
      else
        acc[h] = _mm_sub_pd(acc[h], _mm_mul_pd(l, r));
    }
  }
  alignas(16) double lanes[kLanes];
  for (int h = 0; h < 4; ++h) _mm_store_pd(lanes + 2 * h, acc[h]);
  return FinishSum<kCubic>(lanes, cx, cy, cz, lambda, i, n, x, y, z);
}
#endif

template <bool kCubic>
double SumPolyharmonic(const double* cx, const double* cy, const double* cz, const double* lambda,
                       int n, double x, double y, double z) {
#if defined(__x86_64__)
  // The processor is asked once per kernel instantiation, on the first call; later calls only read
  // the stored answer.
  static const bool avx2 = __builtin_cpu_supports("avx2");
  return avx2 ? SumAvx2<kCubic>(cx, cy, cz, lambda, n, x, y, z)
              : SumSse2<kCubic>(cx, cy, cz, lambda, n, x, y, z);
#else
  double acc[kLanes] = {};
  int i = 0;
  for (; i + kLanes <= n; i += kLanes)
    for (int l = 0; l < kLanes; ++l) {
      const double dx = x - cx[i + l], dy = y - cy[i + l], dz = z - cz[i + l];
      const double d2 = dx * dx + dy * dy + dz * dz;
      if constexpr (kCubic)
        acc[l] += lambda[i + l] * (d2 * std::sqrt(d2));
      else
        acc[l] -= lambda[i + l] * std::sqrt(d2);
    }
  return FinishSum<kCubic>(acc, cx, cy, cz, lambda, i, n, x, y, z);
#endif
}

std::array<double, 9> Multiply(const std::array<double, 9>& a, const std::array<double, 9>& b) {
  std::array<double, 9> c{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) c[3 * i + j] += a[3 * i + k] * b[3 * k + j];
  return c;
}

}  // namespace

// Computes y = inverse · (x - centre) / size, with inverse row-major. With an identity inverse,
// centre 0 and size 10, the point (5, 0, 0) becomes (0.5, 0, 0). The size must not be zero; the
// fit refuses a frame whose size is not positive and finite.
void QORMathIsoFrame::Normalise(const double iX[3], double oY[3]) const noexcept {
  const double d[3] = {iX[0] - centre[0], iX[1] - centre[1], iX[2] - centre[2]};
  for (int i = 0; i < 3; ++i)
    oY[i] = (inverse[3 * i] * d[0] + inverse[3 * i + 1] * d[1] + inverse[3 * i + 2] * d[2]) / size;
}

// The product rotation · diag(iA, iB, 1) multiplies the first two columns of the rotation by iA
// and iB, so a vector is scaled along the axes first and rotated afterwards. Swapping the factors
// would scale along the fixed axes instead. A zero iA or iB makes the matrix singular, which
// QORMathIsoInvert reports.
std::array<double, 9> QORMathIsoAnisotropyMatrix(double iA, double iB,
                                                 const std::array<double, 3>& iAnglesDeg) {
  const double toRadians = QORPI / 180.0;
  std::array<double, 9> rotation{};
  QORMathTransformation::FromEulerAngles(iAnglesDeg[0] * toRadians, iAnglesDeg[1] * toRadians,
                                         iAnglesDeg[2] * toRadians)
      .GetMatrix(rotation.data());
  const std::array<double, 9> scale{iA, 0, 0, 0, iB, 0, 0, 0, 1};
  return Multiply(rotation, scale);
}

// Inverts by cofactors over the determinant; the result is the transposed cofactor matrix, hence
// the swapped indices. On false oInverse is left as it was. The test is for exactly zero, with no
// tolerance, because a determinant scales with the cube of the entries.
bool QORMathIsoInvert(const std::array<double, 9>& m, std::array<double, 9>& oInverse) {
  const double c00 = m[4] * m[8] - m[5] * m[7], c01 = m[5] * m[6] - m[3] * m[8],
               c02 = m[3] * m[7] - m[4] * m[6];
  const double det = m[0] * c00 + m[1] * c01 + m[2] * c02;
  if (!std::isfinite(det) || det == 0.0) return false;
  const double s = 1.0 / det;
  oInverse = {c00 * s, (m[2] * m[7] - m[1] * m[8]) * s, (m[1] * m[5] - m[2] * m[4]) * s,
              c01 * s, (m[0] * m[8] - m[2] * m[6]) * s, (m[2] * m[3] - m[0] * m[5]) * s,
              c02 * s, (m[1] * m[6] - m[0] * m[7]) * s, (m[0] * m[4] - m[1] * m[3]) * s};
  return true;
}

// Order 3 selects r³ and any other order selects -r. Both have magnitude 1 at r = 1, so their
// scale comes out as 1.
QORMathIsoRadial QORMathIsoRadial::Polyharmonic(int iOrder) {
  QORMathIsoRadial radial;
  radial._Kind = iOrder == 3 ? Kind::Cubic : Kind::MinusR;
  radial.Normalise();
  return radial;
}

// A given element takes precedence and iParameter is then ignored. The reference added here is
// given back by the deleter when the last copy of the radial goes, so copies share one count and
// the caller keeps its own reference.
QORMathIsoRadial QORMathIsoRadial::Installed(QORMathMarshExternSolElem* iElement, double iCf,
                                             double iParameter) {
  QORMathIsoRadial radial;
  radial._Cf = iCf;
  if (iElement) {
    radial._Kind = Kind::Element;
    iElement->AddRef();
    radial._Element.reset(iElement, [](QORMathMarshExternSolElem* e) { e->Release(); });
  } else {
    radial._Kind = Kind::Asymptotic;
    radial._K = iParameter > 0.0 ? iParameter : std::sqrt(kDefaultDecay2);
  }
  // Must come last: it evaluates the kernel at 1, which reads the kind, _Cf and either the element
  // or _K.
  radial.Normalise();
  return radial;
}

// The kernel before scaling. The asymptotic one starts at 0 for r = 0 and falls towards -1 for
// large r; at x = 1 it is 0.632 - 1 = -0.368.
double QORMathIsoRadial::Raw(double r) const noexcept {
  switch (_Kind) {
    case Kind::MinusR:
      return -r;
    case Kind::Cubic:
      return r * r * r;
    case Kind::Element:
      return _Element->Eval(_Cf * r);
    case Kind::Asymptotic: {
      // (1 - e^-x) / x - 1 = -x/2 + x^2/6 - x^3/24 + x^4/120 - ...
      const double x = _K * _Cf * r;
      // At r = 0, the distance of a centre to itself, the closed form would be 0 / 0, and just
      // above it subtracting 1 loses digits. The series gives 0 there, and about -4.99983e-5 at x
      // = 1e-4.
      if (x < kSeriesArgument) return x * (-0.5 + x * (1.0 / 6.0 + x * (-1.0 / 24.0 + x / 120.0)));
      return -std::expm1(-x) / x - 1.0;
    }
  }
  return 0.0;
}

// Brings the magnitude at r = 1 to 1 and keeps the sign. With _K = √50 and _Cf = 1 the asymptotic
// kernel is about -0.859 there, so the scale is about 1.165. When the value at 1 is zero or not
// finite the scale stays 1.
void QORMathIsoRadial::Normalise() {
  _Scale = 1.0;
  const double atOne = std::abs(Raw(1.0));
  if (std::isfinite(atOne) && atOne > 0.0) _Scale = 1.0 / atOne;
}

double QORMathIsoField::Eval(const QORMathPoint& iX) const noexcept {
  const double x[3] = {iX.GetX(), iX.GetY(), iX.GetZ()};
  double y[3];
  frame.Normalise(x, y);
  return EvalNormalised(y);
}

double QORMathIsoField::EvalNormalised(const double iY[3]) const noexcept {
  const int n = CentreCount();
  double sum = 0.0;
  switch (radial.GetKind()) {
    case QORMathIsoRadial::Kind::Cubic:
      sum = radial.GetScale() * SumPolyharmonic<true>(cx.data(), cy.data(), cz.data(),
                                                      lambda.data(), n, iY[0], iY[1], iY[2]);
      break;
    case QORMathIsoRadial::Kind::MinusR:
      sum = radial.GetScale() * SumPolyharmonic<false>(cx.data(), cy.data(), cz.data(),
                                                       lambda.data(), n, iY[0], iY[1], iY[2]);
      break;
    default:
      for (int i = 0; i < n; ++i) {
        const double dx = iY[0] - cx[i], dy = iY[1] - cy[i], dz = iY[2] - cz[i];
        sum += lambda[i] * radial.Eval(std::sqrt(dx * dx + dy * dy + dz * dz));
      }
  }
  // The polynomial is in normalised coordinates too. Terms dropped by the fit have coefficient 0,
  // so all four can be added without a test.
  return sum + poly[0] + poly[1] * iY[0] + poly[2] * iY[1] + poly[3] * iY[2];
}

namespace {

// Parallel arrays: y[i] is the normalised position and value[i] the datum of centre i. This index
// is also the row of the centre in the system.
struct Centres {
  std::vector<std::array<double, 3>> y;
  std::vector<double> value;
};

// Normalises the data and merges coincident points, whose values are averaged.
bool MergeCentres(const QORMathIsoFitInput& in, Centres& out) {
  // Maps a cell of side kCoincidentDistance to the centre that first fell into it. Two equal
  // centres would give two equal rows and a singular matrix, so points sharing a cell become one.
  std::map<std::array<long long, 3>, int> cells;
  std::vector<int> weight;
  for (int i = 0; i < in.count; ++i) {
    const QORMathPoint& p = in.points[i];
    const double x[3] = {p.GetX(), p.GetY(), p.GetZ()};
    // Checked before rounding, since llround has no defined result for NaN or infinity. One such
    // point or value fails the whole merge.
    if (!std::isfinite(x[0]) || !std::isfinite(x[1]) || !std::isfinite(x[2]) ||
        !std::isfinite(in.values[i]))
      return false;
    std::array<double, 3> y;
    in.frame.Normalise(x, y.data());
    const std::array<long long, 3> key{std::llround(y[0] / kCoincidentDistance),
                                       std::llround(y[1] / kCoincidentDistance),
                                       std::llround(y[2] / kCoincidentDistance)};
    // The index offered is the one the new centre gets from the push_back below; for an occupied
    // cell the existing index comes back instead.
    const auto [at, inserted] = cells.try_emplace(key, static_cast<int>(out.y.size()));
    if (inserted) {
      out.y.push_back(y);
      out.value.push_back(in.values[i]);
      weight.push_back(1);
    } else {
      const int c = at->second;
      // Running mean, which needs the weight from before this point: values 2, 4 and 9 give 2,
      // then 3, then (3 · 2 + 9) / 3 = 5. The position stays that of the first point.
      out.value[c] = (out.value[c] * weight[c] + in.values[i]) / (weight[c] + 1);
      ++weight[c];
    }
  }
  return true;
}

// The independent columns among 1, y_x, y_y, y_z (modified Gram-Schmidt in that order).
std::vector<int> IndependentTerms(const Centres& c) {
  const int n = static_cast<int>(c.y.size());
  std::vector<std::vector<double>> basis;
  std::vector<int> kept;
  for (int term = 0; term < 4; ++term) {
    std::vector<double> col(n);
    for (int i = 0; i < n; ++i) col[i] = term == 0 ? 1.0 : c.y[i][term - 1];
    // Each projection uses the column as already reduced, not the original one, which keeps the
    // basis closer to orthogonal under rounding.
    for (const auto& q : basis) {
      double dot = 0.0;
      for (int i = 0; i < n; ++i) dot += q[i] * col[i];
      for (int i = 0; i < n; ++i) col[i] -= dot * q[i];
    }
    double norm = 0.0;
    for (double v : col) norm += v * v;
    norm = std::sqrt(norm);
    // The constant column has norm √n, so the limit grows alike: for 100 points it is 1e-7. Points
    // in a plane y_z = 0.5 leave nothing of that column once the constant is removed, and terms 0,
    // 1, 2 remain. Keeping it would make the system singular.
    if (norm <= kDependentTerm * std::sqrt(static_cast<double>(n))) continue;
    for (double& v : col) v /= norm;
    basis.push_back(std::move(col));
    kept.push_back(term);
  }
  return kept;
}

double Term(const std::array<double, 3>& y, int term) {
  return term == 0 ? 1.0 : y[term - 1];
}

// [A P; P^T 0], row-major: A_ij = φ(|y_i - y_j|), P the kept polynomial terms.
std::vector<double> SaddleMatrix(const Centres& c, const std::vector<int>& terms,
                                 const QORMathIsoRadial& radial) {
  const int n = static_cast<int>(c.y.size()), m = n + static_cast<int>(terms.size());
  // The cast comes before the product so that m · m is not computed in int. The zero fill also
  // supplies the lower right block, which is not written again.
  std::vector<double> a(static_cast<std::size_t>(m) * m, 0.0);
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j <= i; ++j) {
      const double dx = c.y[i][0] - c.y[j][0], dy = c.y[i][1] - c.y[j][1],
                   dz = c.y[i][2] - c.y[j][2];
      // Only j <= i is evaluated and mirrored, which halves the kernel calls and makes the matrix
      // exactly symmetric.
      a[i * m + j] = a[j * m + i] = radial.Eval(std::sqrt(dx * dx + dy * dy + dz * dz));
    }
    // Polynomial columns follow the n kernel columns, with their transpose below: 5 centres and 3
    // terms give m = 8, and term t sits in column and row 5 + t.
    for (int t = 0; t < static_cast<int>(terms.size()); ++t)
      a[i * m + n + t] = a[(n + t) * m + i] = Term(c.y[i], terms[t]);
  }
  return a;
}

// The centres, their weights λ and the polynomial of the solution x = [λ; c].
void StoreSolution(const Centres& c, const std::vector<int>& terms, const std::vector<double>& x,
                   QORMathIsoField& field) {
  const int n = static_cast<int>(c.y.size());
  field.cx.resize(n), field.cy.resize(n), field.cz.resize(n), field.lambda.resize(n);
  for (int i = 0; i < n; ++i) {
    field.cx[i] = c.y[i][0], field.cy[i] = c.y[i][1], field.cz[i] = c.y[i][2];
    field.lambda[i] = x[i];
  }
  // Cleared first because only kept terms are written: coefficient t goes to the slot of its own
  // term, so terms {0, 1, 2} leave poly[3] at 0.
  field.poly = {};
  for (int t = 0; t < static_cast<int>(terms.size()); ++t) field.poly[terms[t]] = x[n + t];
}

// r = [v - F(y_i); -P^T λ], the residual of the system. @return the largest |v - F(y_i)|,
// HUGE_VAL when it is not finite.
double Residual(const Centres& c, const std::vector<int>& terms, const std::vector<double>& x,
                const QORMathIsoField& field, std::vector<double>& r) {
  const int n = static_cast<int>(c.y.size());
  double largest = 0.0;
  for (int i = 0; i < n; ++i) {
    // Goes through the field's own evaluation rather than the matrix, so the fit is judged by the
    // sum later callers get. The field must therefore already hold x.
    r[i] = c.value[i] - field.EvalNormalised(c.y[i].data());
    largest = std::max(largest, std::abs(r[i]));
  }
  for (int t = 0; t < static_cast<int>(terms.size()); ++t) {
    double s = 0.0;
    // The lower rows ask that the weights be orthogonal to each kept term, with right-hand side 0;
    // hence the negated sum.
    for (int i = 0; i < n; ++i) s += Term(c.y[i], terms[t]) * x[i];
    r[n + t] = -s;
  }
  return std::isfinite(largest) ? largest : HUGE_VAL;
}

}  // namespace

int QORMathIsoFit(const QORMathIsoFitInput& iInput, QORMathIsoField& oField) {
  // Written as a negated comparison so that a NaN size is refused as well.
  if (iInput.count < 1 || !(iInput.frame.size > 0.0) || !std::isfinite(iInput.frame.size)) return 1;
  try {
    Centres centres;
    if (!MergeCentres(iInput, centres)) return 1;
    const int n = static_cast<int>(centres.y.size());
    // Counted after merging, so duplicates do not use up the limit; storage grows with the square
    // of this number.
    if (n > kMaxDenseCentres) return 1;
    const std::vector<int> terms = IndependentTerms(centres);
    const int m = n + static_cast<int>(terms.size());

    QORMathDenseLU lu;  // holds its own copy: the matrix goes at once
    if (lu.Factorize(m, SaddleMatrix(centres, terms, iInput.radial).data()) != 0) return 1;
    std::vector<double> x(m, 0.0);
    // The right-hand side is the data values followed by zeros for the side conditions; the solve
    // overwrites it with [λ; c].
    std::copy(centres.value.begin(), centres.value.end(), x.begin());
    if (lu.Solve(x.data()) != 0) return 1;

    QORMathIsoField field;
    field.frame = iInput.frame;
    field.radial = iInput.radial;
    StoreSolution(centres, terms, x, field);
    // One step of iterative refinement when the residual at the data is too large.
    std::vector<double> r(m);
    if (Residual(centres, terms, x, field, r) > iInput.valueTolerance) {
      // Turns r from the residual into the correction, reusing the factorisation. The field must
      // be stored again from the corrected x before the residual is measured a second time.
      if (lu.Solve(r.data()) != 0) return 1;
      for (int i = 0; i < m; ++i) x[i] += r[i];
      StoreSolution(centres, terms, x, field);
      if (!(Residual(centres, terms, x, field, r) <= iInput.valueTolerance)) return 1;
    }
    // Reached only with an accepted fit; each earlier return leaves the caller's field untouched.
    oField = std::move(field);
    return 0;
  } catch (const std::bad_alloc&) {
    return 1;
  }
}
