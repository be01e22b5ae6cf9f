#include "nurbs/QORDmxHomogenization.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "nurbs/QORBSplineNet.h"
#include "nurbs/QORMathNurbsBipar.h"
#include "nurbs/QORMathNurbsMultiForm.h"

namespace {

struct Knot {
  double value;
  int mult;
};

std::vector<Knot> KnotsOf(const QORKnotVector& iKnots) {
  std::vector<Knot> knots;
  for (int k = 1; k <= iKnots.GetNumberOfKnots(); ++k)
    knots.push_back({iKnots.GetKnot(k), iKnots.GetKnotMultiplicity(k)});
  return knots;
}

// The common knot vector of two nets of degree iDegree: the values of both, those
// within iTolerance of a value of ioA taking ioA's value, each with the larger of its
// multiplicities (the ends degree + 1).
QORKnotVector Union(const QORKnotVector& iA, const QORKnotVector& iB, int iDegree,
                    double iTolerance) {
  std::vector<Knot> all = KnotsOf(iA);
  for (const Knot& b : KnotsOf(iB)) {
    auto same = std::find_if(all.begin(), all.end(), [&](const Knot& a) {
      return std::abs(a.value - b.value) <= iTolerance;
    });
    if (same == all.end())
      all.push_back(b);
    else
      same->mult = std::max(same->mult, b.mult);
  }
  std::sort(all.begin(), all.end(), [](const Knot& x, const Knot& y) { return x.value < y.value; });
  std::vector<double> values;
  std::vector<int> mults;
  for (const Knot& k : all) {
    values.push_back(k.value);
    mults.push_back(std::min(k.mult, iDegree));
  }
  mults.front() = mults.back() = iDegree + 1;
  return QORKnotVector(iDegree, iA.IsPeriodic(), static_cast<int>(values.size()), values.data(),
                       mults.data());
}

// Brings the two nets, which must cover one range up to rounding, onto one degree and
// one knot vector. Raising the degree first keeps the continuities, so that the union
// of the raised knots is the smallest common space.
int Homogenize(QORBSplineNet& ioA, QORBSplineNet& ioB) {
  const double tolerance =
      std::max(QORKnotMergeTolerance(ioA.knots), QORKnotMergeTolerance(ioB.knots));
  const auto first = [](const QORKnotVector& k) { return k.GetKnot(1); };
  const auto last = [](const QORKnotVector& k) { return k.GetKnot(k.GetNumberOfKnots()); };
  if (std::abs(first(ioA.knots) - first(ioB.knots)) > tolerance ||
      std::abs(last(ioA.knots) - last(ioB.knots)) > tolerance)
    return 1;
  const int degree = std::max(ioA.knots.GetDegree(), ioB.knots.GetDegree());
  ioA.ElevateDegree(degree);
  ioB.ElevateDegree(degree);
  const QORKnotVector common = Union(ioA.knots, ioB.knots, degree, tolerance);
  ioA.ChangeKnotVector(common, tolerance);
  ioB.ChangeKnotVector(common, tolerance);
  return 0;
}

}  // namespace

int QORDmxHomogenization(QORMathNurbsBipar* ioA, QORMathNurbsBipar* ioB, int iDirection) {
  if (!ioA || !ioB || (iDirection != 1 && iDirection != 2)) return 1;
  QORBSplineNet a = ioA->ToNet(iDirection);
  QORBSplineNet b = ioB->ToNet(iDirection);
  if (Homogenize(a, b) != 0) return 1;
  ioA->FromNet(iDirection, std::move(a));
  ioB->FromNet(iDirection, std::move(b));
  return 0;
}

int QORDmxHomogenization(QORMathNurbsMultiForm* ioA, QORMathNurbsMultiForm* ioB) {
  if (!ioA || !ioB) return 1;
  QORBSplineNet a = ioA->ToNet();
  QORBSplineNet b = ioB->ToNet();
  if (Homogenize(a, b) != 0) return 1;
  ioA->FromNet(std::move(a));
  ioB->FromNet(std::move(b));
  return 0;
}
