#pragma once
// Plate problems for the tests: a bilinear surface to deform over a box of parameters,
// targets of a known function at pinpoints, and the measures of a result taken on the
// surfaces themselves (dense evaluation), never from the solver's own report.

#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "QORMathPlateFE.h"
#include "engines/QORMathPlatePPCArray.h"
#include "nurbs/QORDmxNurbsBipar.h"
#include "system/QORBaseUnknown.h"

namespace qorplate {

/// A deformation field and its derivatives: F(u, v, du, dv) is ∂^(du+dv) D / ∂u^du ∂v^dv.
using Field = std::function<QORMathVector(double u, double v, int du, int dv)>;

struct Box {
  double u0 = 0.0, u1 = 1.0, v0 = 0.0, v1 = 1.0;
};

/// A bilinear surface over iBox with iArcsU × iArcsV arcs, lifted by a gentle saddle so that
/// it is not flat; its poles lie at (u, v, 0.1·u·v) of the uniform parameters.
std::unique_ptr<QORDmxNurbsBipar> Bilinear(const Box& iBox, int iArcsU = 1, int iArcsV = 1);

/// The same form made rational (every weight 1).
std::unique_ptr<QORDmxNurbsBipar> Rational(const Box& iBox);

/// One pinpoint to be: parameters, orders, tolerance.
struct Site {
  double u = 0.0, v = 0.0;
  int du = 0, dv = 0;
  double tolerance = 1e-3;
};

/// iN × iN sites at the centres of a grid of iBox, of orders (du, dv).
std::vector<Site> GridSites(const Box& iBox, int iN, double iTolerance, int du = 0, int dv = 0);

/// A new counted array (the caller holds it) of the sites with the targets of iField.
QORHolder<QORIMathPlatePPCArray> Pinpoints(const std::vector<Site>& iSites, const Field& iField);
std::vector<double> Tolerances(const std::vector<Site>& iSites);

/// The value (du, dv) of iSurface at (u, v), by the kernel's evaluation.
QORMathVector Derivative(const QORMathNurbsBipar& iSurface, double u, double v, int du, int dv);

/// Largest |(result − surface)^(du,dv) − target| / tolerance over the sites.
double WorstRatio(const QORMathNurbsBipar& iResult, const QORMathNurbsBipar& iSurface,
                  const std::vector<Site>& iSites, const Field& iField);

/// Largest |result − surface − delta| over a dense grid of iBox.
double SumGap(const QORMathNurbsBipar& iResult, const QORMathNurbsBipar& iSurface,
              const QORMathNurbsBipar& iDelta, const Box& iBox);

/// Largest |result − surface − iField| over a dense grid of iBox.
double FieldGap(const QORMathNurbsBipar& iResult, const QORMathNurbsBipar& iSurface,
                const Field& iField, const Box& iBox);

int SpansU(const QORMathNurbsBipar& iSurface);
int SpansV(const QORMathNurbsBipar& iSurface);

/// Owned result surfaces of a solver (null when it has none).
std::unique_ptr<QORMathNurbsBipar> Result(QORMathPlateFE& ioSolver);
std::unique_ptr<QORMathNurbsBipar> Delta(QORMathPlateFE& ioSolver);

/// Fields used by several tests.
Field AffineField();
Field SmoothField();

}  // namespace qorplate
