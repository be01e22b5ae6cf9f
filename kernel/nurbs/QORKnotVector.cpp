/*
 * Builds clamped knot vectors for B-spline forms and answers questions about their arcs and
 * vertices. Constructors that take knot data pass it to Build, which checks it through RefusalOf
 * and then derives the flat sequence, the span of each arc and the vertex count from the distinct
 * values and multiplicities. Queries read these derived arrays and convert between indices from 1
 * outside and from 0 inside. The basis polynomials come from derivatives at the start of an arc;
 * the set for all arcs is made on first request and kept in mutable members.
 */
#include "nurbs/QORKnotVector.h"

#include <algorithm>
#include <cmath>

#include "math/QORMathPolynomX.h"
#include "nurbs/QORBSplineBasis.h"

namespace {

constexpr double kDefaultKnots[2] = {0.0, 1.0};

// 1 / k!, for the Taylor coefficients of the basis polynomials.
double InverseFactorial(int k) {
  // The product is a double because k goes up to the degree, at most 25, and 13! already exceeds a
  // 32-bit int.
  double f = 1.0;
  for (int i = 2; i <= k; ++i) f *= i;
  return 1.0 / f;
}

// Returns the first reason found, or an empty string when the data is acceptable. The counts and
// pointers are checked before the loop reads the arrays.
std::string RefusalOf(int iDegree, int iPeriodic, int iNbKnots, const double* iKnots,
                      const int* iMultiplicities, double iTolerance) {
  if (iDegree < 1 || iDegree > QORKnotVector::kMaxDegree) return "degree out of range";
  if (iPeriodic != 0 && iPeriodic != 1) return "periodicity is neither 0 nor 1";
  if (iNbKnots < 2) return "fewer than two knots";
  if (!iKnots || !iMultiplicities) return "missing knots or multiplicities";
  // A negative tolerance counts as 0, so the values must still strictly increase.
  const double gap = std::max(iTolerance, 0.0);
  for (int k = 0; k < iNbKnots; ++k) {
    if (!std::isfinite(iKnots[k])) return "knot value not finite";
    // A step equal to the gap is refused too: with a tolerance of 0.5, the value 1.5 may not
    // follow 1.0.
    if (k > 0 && !(iKnots[k] - iKnots[k - 1] > gap)) return "knot values do not increase";
    const int m = iMultiplicities[k];
    const bool end = k == 0 || k == iNbKnots - 1;
    // For degree 3 the two end knots need multiplicity 4 exactly, and an inner knot 1 to 3.
    if (end ? m != iDegree + 1 : (m < 1 || m > iDegree)) return "multiplicity out of range";
  }
  return {};
}

}  // namespace

QORKnotVector::QORKnotVector() : QORKnotVector(1) {}

QORKnotVector::QORKnotVector(int iDegree) {
  // Two full ends and no inner knot give degree + 1 vertices: for degree 3, 8 flat knots and 4
  // vertices.
  const int mult[2] = {iDegree + 1, iDegree + 1};
  BuildOrThrow(iDegree, 0, 2, kDefaultKnots, mult, 0.0);
}

QORKnotVector::QORKnotVector(int iDegree, int iPeriodic, int iNbKnots, const double* iKnots,
                             const int* iMultiplicities, int iIndexOffset) {
  const int offset = std::max(iIndexOffset, 0);
  // A null array stays null instead of being offset, so that RefusalOf can report it.
  BuildOrThrow(iDegree, iPeriodic, iNbKnots, iKnots ? iKnots + offset : nullptr,
               iMultiplicities ? iMultiplicities + offset : nullptr, 0.0);
}

QORKnotVector::QORKnotVector(std::unique_ptr<QORError>& oError, double iTolerance, int iDegree,
                             int iPeriodic, int iNbKnots, const double* iKnots,
                             const int* iMultiplicities, int iIndexOffset) {
  oError.reset();
  const int offset = std::max(iIndexOffset, 0);
  const std::string refusal =
      Build(iDegree, iPeriodic, iNbKnots, iKnots ? iKnots + offset : nullptr,
            iMultiplicities ? iMultiplicities + offset : nullptr, iTolerance);
  if (refusal.empty()) return;
  // A refused Build has assigned nothing, so the arrays are still empty here; the default vector
  // takes their place because the queries need at least one arc.
  oError = std::make_unique<QORMathInputError>(0, "QORKnotVector: " + refusal);
  *this = QORKnotVector();
}

QORKnotVector::QORKnotVector(int iDegree, int iPeriodic, int iNbArcs, double iStart,
                             double iLength) {
  // Checked first because iNbArcs sizes the arrays and is a divisor below. The negated comparison
  // also refuses a NaN length.
  if (iNbArcs < 1 || !(iLength > 0.0) || !std::isfinite(iStart) || !std::isfinite(iLength))
    QORMathInputError(0, "QORKnotVector: bad uniform arcs")
        .Throw(QORReportPath(__FILE__), __LINE__);
  std::vector<double> knots(iNbArcs + 1);
  std::vector<int> mults(iNbArcs + 1, 1);
  for (int k = 0; k <= iNbArcs; ++k) knots[k] = iStart + iLength * k / iNbArcs;
  // Sets the end directly, so that rounding in the multiplication and division above cannot move
  // it. Four arcs from 2 over 3 give 2, 2.75, 3.5, 4.25 and 5.
  knots[iNbArcs] = iStart + iLength;
  mults.front() = mults.back() = iDegree + 1;
  BuildOrThrow(iDegree, iPeriodic, iNbArcs + 1, knots.data(), mults.data(), 0.0);
}

QORKnotVector::QORKnotVector(const QORKnotVector& iSource, double iScale, double iOffset,
                             double iTolerance) {
  std::vector<double> knots(iSource._Knots);
  std::vector<int> mults(iSource._Multiplicities);
  for (double& t : knots) t = t * iScale + iOffset;
  // A negative scale makes the values decrease, so both arrays are reversed in step: 0, 1, 3 with
  // scale -1 and offset 3 become 3, 2, 0 and then 0, 2, 3. A zero scale makes the values equal,
  // which Build refuses.
  if (iScale < 0.0) {
    std::reverse(knots.begin(), knots.end());
    std::reverse(mults.begin(), mults.end());
  }
  BuildOrThrow(iSource._Degree, iSource._Periodic, static_cast<int>(knots.size()), knots.data(),
               mults.data(), iTolerance);
}

// Copies all but the polynomial cache, whose raw pointers would refer to polynomials owned by
// iOther. The copy makes its own on request.
QORKnotVector::QORKnotVector(const QORKnotVector& iOther)
    : _Degree(iOther._Degree),
      _Periodic(iOther._Periodic),
      _NbVertices(iOther._NbVertices),
      _Knots(iOther._Knots),
      _Multiplicities(iOther._Multiplicities),
      _Flat(iOther._Flat),
      _SpanOfArc(iOther._SpanOfArc) {}

QORKnotVector& QORKnotVector::operator=(const QORKnotVector& iOther) {
  // The copy is completed in a temporary and then moved in, so a failed allocation leaves this
  // vector unchanged. The move also replaces the cached polynomials, which ends the life of
  // pointers handed out earlier.
  if (this != &iOther) *this = QORKnotVector(iOther);
  return *this;
}

// Defaulted here and not in the header, where QORMathPolynomX is only declared: destroying the
// owned polynomials needs the complete type.
QORKnotVector::QORKnotVector(QORKnotVector&&) noexcept = default;
QORKnotVector& QORKnotVector::operator=(QORKnotVector&&) noexcept = default;
QORKnotVector::~QORKnotVector() = default;

std::string QORKnotVector::Build(int iDegree, int iPeriodic, int iNbKnots, const double* iKnots,
                                 const int* iMultiplicities, double iTolerance) {
  std::string refusal =
      RefusalOf(iDegree, iPeriodic, iNbKnots, iKnots, iMultiplicities, iTolerance);
  if (!refusal.empty()) return refusal;
  _Degree = iDegree;
  _Periodic = iPeriodic;
  _Knots.assign(iKnots, iKnots + iNbKnots);
  _Multiplicities.assign(iMultiplicities, iMultiplicities + iNbKnots);
  _Flat.clear();
  _SpanOfArc.clear();
  // For degree 2, knots 0, 1, 2 with multiplicities 3, 1, 3 give the flat sequence 0 0 0 1 2 2 2,
  // spans 2 and 3, and 7 - 2 - 1 = 4 vertices. The last knot starts no arc and so adds no span.
  for (int k = 0; k < iNbKnots; ++k) {
    _Flat.insert(_Flat.end(), _Multiplicities[k], _Knots[k]);
    if (k < iNbKnots - 1) _SpanOfArc.push_back(static_cast<int>(_Flat.size()) - 1);
  }
  _NbVertices = static_cast<int>(_Flat.size()) - iDegree - 1;
  // The cached polynomials belong to the former knots. Owners and raw pointers are cleared
  // together, since the pointers would otherwise dangle.
  _ShiftedBasis.clear();
  _ShiftedBasisPointers.clear();
  return {};
}

void QORKnotVector::BuildOrThrow(int iDegree, int iPeriodic, int iNbKnots, const double* iKnots,
                                 const int* iMultiplicities, double iTolerance) {
  const std::string refusal =
      Build(iDegree, iPeriodic, iNbKnots, iKnots, iMultiplicities, iTolerance);
  if (!refusal.empty())
    QORMathInputError(0, "QORKnotVector: " + refusal).Throw(QORReportPath(__FILE__), __LINE__);
}

double QORKnotVector::GetKnot(int iKnot) const {
  QOR_REQUIRE(iKnot >= 1 && iKnot <= GetNumberOfKnots());
  return _Knots[iKnot - 1];
}

int QORKnotVector::GetKnotMultiplicity(int iKnot) const {
  QOR_REQUIRE(iKnot >= 1 && iKnot <= GetNumberOfKnots());
  return _Multiplicities[iKnot - 1];
}

void QORKnotVector::CheckArc(int iArc) const {
  QOR_REQUIRE(iArc >= 1 && iArc <= GetNumberOfArcs());
}

int QORKnotVector::GetSpanOfArc(int iArc) const {
  CheckArc(iArc);
  return _SpanOfArc[iArc - 1];
}

int QORKnotVector::LocateKnot(double iValue, double iTolerance) const {
  // Returns the first knot within the tolerance, bounds included, which need not be the nearest
  // one when the tolerance is wide.
  for (int k = 0; k < GetNumberOfKnots(); ++k)
    if (std::abs(_Knots[k] - iValue) <= iTolerance) return k + 1;
  return 0;
}

int QORKnotVector::FirstVertexForOneArc(int iArc) const {
  // The span is the last non-zero vertex counted from 0; the + 1 converts to counting from 1. With
  // degree 2 and span 3 the first vertex is 2.
  return GetSpanOfArc(iArc) - _Degree + 1;
}

void QORKnotVector::ArcsDependingOnOneVertex(int iVertex, int& oFirstArc, int& oLastArc) const {
  QOR_REQUIRE(iVertex >= 1 && iVertex <= _NbVertices);
  // Vertex i (from 0) is non-zero on [flat[i], flat[i + degree + 1]].
  const double low = _Flat[iVertex - 1];
  const double high = _Flat[iVertex + _Degree];
  // The exact search works because the flat values are copies of the distinct ones. For degree 2
  // on flat knots 0 0 0 1 2 2 2, vertex 1 reaches from 0 to 1, so both its first and last arc are
  // 1.
  oFirstArc =
      static_cast<int>(std::lower_bound(_Knots.begin(), _Knots.end(), low) - _Knots.begin()) + 1;
  oLastArc =
      static_cast<int>(std::lower_bound(_Knots.begin(), _Knots.end(), high) - _Knots.begin());
}

int QORKnotVector::SearchArcFromParameter(double iT) const {
  // upper_bound puts a parameter on a knot in the arc that starts there; a NaN or a
  // parameter below the range gives arc 1, one at or above its end the last arc.
  if (std::isnan(iT)) return 1;
  const auto after = std::upper_bound(_Knots.begin(), _Knots.end(), iT);
  const int arc = static_cast<int>(after - _Knots.begin());
  return std::clamp(arc, 1, GetNumberOfArcs());
}

double QORKnotVector::ConvertGlobalToLocalParameter(double iT, int& oArc) const {
  oArc = SearchArcFromParameter(iT);
  // Outside the knot range the result leaves the arc: with knots 0, 1, 2, the parameter 3 gives
  // arc 2 and local value 2, and -1 gives arc 1 and -1.
  return iT - _Knots[oArc - 1];
}

void QORKnotVector::GetShiftedPolynomialBasisForOneArc(int iArc, QORMathPolynomX** oBasis) const {
  CheckArc(iArc);
  QOR_REQUIRE(oBasis != nullptr);
  // The Taylor coefficients at the start of the arc: c_k = N^(k)(t_a) / k!, every
  // derivative taken on the arc's own polynomial piece.
  const int p = _Degree;
  double ders[(kMaxDegree + 1) * (kMaxDegree + 1)];
  QOREvalBSplineBasisOnSpan(_Flat.data(), p, GetSpanOfArc(iArc), _Knots[iArc - 1], p, ders);
  double coefficients[kMaxDegree + 1];
  for (int r = 0; r <= p; ++r) {
    // Row k of ders holds the k-th derivatives and column r one basis function. For degree 2 on a
    // single arc [0, 1], the first function has derivatives 1, -2, 2 at 0 and so coefficients 1,
    // -2, 1.
    for (int k = 0; k <= p; ++k) coefficients[k] = ders[k * (p + 1) + r] * InverseFactorial(k);
    oBasis[r] = new QORMathPolynomX(p, coefficients, 0.0);
  }
}

void QORKnotVector::GetPolynomialBasisForOneArc(int iArc, QORMathPolynomX** oBasis) const {
  GetShiftedPolynomialBasisForOneArc(iArc, oBasis);
  // The coefficients stay the same; the shift to the start of the arc makes the polynomials take
  // the global parameter.
  for (int r = 0; r <= _Degree; ++r) oBasis[r]->SetShift(_Knots[iArc - 1]);
}

QORMathPolynomX** QORKnotVector::GetShiftedPolynomialBasisForAllArcs() const {
  // An empty pointer array means not yet made; a built vector has at least one arc, so a filled
  // array is never empty.
  if (_ShiftedBasisPointers.empty()) {
    const int width = _Degree + 1;
    _ShiftedBasisPointers.resize(static_cast<size_t>(GetNumberOfArcs()) * width);
    for (int a = 1; a <= GetNumberOfArcs(); ++a)
      GetShiftedPolynomialBasisForOneArc(a, &_ShiftedBasisPointers[(a - 1) * width]);
    // The owners are filled from the raw pointers, which stay as the array handed to the caller.
    // Arc a starts at (a - 1) * width: for degree 2, arc 3 starts at 6.
    for (QORMathPolynomX* polynomial : _ShiftedBasisPointers)
      _ShiftedBasis.emplace_back(polynomial);
  }
  return _ShiftedBasisPointers.data();
}

bool operator==(const QORKnotVector& a, const QORKnotVector& b) noexcept {
  // The flat knots, spans and vertex count follow from these four members and need no comparison.
  // Values are compared exactly, without a tolerance.
  return a._Degree == b._Degree && a._Periodic == b._Periodic && a._Knots == b._Knots &&
         a._Multiplicities == b._Multiplicities;
}
