/*
 * Sets up plate deformation problems and measures their results. A list of sites feeds both
 * Pinpoints and Tolerances, so constraint k and tolerance k describe the same site as long as both
 * get the same list in the same order. Result and Delta take the solver's surfaces over, and
 * WorstRatio, SumGap and FieldGap then compare surfaces through Derivative, which picks one
 * partial derivative out of the kernel's evaluation. A Field has to supply exact derivatives as
 * well as values, because sites may constrain derivatives.
 */
#include "support/QORPlateProblem.h"

#include <algorithm>

#include "nurbs/QORKnotVector.h"

namespace qorplate {

namespace {
constexpr int kDense = 41;  // samples per direction of the dense comparisons

// Index of derivative (du, dv) in the kernel's evaluation order S, Su, Sv, Suu, Suv, Svv, ...
int EvalIndex(int du, int dv) {
  // The t(t+1)/2 entries of lower total order come first, then dv counts within the order. For (1,
  // 1), t = 2 gives 3 + 1 = 4, the place of Suv.
  const int t = du + dv;
  return t * (t + 1) / 2 + dv;
}

// Calls iGap on a 41 × 41 grid that includes the borders of the box, since the divisor is kDense -
// 1. The maximum starts at 0, so iGap should return a magnitude, not a signed difference.
template <class F>
double OverDenseGrid(const Box& iBox, F&& iGap) {
  double worst = 0.0;
  for (int i = 0; i < kDense; ++i) {
    for (int j = 0; j < kDense; ++j) {
      const double u = iBox.u0 + (iBox.u1 - iBox.u0) * i / (kDense - 1);
      const double v = iBox.v0 + (iBox.v1 - iBox.v0) * j / (kDense - 1);
      worst = std::max(worst, iGap(u, v));
    }
  }
  return worst;
}
}  // namespace

// In degree 1 the surface passes through its poles, and u·v is itself bilinear, so the number of
// arcs changes the knots but not the shape. Both arc counts must be at least 1 because they are
// divisors.
std::unique_ptr<QORDmxNurbsBipar> Bilinear(const Box& iBox, int iArcsU, int iArcsV) {
  const QORKnotVector ku(1, 0, iArcsU, iBox.u0, iBox.u1 - iBox.u0);
  const QORKnotVector kv(1, 0, iArcsV, iBox.v0, iBox.v1 - iBox.v0);
  std::vector<QORMathPoint> poles;
  // The v index runs fastest. The pole at (i, j) lands at position i(iArcsV + 1) + j.
  for (int i = 0; i <= iArcsU; ++i) {
    for (int j = 0; j <= iArcsV; ++j) {
      const double u = iBox.u0 + (iBox.u1 - iBox.u0) * i / iArcsU;
      const double v = iBox.v0 + (iBox.v1 - iBox.v0) * j / iArcsV;
      poles.emplace_back(u, v, 0.1 * u * v);
    }
  }
  return std::make_unique<QORDmxNurbsBipar>(ku, kv, poles.data(), nullptr);
}

std::unique_ptr<QORDmxNurbsBipar> Rational(const Box& iBox) {
  auto s = Bilinear(iBox);
  // Four weights match the 2 × 2 poles of the default single arc in each direction; asking
  // Bilinear for more arcs here would need a longer list.
  const std::vector<double> weights(4, 1.0);
  s->Set(*s->GetKnotVectorU(), *s->GetKnotVectorV(), s->GetControlPoints(), weights.data());
  return s;
}

std::vector<Site> GridSites(const Box& iBox, int iN, double iTolerance, int du, int dv) {
  std::vector<Site> sites;
  for (int i = 0; i < iN; ++i) {
    for (int j = 0; j < iN; ++j) {
      Site s;
      // The half step keeps sites off the border of the box: with iN = 2 on [0, 1] they fall at
      // 0.25 and 0.75.
      s.u = iBox.u0 + (iBox.u1 - iBox.u0) * (i + 0.5) / iN;
      s.v = iBox.v0 + (iBox.v1 - iBox.v0) * (j + 0.5) / iN;
      s.du = du;
      s.dv = dv;
      s.tolerance = iTolerance;
      sites.push_back(s);
    }
  }
  return sites;
}

QORHolder<QORIMathPlatePPCArray> Pinpoints(const std::vector<Site>& iSites, const Field& iField) {
  auto a = QORHolder<QORIMathPlatePPCArray>::Adopt(CreatePPCArray(static_cast<int>(iSites.size())));
  for (size_t k = 0; k < iSites.size(); ++k) {
    const Site& s = iSites[k];
    // The target is the field's derivative of the site's own orders, so a site with du = 1
    // constrains a slope rather than a position.
    a->SetPinpointConstraint(
        static_cast<int>(k),
        QORMathPlatePinpointConstraint({s.u, s.v}, iField(s.u, s.v, s.du, s.dv), s.du, s.dv));
  }
  return a;
}

std::vector<double> Tolerances(const std::vector<Site>& iSites) {
  std::vector<double> t;
  for (const Site& s : iSites) t.push_back(s.tolerance);
  return t;
}

QORMathVector Derivative(const QORMathNurbsBipar& iSurface, double u, double v, int du, int dv) {
  // Thirty doubles hold the ten vectors of orders 0 to 3, so du + dv must not exceed 3; order 4
  // would already need 45.
  double values[30];
  iSurface.Eval(u, v, du + dv, values);
  const int k = EvalIndex(du, dv);
  return {values[3 * k], values[3 * k + 1], values[3 * k + 2]};
}

namespace {
double Norm(const QORMathVector& a) {
  return std::sqrt(a.GetX() * a.GetX() + a.GetY() * a.GetY() + a.GetZ() * a.GetZ());
}
QORMathVector Minus(const QORMathVector& a, const QORMathVector& b) {
  return {a.GetX() - b.GetX(), a.GetY() - b.GetY(), a.GetZ() - b.GetZ()};
}
}  // namespace

// A ratio of at most 1 means that the sites are met within their own tolerances. Differentiation
// is linear, so subtracting the two derivatives gives the derivative of the deformation itself.
// Tolerances must be positive, and an empty list gives 0.
double WorstRatio(const QORMathNurbsBipar& iResult, const QORMathNurbsBipar& iSurface,
                  const std::vector<Site>& iSites, const Field& iField) {
  double worst = 0.0;
  for (const Site& s : iSites) {
    const QORMathVector d = Minus(Derivative(iResult, s.u, s.v, s.du, s.dv),
                                  Derivative(iSurface, s.u, s.v, s.du, s.dv));
    worst = std::max(worst, Norm(Minus(d, iField(s.u, s.v, s.du, s.dv))) / s.tolerance);
  }
  return worst;
}

double SumGap(const QORMathNurbsBipar& iResult, const QORMathNurbsBipar& iSurface,
              const QORMathNurbsBipar& iDelta, const Box& iBox) {
  return OverDenseGrid(iBox, [&](double u, double v) {
    const QORMathVector r = Derivative(iResult, u, v, 0, 0);
    const QORMathVector s = Derivative(iSurface, u, v, 0, 0);
    const QORMathVector d = Derivative(iDelta, u, v, 0, 0);
    return Norm(Minus(Minus(r, s), d));
  });
}

double FieldGap(const QORMathNurbsBipar& iResult, const QORMathNurbsBipar& iSurface,
                const Field& iField, const Box& iBox) {
  return OverDenseGrid(iBox, [&](double u, double v) {
    const QORMathVector d =
        Minus(Derivative(iResult, u, v, 0, 0), Derivative(iSurface, u, v, 0, 0));
    return Norm(Minus(d, iField(u, v, 0, 0)));
  });
}

int SpansU(const QORMathNurbsBipar& iSurface) {
  return iSurface.GetKnotVectorU()->GetNumberOfArcs();
}
int SpansV(const QORMathNurbsBipar& iSurface) {
  return iSurface.GetKnotVectorV()->GetNumberOfArcs();
}

std::unique_ptr<QORMathNurbsBipar> Result(QORMathPlateFE& ioSolver) {
  // Starts null so that the returned pointer is empty when the solver sets nothing; otherwise the
  // caller becomes the owner.
  QORMathNurbsBipar* s = nullptr;
  ioSolver.GetResultSurface(s);
  return std::unique_ptr<QORMathNurbsBipar>(s);
}

std::unique_ptr<QORMathNurbsBipar> Delta(QORMathPlateFE& ioSolver) {
  QORMathNurbsBipar* s = nullptr;
  ioSolver.GetDeltaSurface(s);
  return std::unique_ptr<QORMathNurbsBipar>(s);
}

Field AffineField() {
  return [](double u, double v, int du, int dv) -> QORMathVector {
    const double a[3] = {0.3, -1.0, 2.0}, b[3] = {0.5, 0.1, -0.4}, c[3] = {-0.2, 0.7, 0.25};
    double r[3];
    for (int k = 0; k < 3; ++k) {
      // The function is a + b·u + c·v per coordinate, so orders above the first vanish. At (1, 1)
      // the value is (0.6, -0.2, 1.85).
      if (du == 0 && dv == 0)
        r[k] = a[k] + b[k] * u + c[k] * v;
      else if (du == 1 && dv == 0)
        r[k] = b[k];
      else if (du == 0 && dv == 1)
        r[k] = c[k];
      else
        r[k] = 0.0;
    }
    return {r[0], r[1], r[2]};
  };
}

Field SmoothField() {
  // x = 0.2 sin(u) cos(v/2), y = 0.1 u v, z = 0.3 exp(-(u + v)/3), with their derivatives.
  return [](double u, double v, int du, int dv) -> QORMathVector {
    // Derivatives of the sine repeat with period 4, so du % 4 selects the right one for any
    // non-negative order.
    const double su = (du % 4 == 0)   ? std::sin(u)
                      : (du % 4 == 1) ? std::cos(u)
                      : (du % 4 == 2) ? -std::sin(u)
                                      : -std::cos(u);
    const double h = 0.5;
    // Each derivative in v brings out one factor h by the chain rule, hence h to the power dv
    // before the cosine's own cycle.
    const double cv = std::pow(h, dv) * ((dv % 4 == 0)   ? std::cos(h * v)
                                         : (dv % 4 == 1) ? -std::sin(h * v)
                                         : (dv % 4 == 2) ? -std::cos(h * v)
                                                         : std::sin(h * v));
    const double x = 0.2 * su * cv;
    double y = 0.0;
    // The product u·v has just these four derivatives that are not identically zero; for other
    // orders y stays 0.
    if (du == 0 && dv == 0) y = 0.1 * u * v;
    if (du == 1 && dv == 0) y = 0.1 * v;
    if (du == 0 && dv == 1) y = 0.1 * u;
    if (du == 1 && dv == 1) y = 0.1;
    // Each derivative, in u or in v, multiplies the exponential by -1/3, so only the total order
    // matters: (1, 1) gives the factor 1/9.
    const double z = 0.3 * std::pow(-1.0 / 3.0, du + dv) * std::exp(-(u + v) / 3.0);
    return {x, y, z};
  };
}

}  // namespace qorplate
