/*
 * Evaluates, saves, reloads and transforms the displacement field of a plate, a sum of kernel
 * derivatives at centres plus a polynomial, all in scaled coordinates. The spline owns the data;
 * the view owns none and forwards each call to the function it holds. Centres are kept sorted by
 * point, by the constructor and by Load alike, because evaluation walks them in runs that share
 * one point. Export writes two flat arrays, and Load checks them completely before it replaces any
 * member. Degree 0 marks the zero function, which evaluation and export test for first.
 */
#include "engines/QORMathPlateFunction.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <tuple>

#include "engines/QORMathPlateFunctionKernel.h"
#include "engines/QORMathPlateFunctionSpline.h"
#include "math/QORMathTransformation.h"
#include "system/QORError.h"

namespace {

namespace K = QORMathPlateKernel;

// The exported form: integers {tag, version, degree, n, (a, b) × n}; doubles
// {u0, v0, su, sv, (x, y, C) × n, β × monomials}. The zero function exports nothing.
constexpr int kFormatTag = 0x504C4154;
constexpr int kFormatVersion = 1;
constexpr std::size_t kIntegerHeader = 4;
constexpr std::size_t kDoubleHeader = 4;
constexpr std::size_t kDoublesPerCentre = 5;

/// The exact form of a plate function, for evaluation: it evaluates through the function it
/// was made from, which it keeps alive, and so follows its later changes.
class QORMathPlateFunctionView final : public QORMathPlateFunction {
 public:
  // The cast is needed because the holder shares a non-const object. Load and Transform called on
  // the view therefore change the source itself, although the view was made from a const
  // reference.
  explicit QORMathPlateFunctionView(const QORMathPlateFunction& iSource)
      : _Source(
            QORHolder<QORMathPlateFunction>::Share(const_cast<QORMathPlateFunction*>(&iSource))) {}

  QORMathVector EvalValue(double iU, double iV) const override {
    return _Source->EvalValue(iU, iV);
  }
  QORMathVector EvalDerivative(double iU, double iV, int iI, int iJ) const override {
    return _Source->EvalDerivative(iU, iV, iI, iJ);
  }
  void Export(std::vector<int>& oIntegers, std::vector<double>& oDoubles) const override {
    _Source->Export(oIntegers, oDoubles);
  }
  int Load(std::span<const int> iIntegers, std::span<const double> iDoubles) override {
    return _Source->Load(iIntegers, iDoubles);
  }
  void Transform(const QORMathTransformation& iTransformation) override {
    _Source->Transform(iTransformation);
  }
  QORMathPlateFunction* CreateToleranceForm(double iTolerance) const override {
    return _Source->CreateToleranceForm(iTolerance);
  }
  // Gives a copy of the source, not a second view, so the result no longer follows the source.
  void HandOver(QORMathPlateFunction*& oFunction) const override { _Source->HandOver(oFunction); }

 private:
  ~QORMathPlateFunctionView() override = default;
  QORHolder<QORMathPlateFunction> _Source;
};

// By point, then by orders: an order of its own, so that a function and its loaded copy
// sum alike.
void SortByPoint(std::vector<QORMathPlateCentre>& ioCentres) {
  // Being stable, the sort leaves an already sorted list as it is, even where two centres have
  // equal point and orders; reloading exported data thus keeps the order of summation, and with it
  // the rounding.
  std::stable_sort(ioCentres.begin(), ioCentres.end(),
                   [](const QORMathPlateCentre& p, const QORMathPlateCentre& q) {
                     return std::tie(p.x, p.y, p.a, p.b) < std::tie(q.x, q.y, q.a, q.b);
                   });
}

// Load needs this before it sorts or stores: a NaN coordinate has no place in the order, and since
// it does not equal itself, the run in EvalDerivative that starts at it would be empty and the
// loop would not advance.
bool AllFinite(std::span<const double> iValues) {
  for (double d : iValues)
    if (!std::isfinite(d)) return false;
  return true;
}

}  // namespace

QORMathPlateFunction::~QORMathPlateFunction() = default;

unsigned char QORMathPlateFunction::IsAKindOf(const char* iClassName) const {
  if (iClassName && std::strcmp(iClassName, "QORMathPlateFunction") == 0) return 1;
  return QORBaseUnknown::IsAKindOf(iClassName);
}

QORMathPlateFunction* CreateQORMathPlateFunction() {
  return new QORMathPlateSpline();
}

QORMathPlateSpline::QORMathPlateSpline(int iDegree, const QORMathPlateScaling& iScaling,
                                       std::vector<QORMathPlateCentre> iCentres,
                                       std::vector<QORMathVector> iPolynomial)
    : _Degree(iDegree),
      _Scaling(iScaling),
      _Centres(std::move(iCentres)),
      _Polynomial(std::move(iPolynomial)) {
  QOR_REQUIRE(iDegree >= K::kMinDegree && iDegree <= K::kMaxDegree);
  // The size is read from the member because the parameter has already been moved from. Degree 3,
  // for example, needs 6 vectors: 1, x, y, x², xy, y².
  QOR_REQUIRE(static_cast<int>(_Polynomial.size()) == K::NumberOfMonomials(iDegree));
  SortByPoint(_Centres);
}

QORMathVector QORMathPlateSpline::EvalValue(double iU, double iV) const {
  return EvalDerivative(iU, iV, 0, 0);
}

// The centres are sorted by point: the centres at one point share its logarithm and powers.
QORMathVector QORMathPlateSpline::EvalDerivative(double iU, double iV, int iI, int iJ) const {
  // With centre orders of total at most m - 2, these bounds keep the summed order within the
  // kernel's tables: at degree 8 the worst case is 6 + 3 + 3 = 12.
  QOR_REQUIRE(iI >= 0 && iI <= kMaxOrder && iJ >= 0 && iJ <= kMaxOrder);
  if (_Degree == 0) return {};
  const double x = (iU - _Scaling.u0) * _Scaling.su, y = (iV - _Scaling.v0) * _Scaling.sv;
  QORMathVector sum;
  int a[K::kMaxDerivativesAtOnce], b[K::kMaxDerivativesAtOnce];
  double values[K::kMaxDerivativesAtOnce];
  // Each pass handles one run of centres with identical coordinates. Differentiating a centre's
  // term only adds iI and iJ to its own orders, so a run becomes one call for several derivatives
  // at the same offset. The limit on n protects the fixed buffers: 40 centres at one point are
  // taken as 32 and then 8. Exact comparison suffices, since a missed match costs only another
  // logarithm.
  for (std::size_t first = 0; first < _Centres.size();) {
    const QORMathPlateCentre& c0 = _Centres[first];
    std::size_t last = first;
    int n = 0;
    for (; last < _Centres.size() && n < K::kMaxDerivativesAtOnce && _Centres[last].x == c0.x &&
           _Centres[last].y == c0.y;
         ++last, ++n)
      a[n] = _Centres[last].a + iI, b[n] = _Centres[last].b + iJ;
    K::Derivatives(_Degree, x - c0.x, y - c0.y, n, a, b, values);
    for (int k = 0; k < n; ++k) sum += values[k] * _Centres[first + k].c;
    first = last;
  }
  for (int k = 0; k < static_cast<int>(_Polynomial.size()); ++k) {
    int p = 0, q = 0;
    K::MonomialExponents(k, p, q);
    // A monomial with an exponent below the order differentiates to zero, so it is skipped.
    if (p >= iI && q >= iJ) sum += K::MonomialDerivative(p, q, iI, iJ, x, y) * _Polynomial[k];
  }
  // The sum is a derivative in x and y; the chain rule brings it back to u and v. With su = 0.5
  // and iI = 2 the factor is 0.25.
  return std::pow(_Scaling.su, iI) * std::pow(_Scaling.sv, iJ) * sum;
}

void QORMathPlateSpline::Export(std::vector<int>& oIntegers, std::vector<double>& oDoubles) const {
  oIntegers.clear();
  oDoubles.clear();
  // Both arrays are left empty here, which is the pair that Load reads as the zero function.
  if (_Degree == 0) return;
  // The counts must match the size test in Load: degree 2 with one centre gives 4 + 2 = 6 integers
  // and 4 + 5 + 9 = 18 doubles.
  oIntegers = {kFormatTag, kFormatVersion, _Degree, static_cast<int>(_Centres.size())};
  oDoubles = {_Scaling.u0, _Scaling.v0, _Scaling.su, _Scaling.sv};
  for (const QORMathPlateCentre& c : _Centres) {
    oIntegers.insert(oIntegers.end(), {c.a, c.b});
    oDoubles.insert(oDoubles.end(), {c.x, c.y, c.c[0], c.c[1], c.c[2]});
  }
  for (const QORMathVector& b : _Polynomial) oDoubles.insert(oDoubles.end(), {b[0], b[1], b[2]});
}

int QORMathPlateSpline::Load(std::span<const int> iIntegers, std::span<const double> iDoubles) {
  // Both arrays must be empty; if only one is, the header or size test below refuses the pair.
  if (iIntegers.empty() && iDoubles.empty()) {
    _Degree = 0;
    _Scaling = {};
    _Centres.clear();
    _Polynomial.clear();
    return 0;
  }
  if (iIntegers.size() < kIntegerHeader || iIntegers[0] != kFormatTag ||
      iIntegers[1] != kFormatVersion)
    return 1;
  const int degree = iIntegers[2], count = iIntegers[3];
  // The sign of the count is tested before the conversion to an unsigned size, where -1 would
  // become a huge number.
  if (degree < K::kMinDegree || degree > K::kMaxDegree || count < 0) return 1;
  const auto n = static_cast<std::size_t>(count);
  const auto monomials = static_cast<std::size_t>(K::NumberOfMonomials(degree));
  // The sizes must match exactly. This keeps every index below inside the arrays, and it comes
  // before the allocation so that a count larger than the data cannot reserve memory for itself.
  if (iIntegers.size() != kIntegerHeader + 2 * n ||
      iDoubles.size() != kDoubleHeader + kDoublesPerCentre * n + 3 * monomials ||
      !AllFinite(iDoubles))
    return 1;
  QORMathPlateScaling scaling{iDoubles[0], iDoubles[1], iDoubles[2], iDoubles[3]};
  // A zero scale would send all parameters to one coordinate.
  if (!(scaling.su > 0.0) || !(scaling.sv > 0.0)) return 1;
  std::vector<QORMathPlateCentre> centres(n);
  for (std::size_t k = 0; k < n; ++k) {
    QORMathPlateCentre& c = centres[k];
    c.a = iIntegers[kIntegerHeader + 2 * k];
    c.b = iIntegers[kIntegerHeader + 2 * k + 1];
    // Each order is bounded before the sum, which cannot then overflow.
    const int maxOrder = K::MaxConditionOrder(degree);
    // The second order is compared with what the first leaves over: at degree 4 the limit is 2, so
    // (1, 1) passes and (2, 1) fails because 1 > 0.
    if (c.a < 0 || c.b < 0 || c.a > maxOrder || c.b > maxOrder - c.a) return 1;
    const double* d = &iDoubles[kDoubleHeader + kDoublesPerCentre * k];
    c.x = d[0], c.y = d[1], c.c = {d[2], d[3], d[4]};
  }
  std::vector<QORMathVector> polynomial(monomials);
  const double* d = &iDoubles[kDoubleHeader + kDoublesPerCentre * n];
  for (std::size_t k = 0; k < monomials; ++k)
    polynomial[k] = {d[3 * k], d[3 * k + 1], d[3 * k + 2]};
  SortByPoint(centres);
  // Everything up to here went into locals, so each earlier return leaves the function unchanged.
  // New checks belong above this point.
  _Degree = degree;
  _Scaling = scaling;
  _Centres = std::move(centres);
  _Polynomial = std::move(polynomial);
  return 0;
}

void QORMathPlateSpline::Transform(const QORMathTransformation& iTransformation) {
  // The field is linear in its coefficients, so mapping each one maps the whole field; the
  // centres' points lie in parameter space and stay put.
  for (QORMathPlateCentre& c : _Centres) c.c = iTransformation * c.c;
  for (QORMathVector& b : _Polynomial) b = iTransformation * b;
}

QORMathPlateFunction* QORMathPlateSpline::CreateToleranceForm(double) const {
  // The view is exact, so it meets whatever tolerance is asked.
  return new QORMathPlateFunctionView(*this);
}

void QORMathPlateSpline::HandOver(QORMathPlateFunction*& oFunction) const {
  oFunction = new QORMathPlateSpline(*this);
}
