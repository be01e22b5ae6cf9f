// The fit and the measure of one patch of the engine of two variables.
#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "engines/QORMathApproxBezier.h"
#include "engines/QORMathApproxCriterion.h"
#include "engines/QORMathApproxFunction.h"
#include "engines/QORMathApproxSteps.h"
#include "engines/QORMathApproxXYState.h"
#include "math/QORMathFunctionXY.h"
#include "math/QORMathGaussRule.h"

namespace {

using qorapprox::kDimXY;
using qorapprox::kMaxDegreeXY;
constexpr int kMaxCoefs = kMaxDegreeXY + 1;
// The measuring grid takes this many samples per sampled coefficient, direction and unit
// of the measuring density: the error of a patch waves about once per coefficient in each
// direction, and the density 2 of the operators then samples each wave of a patch of
// degree 8 four times. The grid is that of degree 8 at every degree, and never coarser
// than its patch's share of the steps over the whole domain, so that a feature seen at one
// degree is not let through at another; at the degrees above, the refinement of every
// large maximum makes up for the fewer samples per wave.
constexpr int kSamplesPerDensity = 2;
constexpr int kSampledCoefficients = 9;
constexpr int kWholeStepsPerDensity = 128;
constexpr int kRefineRounds = 3;
constexpr int kGoldenSteps = 12;
// Samples of an iso line when the direction of a cut is chosen, per coefficient of the
// highest degree, besides the worst point of the patch.
constexpr int kIsoSamplesPerCoefficient = 3;

// The point of a Bézier net at the local (s, t), derivative orders (iu, iv) in s and t.
void EvalNet(const double* iNet, int p, int q, int iDim, double s, double t, int iu, int iv,
             double* oValue) {
  std::array<double, 4 * kMaxCoefs> bu{};
  std::array<double, 4 * kMaxCoefs> bv{};
  qorapprox::Bernstein(p, s, iu, bu.data());
  qorapprox::Bernstein(q, t, iv, bv.data());
  const double* ru = bu.data() + iu * (p + 1);
  const double* rv = bv.data() + iv * (q + 1);
  for (int c = 0; c < iDim; ++c) oValue[c] = 0.0;
  for (int i = 0; i <= p; ++i) {
    std::array<double, kDimXY> row{};
    for (int j = 0; j <= q; ++j)
      for (int c = 0; c < iDim; ++c) row[c] += rv[j] * iNet[(i * (q + 1) + j) * iDim + c];
    for (int c = 0; c < iDim; ++c) oValue[c] += ru[i] * row[c];
  }
}

// One coordinate of a patch over the local square [−1, 1]², as the criteria see it.
class PatchCoordinate final : public QORMathFunctionXY {
 public:
  PatchCoordinate(std::vector<double> iNet, int p, int q, int iDim, int iCoordinate)
      : _Net(std::move(iNet)), _P(p), _Q(q), _Dim(iDim), _C(iCoordinate) {}
  double Eval(const double& x, const double& y) const override { return D(x, y, 0, 0); }
  double EvalFirstDerivX(const double& x, const double& y) const override { return D(x, y, 1, 0); }
  double EvalFirstDerivY(const double& x, const double& y) const override { return D(x, y, 0, 1); }
  double EvalSecondDerivX2(const double& x, const double& y) const override {
    return D(x, y, 2, 0);
  }
  double EvalSecondDerivXY(const double& x, const double& y) const override {
    return D(x, y, 1, 1);
  }
  double EvalSecondDerivY2(const double& x, const double& y) const override {
    return D(x, y, 0, 2);
  }
  double EvalThirdDerivX3(const double& x, const double& y) const override { return D(x, y, 3, 0); }
  double EvalThirdDerivX2Y(const double& x, const double& y) const override {
    return D(x, y, 2, 1);
  }
  double EvalThirdDerivXY2(const double& x, const double& y) const override {
    return D(x, y, 1, 2);
  }
  double EvalThirdDerivY3(const double& x, const double& y) const override { return D(x, y, 0, 3); }
  QORMathFunctionXY* Duplicate() const override { return new PatchCoordinate(*this); }

 private:
  // The local parameter s = (x + 1) / 2: each order in x brings a factor 1/2.
  double D(double x, double y, int iu, int iv) const {
    std::array<double, kDimXY> v{};
    EvalNet(_Net.data(), _P, _Q, _Dim, 0.5 * (x + 1.0), 0.5 * (y + 1.0), iu, iv, v.data());
    return std::ldexp(v[_C], -(iu + iv));
  }
  std::vector<double> _Net;
  int _P, _Q, _Dim, _C;
};

// The arc of an iso line: Hermite ends and least squares at the Gauss points.
void FitLine(int iDegree, int iOrder, int iDim, double iLength, const double* iStart,
             const double* iEnd, const qormath::GaussRule& iRule, const double* iValues,
             double* oCoefs) {
  qorapprox::HermiteEnds(iDegree, iOrder, iDim, iLength, iStart, iEnd, oCoefs);
  std::vector<double> local(iRule.nodes.size());
  for (std::size_t g = 0; g < local.size(); ++g) local[g] = 0.5 * (iRule.nodes[g] + 1.0);
  qorapprox::FitFreeCoefficients(iDegree, iOrder, iDim, local, iRule.weights, iValues, oCoefs);
}

std::vector<double> GaussParams(const qormath::GaussRule& iRule, double a, double b) {
  std::vector<double> t(iRule.nodes.size());
  for (std::size_t g = 0; g < t.size(); ++g) t[g] = a + 0.5 * (iRule.nodes[g] + 1.0) * (b - a);
  return t;
}

// n equally spaced parameters from a to b.
std::vector<double> UniformParams(double a, double b, int n) {
  std::vector<double> t(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) t[i] = a + (b - a) * i / (n - 1);
  return t;
}

// The Euclidean distance between two points of iDim coordinates.
double Distance(const double* iA, const double* iB, int iDim) {
  double d = 0.0;
  for (int c = 0; c < iDim; ++c) d += (iA[c] - iB[c]) * (iA[c] - iB[c]);
  return std::sqrt(d);
}

}  // namespace

bool QORMathApproxXY::State::Eval(int iDirection, double iIso, std::span<const double> iParams,
                                  int iOrderU, int iOrderV, double* oValues) {
  const double u[2] = {dir[0].low, dir[0].high};
  const double v[2] = {dir[1].low, dir[1].high};
  const Direction& along = dir[iDirection == 1 ? 1 : 0];
  const Direction& across = dir[iDirection == 1 ? 0 : 1];
  std::array<double, 64> buffer{};
  std::vector<double> heap;
  double* params = buffer.data();
  if (iParams.size() > buffer.size()) {
    heap.resize(iParams.size());
    params = heap.data();
  }
  for (std::size_t k = 0; k < iParams.size(); ++k)
    params[k] = std::clamp(iParams[k], along.low, along.high);
  const double iso = std::clamp(iIso, across.low, across.high);
  return function->EvalWithCopy(copy, u, v, iDirection, iso, static_cast<int>(iParams.size()),
                                params, iOrderU, iOrderV, oValues) == 0;
}

// The side of a patch where the parameter of direction iAcross is iAt, running from iFrom
// to iTo in the other direction: each derivative across it that the continuity asks
// (orders 0 .. continuity across) fitted along it as an arc, whose ends match the corner
// derivatives along the side, by least squares at the Gauss points iParams. oLines holds
// the Bézier coefficients of order k across at k·(degree along + 1).
bool QORMathApproxXY::State::FitSide(int iAcross, double iAt, double iFrom, double iTo,
                                     const qormath::GaussRule& iRule,
                                     std::span<const double> iParams, Values& oLines) {
  const Direction& across = dir[iAcross];
  const Direction& along = dir[1 - iAcross];
  const int evalDirection = iAcross == 0 ? 1 : 2;  // u = iAt, or v = iAt
  const int n = along.degree + 1;
  oLines.assign(static_cast<std::size_t>(across.fitted + 1) * n * dim, 0.0);
  const auto orders = [iAcross](int kAcross, int kAlong) {
    return iAcross == 0 ? std::pair{kAcross, kAlong} : std::pair{kAlong, kAcross};
  };
  const double ends[2] = {iFrom, iTo};
  Values values(iParams.size() * static_cast<std::size_t>(dim));
  for (int k = 0; k <= across.fitted; ++k) {
    std::array<double, 3 * kDimXY> start{}, end{};
    for (int l = 0; l <= along.fitted; ++l) {
      std::array<double, 2 * kDimXY> corners{};
      const auto [ou, ov] = orders(k, l);
      if (!Eval(evalDirection, iAt, ends, ou, ov, corners.data())) return false;
      std::copy(corners.begin(), corners.begin() + dim, start.begin() + l * dim);
      std::copy(corners.begin() + dim, corners.begin() + 2 * dim, end.begin() + l * dim);
    }
    const auto [ou, ov] = orders(k, 0);
    if (!Eval(evalDirection, iAt, iParams, ou, ov, values.data())) return false;
    FitLine(along.degree, along.fitted, dim, iTo - iFrom, start.data(), end.data(), iRule,
            values.data(), oLines.data() + k * n * dim);
  }
  return true;
}

// One patch being fitted: its degrees, fitted continuities, corners, Gauss rules and net.
struct QORMathApproxXY::State::PatchFit {
  int p = 0, q = 0;    // degrees in u and v
  int cu = 0, cv = 0;  // continuities matched across the sides
  double u0 = 0.0, u1 = 0.0, v0 = 0.0, v1 = 0.0;
  const qormath::GaussRule* gu = nullptr;
  const qormath::GaussRule* gv = nullptr;
  Values paramsU, paramsV;  // the Gauss points over the patch
  double* net = nullptr;
  int dim = 0;
  int At(int i, int j) const { return (i * (q + 1) + j) * dim; }
};

bool QORMathApproxXY::State::FitPatch(int a, int b, Patch& oPatch) {
  PatchFit f;
  f.p = dir[0].degree, f.q = dir[1].degree;
  f.cu = dir[0].fitted, f.cv = dir[1].fitted;
  f.u0 = dir[0].breaks[a], f.u1 = dir[0].breaks[a + 1];
  f.v0 = dir[1].breaks[b], f.v1 = dir[1].breaks[b + 1];
  f.gu = &qormath::GetGaussRule(f.p + 2);
  f.gv = &qormath::GetGaussRule(f.q + 2);
  f.paramsU = GaussParams(*f.gu, f.u0, f.u1);
  f.paramsV = GaussParams(*f.gv, f.v0, f.v1);
  f.dim = dim;
  oPatch.net.assign(static_cast<std::size_t>(NetSize()), 0.0);
  f.net = oPatch.net.data();
  if (!FitRowsFromSidesU(f) || !FitColumnsFromSidesV(f)) return false;
  bool singular = false;
  if (!FitInnerBlock(f, singular)) return false;
  // A singular inner block leaves the patch unfitted, which is no failure of the run.
  if (!singular) oPatch.fitted = true;
  return true;
}

// The sides u = u0 and u = u1: the derivatives across them, fitted along v, fix the rows
// 0 .. cu and p − cu .. p.
bool QORMathApproxXY::State::FitRowsFromSidesU(PatchFit& f) {
  std::array<Values, 2> side;
  for (int s = 0; s < 2; ++s)
    if (!FitSide(0, s == 0 ? f.u0 : f.u1, f.v0, f.v1, *f.gv, f.paramsV, side[s])) return false;
  for (int j = 0; j <= f.q; ++j) {
    std::array<double, 3 * kDimXY> start{}, end{};
    for (int k = 0; k <= f.cu; ++k)
      for (int c = 0; c < dim; ++c) {
        start[k * dim + c] = side[0][(k * (f.q + 1) + j) * dim + c];
        end[k * dim + c] = side[1][(k * (f.q + 1) + j) * dim + c];
      }
    std::array<double, kMaxCoefs * kDimXY> column{};
    qorapprox::HermiteEnds(f.p, f.cu, dim, f.u1 - f.u0, start.data(), end.data(), column.data());
    for (int i = 0; i <= f.p; ++i)
      if (i <= f.cu || i >= f.p - f.cu)
        for (int c = 0; c < dim; ++c) f.net[f.At(i, j) + c] = column[i * dim + c];
  }
  return true;
}

// The sides v = v0 and v = v1 fix the columns 0 .. cv and q − cv .. q of the other rows.
bool QORMathApproxXY::State::FitColumnsFromSidesV(PatchFit& f) {
  std::array<Values, 2> side;
  for (int s = 0; s < 2; ++s)
    if (!FitSide(1, s == 0 ? f.v0 : f.v1, f.u0, f.u1, *f.gu, f.paramsU, side[s])) return false;
  for (int i = f.cu + 1; i < f.p - f.cu; ++i) {
    std::array<double, 3 * kDimXY> start{}, end{};
    for (int l = 0; l <= f.cv; ++l)
      for (int c = 0; c < dim; ++c) {
        start[l * dim + c] = side[0][(l * (f.p + 1) + i) * dim + c];
        end[l * dim + c] = side[1][(l * (f.p + 1) + i) * dim + c];
      }
    std::array<double, kMaxCoefs * kDimXY> row{};
    qorapprox::HermiteEnds(f.q, f.cv, dim, f.v1 - f.v0, start.data(), end.data(), row.data());
    for (int j = 0; j <= f.q; ++j)
      if (j <= f.cv || j >= f.q - f.cv)
        for (int c = 0; c < dim; ++c) f.net[f.At(i, j) + c] = row[j * dim + c];
  }
  return true;
}

// The inner block by least squares on the Gauss grid: the normal equations of a tensor
// product separate, Nu X Nv = Buᵀ Wu R Wv Bv, with R the residuals of the fixed part.
// @return false when the function cannot be evaluated; oSingular when a system is singular.
bool QORMathApproxXY::State::FitInnerBlock(PatchFit& f, bool& oSingular) {
  const int p = f.p, q = f.q;
  const int fu = f.cu + 1, lu = p - f.cu - 1, fv = f.cv + 1, lv = q - f.cv - 1;
  const int nu = lu - fu + 1, nv = lv - fv + 1;
  if (nu <= 0 || nv <= 0) return true;
  const qormath::GaussRule &gu = *f.gu, &gv = *f.gv;
  const int ngu = static_cast<int>(f.paramsU.size()), ngv = static_cast<int>(f.paramsV.size());
  Values bu(static_cast<std::size_t>(ngu * (p + 1))), bv(static_cast<std::size_t>(ngv * (q + 1)));
  for (int g = 0; g < ngu; ++g)
    qorapprox::Bernstein(p, 0.5 * (gu.nodes[g] + 1.0), 0, &bu[g * (p + 1)]);
  for (int h = 0; h < ngv; ++h)
    qorapprox::Bernstein(q, 0.5 * (gv.nodes[h] + 1.0), 0, &bv[h * (q + 1)]);
  Values residual;
  if (!FixedPartResiduals(f, bu, bv, residual)) return false;
  Values nU(static_cast<std::size_t>(nu * nu), 0.0), nV(static_cast<std::size_t>(nv * nv), 0.0);
  for (int g = 0; g < ngu; ++g)
    for (int i = 0; i < nu; ++i)
      for (int k = 0; k < nu; ++k)
        nU[i * nu + k] += gu.weights[g] * bu[g * (p + 1) + fu + i] * bu[g * (p + 1) + fu + k];
  for (int h = 0; h < ngv; ++h)
    for (int j = 0; j < nv; ++j)
      for (int k = 0; k < nv; ++k)
        nV[j * nv + k] += gv.weights[h] * bv[h * (q + 1) + fv + j] * bv[h * (q + 1) + fv + k];
  // T = Nu⁻¹ Buᵀ Wu R: nu rows, ngv·dim columns.
  Values t(static_cast<std::size_t>(nu * ngv * dim), 0.0);
  for (int i = 0; i < nu; ++i)
    for (int g = 0; g < ngu; ++g) {
      const double w = gu.weights[g] * bu[g * (p + 1) + fu + i];
      for (int hc = 0; hc < ngv * dim; ++hc)
        t[i * ngv * dim + hc] += w * residual[g * ngv * dim + hc];
    }
  if (!qorapprox::SolveSymmetric(nu, nU, ngv * dim, t.data())) return oSingular = true;
  // X = T Wv Bv Nv⁻¹: solved as Nv Xᵀ = (T Wv Bv)ᵀ, nv rows and nu·dim columns.
  Values x(static_cast<std::size_t>(nv * nu * dim), 0.0);
  for (int j = 0; j < nv; ++j)
    for (int h = 0; h < ngv; ++h) {
      const double w = gv.weights[h] * bv[h * (q + 1) + fv + j];
      for (int i = 0; i < nu; ++i)
        for (int c = 0; c < dim; ++c) x[(j * nu + i) * dim + c] += w * t[(i * ngv + h) * dim + c];
    }
  if (!qorapprox::SolveSymmetric(nv, nV, nu * dim, x.data())) return oSingular = true;
  for (int i = 0; i < nu; ++i)
    for (int j = 0; j < nv; ++j)
      for (int c = 0; c < dim; ++c) f.net[f.At(fu + i, fv + j) + c] = x[(j * nu + i) * dim + c];
  return true;
}

// R[g][h] = the function less the net fixed so far, at the Gauss grid.
bool QORMathApproxXY::State::FixedPartResiduals(const PatchFit& f, const Values& iBu,
                                                const Values& iBv, Values& oResidual) {
  const int p = f.p, q = f.q;
  const int ngu = static_cast<int>(f.paramsU.size()), ngv = static_cast<int>(f.paramsV.size());
  oResidual.assign(
      static_cast<std::size_t>(ngu) * static_cast<std::size_t>(ngv) * static_cast<std::size_t>(dim),
      0.0);
  Values line(static_cast<std::size_t>(ngu) * static_cast<std::size_t>(dim));
  for (int h = 0; h < ngv; ++h) {
    if (!Eval(2, f.paramsV[h], f.paramsU, 0, 0, line.data())) return false;
    for (int g = 0; g < ngu; ++g) {
      std::array<double, kDimXY> s{};
      for (int i = 0; i <= p; ++i)
        for (int j = 0; j <= q; ++j) {
          const double w = iBu[g * (p + 1) + i] * iBv[h * (q + 1) + j];
          if (w == 0.0) continue;
          for (int c = 0; c < dim; ++c) s[c] += w * f.net[f.At(i, j) + c];
        }
      for (int c = 0; c < dim; ++c) oResidual[(g * ngv + h) * dim + c] = line[g * dim + c] - s[c];
    }
  }
  return true;
}

// One patch being measured: its net, its corners, the grid of mu × mv samples over the
// local square [0, 1]² and the distance at each, and the worst point found so far.
struct QORMathApproxXY::State::PatchMeasure {
  const double* net = nullptr;
  int p = 0, q = 0, dim = 0;
  double u0 = 0.0, u1 = 0.0, v0 = 0.0, v1 = 0.0;
  int mu = 0, mv = 0;
  Values err;  // at sample (i, k), i in u and k in v: i·mv + k
  double best = 0.0, bestS = 0.0, bestT = 0.0;

  // The distance from the function's value iF to the net at the local (s, t).
  double NetDistance(const double* iF, double s, double t) const {
    std::array<double, kDimXY> x{};
    EvalNet(net, p, q, dim, s, t, 0, 0, x.data());
    return Distance(iF, x.data(), dim);
  }

  // The samples that no neighbour of the 8 around them exceeds, largest first.
  std::vector<int> Peaks() const {
    std::vector<int> peaks;
    for (int i = 0; i < mu; ++i)
      for (int k = 0; k < mv; ++k) {
        const double e = err[i * mv + k];
        bool peak = true;
        for (int di = -1; di <= 1 && peak; ++di)
          for (int dk = -1; dk <= 1 && peak; ++dk) {
            const int ni = i + di, nk = k + dk;
            if ((di || dk) && ni >= 0 && ni < mu && nk >= 0 && nk < mv && err[ni * mv + nk] > e)
              peak = false;
          }
        if (peak) peaks.push_back(i * mv + k);
      }
    std::sort(peaks.begin(), peaks.end(), [&](int x, int y) { return err[x] > err[y]; });
    return peaks;
  }
};

// A point of a patch, local (s, t), from which the largest distance is searched.
struct QORMathApproxXY::State::Seed {
  double s = 0.0, t = 0.0, error = 0.0;
};

// The deviation of a patch: a dense grid, the same at every degree, then alternating
// golden-section searches in u and v from every local maximum of the grid that may hide
// the largest one or the top of a narrow feature. A feature that falls between all these
// points is not seen.
bool QORMathApproxXY::State::MeasurePatch(int a, int b, Patch& ioPatch) {
  PatchMeasure m;
  m.net = ioPatch.net.data();
  m.p = dir[0].degree, m.q = dir[1].degree, m.dim = dim;
  m.u0 = dir[0].breaks[a], m.u1 = dir[0].breaks[a + 1];
  m.v0 = dir[1].breaks[b], m.v1 = dir[1].breaks[b + 1];
  const int least = kSamplesPerDensity * density * kSampledCoefficients + 1;
  const int whole = overWhole ? kWholeStepsPerDensity * density : 0;
  m.mu = qorapprox::ArcSamples((m.u1 - m.u0) / (dir[0].high - dir[0].low), whole, least);
  m.mv = qorapprox::ArcSamples((m.v1 - m.v0) / (dir[1].high - dir[1].low), whole, least);
  if (!SampleGrid(m)) return false;
  std::vector<Seed> seeds;
  for (const int k : m.Peaks()) {
    const int row = k / m.mv, column = k % m.mv;
    seeds.push_back({static_cast<double>(row) / (m.mu - 1),
                     static_cast<double>(column) / (m.mv - 1), m.err[k]});
  }
  m.best = seeds[0].error;
  m.bestS = seeds[0].s;
  m.bestT = seeds[0].t;
  // A function that gives values that are not numbers cannot be approximated.
  if (!RefinePeaks(m, seeds) || !std::isfinite(m.best)) return false;
  ioPatch.error = m.best;
  ioPatch.worstU = m.u0 + (m.u1 - m.u0) * m.bestS;
  ioPatch.worstV = m.v0 + (m.v1 - m.v0) * m.bestT;
  return true;
}

// The distance at every sample, the function evaluated one iso line of v at a time.
bool QORMathApproxXY::State::SampleGrid(PatchMeasure& m) {
  const Values params = UniformParams(m.u0, m.u1, m.mu);
  Values line(static_cast<std::size_t>(m.mu * dim));
  m.err.assign(static_cast<std::size_t>(m.mu) * static_cast<std::size_t>(m.mv), 0.0);
  for (int k = 0; k < m.mv; ++k) {
    const double t = static_cast<double>(k) / (m.mv - 1);
    if (!Eval(2, m.v0 + (m.v1 - m.v0) * t, params, 0, 0, line.data())) return false;
    for (int i = 0; i < m.mu; ++i) {
      m.err[i * m.mv + k] = m.NetDistance(&line[i * dim], static_cast<double>(i) / (m.mu - 1), t);
      if (!std::isfinite(m.err[i * m.mv + k])) return false;  // no number to approximate
    }
  }
  return true;
}

// From each seed above the refined level, rounds of a golden-section search in
// s within one grid step, then in t from the s found; the largest distance met is kept.
// The seeds come sorted, largest first. @return false when the function could not be
// evaluated.
bool QORMathApproxXY::State::RefinePeaks(PatchMeasure& m, std::vector<Seed>& ioSeeds) {
  bool ok = true;
  const auto errorAt = [&](double s, double t) {
    std::array<double, kDimXY> f{};
    const double u = m.u0 + (m.u1 - m.u0) * s;
    if (!Eval(2, m.v0 + (m.v1 - m.v0) * t, {&u, 1}, 0, 0, f.data())) ok = false;
    return m.NetDistance(f.data(), s, t);
  };
  const double ds = 1.0 / (m.mu - 1), dt = 1.0 / (m.mv - 1);
  const double worthRefining = qorapprox::RefinedPeakLevel(ioSeeds[0].error, tolerance);
  for (std::size_t r = 0; r < ioSeeds.size() && ioSeeds[r].error > 0.0; ++r) {
    if (ioSeeds[r].error < worthRefining) break;
    double s = ioSeeds[r].s;
    double t = ioSeeds[r].t;
    for (int round = 0; round < kRefineRounds && ok; ++round) {
      const auto [ns, es] =
          qorapprox::GoldenMaximum(std::max(0.0, s - ds), std::min(1.0, s + ds), kGoldenSteps,
                                   [&](double x) { return errorAt(x, t); });
      if (es > m.best) m.best = es, m.bestS = ns, m.bestT = t;
      s = ns;
      const auto [nt, et] =
          qorapprox::GoldenMaximum(std::max(0.0, t - dt), std::min(1.0, t + dt), kGoldenSteps,
                                   [&](double y) { return errorAt(s, y); });
      if (et > m.best) m.best = et, m.bestS = s, m.bestT = nt;
      t = nt;
    }
  }
  return ok;
}

void QORMathApproxXY::State::TestCriterion(int a, int b, Patch& ioPatch) {
  ioPatch.accepted = true;
  ioPatch.criterion = 0.0;
  if (criterion == nullptr) return;
  const int p = dir[0].degree, q = dir[1].degree;
  std::array<std::unique_ptr<PatchCoordinate>, kDimXY> f;
  std::array<QORMathFunctionXY*, kDimXY> fs{};
  for (int c = 0; c < kDimXY; ++c) {
    f[c] = std::make_unique<PatchCoordinate>(ioPatch.net, p, q, dim, std::min(c, dim - 1));
    fs[c] = f[c].get();
  }
  double wu = ioPatch.worstU, wv = ioPatch.worstV;
  ioPatch.accepted =
      criterion->Evaluate(0.0, dir[0].breaks[a], dir[0].breaks[a + 1], dir[1].breaks[b],
                          dir[1].breaks[b + 1], fs.data(), 0.0, &wu, &wv) == 1;
  ioPatch.criterion = criterion->GetCriterionValue();
  if (!ioPatch.accepted) ioPatch.worstU = wu, ioPatch.worstV = wv;
}

// The deviation of the one-variable fit of the iso line: iDir 0 runs along u at v = iIso,
// 1 along v at u = iIso. It tells which cut helps a patch more. The line passes through
// the worst point of the patch, at iWorst along it, and is measured there too: a feature
// that the uniform samples miss would otherwise turn every cut the other way.
double QORMathApproxXY::State::IsoLineError(int iDir, double iFrom, double iTo, double iIso,
                                            double iWorst, bool& oOk) {
  const Direction& d = dir[iDir];
  const int deg = d.degree, c = d.fitted;
  const int evalDir = iDir == 0 ? 2 : 1;
  std::array<double, 3 * kDimXY> start{}, end{};
  for (int k = 0; k <= c; ++k) {
    std::array<double, 2 * kDimXY> ends{};
    const double ts[2] = {iFrom, iTo};
    if (!Eval(evalDir, iIso, ts, iDir == 0 ? k : 0, iDir == 0 ? 0 : k, ends.data())) oOk = false;
    std::copy(ends.begin(), ends.begin() + dim, start.begin() + k * dim);
    std::copy(ends.begin() + dim, ends.begin() + 2 * dim, end.begin() + k * dim);
  }
  const auto& rule = qormath::GetGaussRule(deg + 2);
  const Values gauss = GaussParams(rule, iFrom, iTo);
  Values values(gauss.size() * static_cast<std::size_t>(dim));
  if (!Eval(evalDir, iIso, gauss, 0, 0, values.data())) oOk = false;
  std::array<double, kMaxCoefs * kDimXY> coefs{};
  if (!oOk) return 0.0;
  FitLine(deg, c, dim, iTo - iFrom, start.data(), end.data(), rule, values.data(), coefs.data());
  const int n = kIsoSamplesPerCoefficient * kSampledCoefficients + 1;
  Values ts = UniformParams(iFrom, iTo, n);
  ts.push_back(std::clamp(iWorst, std::min(iFrom, iTo), std::max(iFrom, iTo)));
  Values f(ts.size() * static_cast<std::size_t>(dim));
  if (!Eval(evalDir, iIso, ts, 0, 0, f.data())) {
    oOk = false;
    return 0.0;
  }
  double worst = 0.0;
  for (std::size_t i = 0; i < ts.size(); ++i) {
    std::array<double, kDimXY> x{};
    qorapprox::EvalArc(deg, dim, coefs.data(), (ts[i] - iFrom) / (iTo - iFrom), x.data());
    worst = std::max(worst, Distance(&f[i * dim], x.data(), dim));
  }
  return worst;
}
