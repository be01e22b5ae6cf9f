/*
 * Builds, for one knot vector, tables of B-spline pieces, their derivatives and their integrals,
 * then evaluates the basis and integrates products of it. The constructor fills the tables in
 * order: the coupled ranges, the pieces of each derivative order, then the Gram tables, which use
 * both. ProductIntegrated and LocalProductIntegrated walk the arcs that two supports share and sum
 * one integral per arc. Both write into the member _product, so two such calls on one object must
 * not run at the same time, while the EvalBasis methods only read.
 */
#include "PlateFE/src/numerics/QORSingleVarBB.h"

#include <algorithm>
#include <cmath>

#include "PlateFE/src/numerics/QORFEAssert.h"
#include "math/QORMathFunctionX.h"
#include "math/QORTolerance.h"

namespace {

// Exponents of the weight x^q that LocalProductIntegrated accepts.
constexpr int kMaxWeightExponent = 10;
// An arc whose ends lie on both sides of 0 (within this margin) holds the singularity of
// x^q for q < 0.
constexpr double kStraddleMargin = 1e-10;
// Above this degree the regular part of the product is not integrated (the result is 0).
constexpr int kMaxRegularDegree = 20;
// Gauss-Legendre rules: points per sub-interval and sub-intervals.
constexpr int kRegularPoints = 8;
// An n-point Gauss-Legendre rule is exact up to degree 2n−1, so 8 points on one interval are exact
// up to degree 15. Two undifferentiated pieces of degree 5 give degree 10, which leaves room for a
// weight up to x^5.
constexpr int kRegularIntervals = 1;
// A quotient by a power of x is not a polynomial in general, so more points and a split interval
// are used and the result is an approximation.
constexpr int kQuotientPoints = 20;
constexpr int kQuotientIntervals = 2;

// Called from the initializer list, so that a null pointer is caught before _KnotVector is copied
// from it.
const QORKnotVector& CheckedKnots(const QORKnotVector* ikv) {
  QOR_REQUIRE_AS(nullptr != ikv, "NULL!=ikv");
  return *ikv;
}

}  // namespace

QORSingleVarBB::QORSingleVarBB(const QORKnotVector* ikv, int iDerivativeOrder)
    : _KnotVector(CheckedKnots(ikv), 1.0, 0.0, QORGetDefaultTolerance()->GetParametricEpsilon()),
      _DerivativeOrder(iDerivativeOrder) {
  _Degree = static_cast<short>(_KnotVector.GetDegree());
  _NbVertices = _KnotVector.GetNumberOfVertices();
  _NbKnots = _KnotVector.GetNumberOfKnots();
  _NbArcs = static_cast<short>(_NbKnots - 1);
  // The sizes follow from the degree and the knots: degree 5 with 3 knots gives 2 arcs, order 6,
  // 36 products per arc and a block of 72 values per derivative order.
  _Order = _Degree + 1;
  _SquareOrder = _Order * _Order;
  _ArcBlockSize = _NbArcs * _SquareOrder;
  BuildCoupledRanges();
  BuildPieces();
  ComputeProductIntegrated();
}

QORSingleVarBB::~QORSingleVarBB() = default;

// The lowest vertex coupled with v is the first one of v's first arc, and the highest is the last
// one of v's last arc, hence the added degree. With degree 2, simple interior knots and 3 arcs,
// vertex 3 lives on arcs 1 to 3 and gets the range 1 to 3 + 2 = 5.
void QORSingleVarBB::BuildCoupledRanges() {
  _IMin.resize(_NbVertices);
  _IMax.resize(_NbVertices);
  for (int v = 1; v <= _NbVertices; ++v) {
    int firstArc = 0, lastArc = 0;
    _KnotVector.ArcsDependingOnOneVertex(v, firstArc, lastArc);
    _IMin[v - 1] = _KnotVector.FirstVertexForOneArc(firstArc);
    _IMax[v - 1] = _Degree + _KnotVector.FirstVertexForOneArc(lastArc);
  }
}

void QORSingleVarBB::BuildPieces() {
  const int perOrder = _NbArcs * _Order;
  _Pieces.resize(static_cast<size_t>(_DerivativeOrder + 1) * perOrder);
  QORMathPolynomX** order0 = _KnotVector.GetShiftedPolynomialBasisForAllArcs();
  QOR_REQUIRE_AS(nullptr != order0, "NULL!=_BSplineBasis");
  std::copy(order0, order0 + perOrder, _Pieces.begin());
  _OwnedPieces.reserve(static_cast<size_t>(_DerivativeOrder) * perOrder);
  // Order d is derived from the stored pieces of order d − 1, so the orders must be built upwards.
  // Only these derivatives go into _OwnedPieces, since the order 0 pieces are borrowed from
  // _KnotVector and must not be deleted here.
  for (int d = 1; d <= _DerivativeOrder; ++d)
    for (int k = 0; k < perOrder; ++k) {
      _OwnedPieces.emplace_back(_Pieces[(d - 1) * perOrder + k]->FirstDeriv());
      _Pieces[d * perOrder + k] = _OwnedPieces.back().get();
    }
}

void QORSingleVarBB::ComputeProductIntegrated() {
  _GramRowStart.resize(_NbVertices);
  _GramBlock = 0;
  // Rows have different lengths, so their starts are running sums. With degree 1 and 2 arcs the
  // ranges are 1..2, 1..3 and 2..3, the starts 0, 2 and 5, and the block holds 7 values.
  for (int i = 0; i < _NbVertices; ++i) {
    _GramRowStart[i] = _GramBlock;
    _GramBlock += _IMax[i] - _IMin[i] + 1;
  }
  _ProductIntegrated.assign(static_cast<size_t>(_DerivativeOrder + 1) * _GramBlock, 0.0);
  _LocalProductIntegrated.assign(static_cast<size_t>(_DerivativeOrder + 1) * _ArcBlockSize, 0.0);
  for (int d = 0; d <= _DerivativeOrder; ++d) {
    double* block = _ProductIntegrated.data() + static_cast<size_t>(d) * _GramBlock;
    for (int i = 0; i < _NbVertices; ++i)
      for (int j = _IMin[i] - 1; j <= i; ++j) {
        // The matrix is symmetric, so only j ≤ i is integrated and the value is written to both
        // rows. The call also fills _LocalProductIntegrated for the pair, which is why that table
        // is sized before this loop.
        const double g = ProductIntegrated(i + 1, j + 1, d);
        block[_GramRowStart[i] + j - _IMin[i] + 1] = g;
        block[_GramRowStart[j] + i - _IMin[j] + 1] = g;
      }
  }
}

void QORSingleVarBB::GetIMinMax(int iVertex, int& oMin, int& oMax) const {
  oMin = _IMin[iVertex - 1];
  oMax = _IMax[iVertex - 1];
}

int QORSingleVarBB::EvalBasis(int iMaxDeriv, double iX, int& oFirstVertex, double** oTab) const {
  const int derivativeOrder = iMaxDeriv;
  QOR_REQUIRE_AS(derivativeOrder <= _DerivativeOrder, "derivativeOrder<=_DerivativeOrder");
  QOR_REQUIRE_AS(nullptr != oTab, "NULL!=Tab");
  int arc = 0;
  const double local = _KnotVector.ConvertGlobalToLocalParameter(iX, arc);
  oFirstVertex = _KnotVector.FirstVertexForOneArc(arc);
  // The caller provides iMaxDeriv + 1 rows of at least degree + 1 values.
  for (int d = 0; d <= iMaxDeriv; ++d)
    for (int r = 0; r < _Order; ++r) oTab[d][r] = Piece(d, arc, r).Eval(local);
  return 1;
}

int QORSingleVarBB::EvalBasisDeriv(int iDerivOrder, double iX, int& oFirstVertex,
                                   double* oValues) const {
  const int derivativeOrder = iDerivOrder;
  QOR_REQUIRE_AS(derivativeOrder <= _DerivativeOrder, "derivativeOrder<=_DerivativeOrder");
  QOR_REQUIRE_AS(nullptr != oValues, "NULL!=BSplineBasis");
  int arc = 0;
  const double local = _KnotVector.ConvertGlobalToLocalParameter(iX, arc);
  oFirstVertex = _KnotVector.FirstVertexForOneArc(arc);
  for (int r = 0; r < _Order; ++r) oValues[r] = Piece(iDerivOrder, arc, r).Eval(local);
  return 1;
}

bool QORSingleVarBB::SharedArcs(int iI, int iJ, int& oFirst, int& oLast) const {
  int firstI = 0, lastI = 0, firstJ = 0, lastJ = 0;
  _KnotVector.ArcsDependingOnOneVertex(iI, firstI, lastI);
  _KnotVector.ArcsDependingOnOneVertex(iJ, firstJ, lastJ);
  // Relies on iI ≤ iJ, which both callers ensure by swapping. On this return the two outputs are
  // left untouched.
  if (firstJ > lastI) return false;
  oFirst = std::max(firstI, firstJ);
  oLast = std::min(lastI, lastJ);
  return oFirst <= oLast;
}

double QORSingleVarBB::ProductIntegrated(int iI, int iJ, int iOrder) {
  if (iJ < iI) std::swap(iI, iJ);
  int first = 0, last = 0;
  if (!SharedArcs(iI, iJ, first, last)) return 0.0;
  const double* knots = _KnotVector.GetKnots();
  double sum = 0.0;
  for (int a = first; a <= last; ++a) {
    const int firstVertex = _KnotVector.FirstVertexForOneArc(a);
    const int r = iI - firstVertex, s = iJ - firstVertex;
    _product.SetToProduct(Piece(iOrder, a, r), Piece(iOrder, a, s));
    // Pieces are polynomials of x − t[a−1], so the bounds are 0 and the arc length, and no scale
    // factor is needed.
    const double g = _product.Integrate(0.0, knots[a] - knots[a - 1], 0.0);
    double* local =
        _LocalProductIntegrated.data() + iOrder * _ArcBlockSize + (a - 1) * _SquareOrder;
    local[s * _Order + r] = g;
    local[r * _Order + s] = g;
    sum += g;
  }
  return sum;
}

double QORSingleVarBB::LocalProductIntegrated(int iI, int iJ, int iK1, int iK2, int iQ) {
  if (iK1 > _DerivativeOrder || iK2 > _DerivativeOrder || iQ > kMaxWeightExponent) return 0.0;
  if (iJ < iI) {
    std::swap(iI, iJ);
    // The derivative orders belong to their vertices and must be swapped with them, or each order
    // would apply to the wrong function.
    std::swap(iK1, iK2);
  }
  int first = 0, last = 0;
  if (!SharedArcs(iI, iJ, first, last)) return 0.0;
  double sum = 0.0;
  for (int a = first; a <= last; ++a) {
    const int firstVertex = _KnotVector.FirstVertexForOneArc(a);
    _product.SetToProduct(Piece(iK1, a, iI - firstVertex), Piece(iK2, a, iJ - firstVertex));
    const double value = IntegrateOnArc(a, iQ);
    if (std::isnan(value)) return 0.0;  // the regular part is too long to integrate
    sum += value;
  }
  return sum;
}

// ∫ over arc iArc of _product · x^q, x the global parameter, _product a polynomial of the
// local parameter. NaN asks the caller to give up the whole integral.
double QORSingleVarBB::IntegrateOnArc(int iArc, int iQ) {
  const double start = _KnotVector.GetKnots()[iArc - 1];
  const double end = _KnotVector.GetKnots()[iArc];
  const double length = end - start;
  if (iQ == 0) {
    const QORMathFunctionX& piece = _product;
    return piece.GaussLegendre(0.0, length, kRegularPoints, kRegularIntervals);
  }
  // x^|q| read in the local parameter s: (s + start)^|q|.
  const int power = std::abs(iQ);
  std::vector<double> monomial(power + 1, 0.0);
  monomial[power] = 1.0;
  const QORMathPolynomX weight(power, monomial.data(), -start);
  if (iQ > 0) {
    const QORMathProdX integrand(_product, weight);
    return integrand.GaussLegendre(0.0, length, kRegularPoints, kRegularIntervals);
  }
  // An arc that only touches 0 also takes the path below: for [0, 1] the product is about −1e-10,
  // negative, while [1, 2] gives about 2 and is integrated as a quotient.
  if ((start - kStraddleMargin) * (end + kStraddleMargin) >= 0.0) {
    const QORMathFractionX integrand(_product, weight, QORGetDefaultTolerance()->GetEpsilon());
    return integrand.GaussLegendre(0.0, length, kQuotientPoints, kQuotientIntervals);
  }
  // The arc at 0: write the product in powers of x and drop the |q| lowest, which carry
  // the singular part.
  _product.SetShift(start);
  _product.CancelShift();
  // Read after the shift is cancelled, when coefficient k multiplies x^k. With degree 4 and q =
  // −2, c2 + c3·x + c4·x² is kept and integrated between the global ends of the arc; with degree 1
  // nothing remains and the result is 0.
  const int degree = _product.GetDegree();
  if (degree > kMaxRegularDegree) return std::nan("");
  if (degree + iQ < 0) return 0.0;
  const QORMathPolynomX regular(degree + iQ, _product.GetCoefficients() + power, 0.0);
  return regular.Integrate(start, end, 0.0);
}
