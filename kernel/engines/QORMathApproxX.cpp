/*
 * Starts with one polynomial arc over the whole interval, measures how far it lies from the
 * function, and cuts and refits until the tolerance holds or no further cut is possible. Run
 * checks the settings and then hands over to Approximate, which loops over Fit, Measure, ArcsToCut
 * and Cut, all working on the ordered arc list in State. A negative error marks an arc still to be
 * fitted, so arcs left uncut cost no new evaluations. A tolerance must be set before Run, because
 * its initial zero is refused. GetResult turns the arcs' coefficients into B-spline poles.
 */
#include "engines/QORMathApproxX.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <new>
#include <vector>

#include "engines/QORMathApproxBezier.h"
#include "engines/QORMathApproxCutting.h"
#include "engines/QORMathApproxFunction.h"
#include "engines/QORMathApproxSteps.h"
#include "math/QORMathGaussRule.h"
#include "math/QORMathInterval.h"

namespace {

using qorapprox::kMaxArcDegree;

constexpr int kMaxDimension = 3;
constexpr int kMaxContinuity = 2;
// Samples of the deviation per coefficient of an arc of the highest degree, before the
// refinement of maxima, and at least the arc's share of the steps over the whole
// interval: the same at every degree, so that a feature seen at one degree is not let
// through at another.
constexpr int kSamplesPerCoefficient = 4;
constexpr int kSampledCoefficients = kMaxArcDegree + 1;
constexpr int kWholeIntervalSteps = 1024;
// Steps of the golden-section refinement of a local maximum of the sampled deviation.
constexpr int kGoldenSteps = 14;

struct Arc {
  double a = 0.0;
  double b = 0.0;
  std::vector<double> coefs;  // (degree + 1) × dimension
  double error = -1.0;        // < 0: not fitted yet
};

}  // namespace

// The arcs are kept in ascending order without gaps: the first starts at low, the last ends at
// high, and one arc's b is the next arc's a. GetResult relies on this when it reads the knots off
// the arcs.
struct QORMathApproxX::State {
  double low = 0.0;
  double high = 0.0;
  QORMathApproxFunctionX* function = nullptr;
  QORMathApproxCutting* cutting = nullptr;
  double tolerance = 0.0;
  int continuity = 2;
  int degree = 5;
  int maxArcs = 16;
  QORApproxCutMode mode = QORApproxCutMode::kWorst;
  int dim = 3;

  std::vector<Arc> arcs;
  double deviation = 0.0;
  unsigned char usable = 0;

  // Rounding in a + t·(b − a) can land just past an end of the interval, where the function
  // refuses the parameter and the whole run would fail.
  double Clamp(double t) const { return std::clamp(t, low, high); }
  bool EvalAt(std::span<const double> iParams, int iOrder, double* oValues) const;
  bool Fit(Arc& ioArc) const;
  bool Measure(Arc& ioArc) const;
  double ErrorAt(const Arc& iArc, double iT, bool& ioOk) const;
  int Cut(const std::vector<std::size_t>& iWhich);
  std::vector<std::size_t> ArcsToCut() const;
  int Approximate();
};

bool QORMathApproxX::State::EvalAt(std::span<const double> iParams, int iOrder,
                                   double* oValues) const {
  // The bounds handed over are those of the whole interval, not of the arc being worked on.
  const double interval[2] = {low, high};
  return function->Eval(interval, static_cast<int>(iParams.size()), iParams.data(), iOrder,
                        oValues) == 0;
}

bool QORMathApproxX::State::Fit(Arc& ioArc) const {
  const int d = degree;
  const int c = continuity;
  std::array<double, (kMaxContinuity + 1) * kMaxDimension> start{};
  std::array<double, (kMaxContinuity + 1) * kMaxDimension> end{};
  // Row k of start and end receives the derivative of order k. Two neighbouring arcs evaluate the
  // function at the same break, so they are given the same end conditions there and join with the
  // chosen continuity.
  for (int k = 0; k <= c; ++k) {
    const double ta = ioArc.a;
    const double tb = ioArc.b;
    if (!EvalAt({&ta, 1}, k, start.data() + k * dim)) return false;
    if (!EvalAt({&tb, 1}, k, end.data() + k * dim)) return false;
  }
  ioArc.coefs.assign(static_cast<std::size_t>(d + 1) * static_cast<std::size_t>(dim), 0.0);
  const double h = ioArc.b - ioArc.a;
  qorapprox::HermiteEnds(d, c, dim, h, start.data(), end.data(), ioArc.coefs.data());
  // The two ends fix 2·(c + 1) of the d + 1 coefficients. With degree 5 and continuity 2 that is
  // all six and nothing is left to fit; with degree 7 two stay free and are fitted at 9 Gauss
  // points.
  if (d > 2 * c + 1) {
    const auto& rule = qormath::GetGaussRule(d + 2);
    std::vector<double> local(rule.nodes.size());
    std::vector<double> params(rule.nodes.size());
    for (std::size_t g = 0; g < local.size(); ++g) {
      // The rule's nodes lie in [-1, 1], while an arc's local parameter runs over [0, 1].
      local[g] = 0.5 * (rule.nodes[g] + 1.0);
      params[g] = Clamp(ioArc.a + local[g] * h);
    }
    std::vector<double> values(params.size() * static_cast<std::size_t>(dim));
    if (!EvalAt(params, 0, values.data())) return false;
    qorapprox::FitFreeCoefficients(d, c, dim, local, rule.weights, values.data(),
                                   ioArc.coefs.data());
  }
  return true;
}

double QORMathApproxX::State::ErrorAt(const Arc& iArc, double iT, bool& ioOk) const {
  const double t = Clamp(iArc.a + iT * (iArc.b - iArc.a));
  std::array<double, kMaxDimension> f{};
  std::array<double, kMaxDimension> p{};
  // A refusal only lowers the flag and the search goes on with a meaningless distance, so the
  // caller must test the flag before using the value. The flag is not raised again here, which
  // lets one flag cover a whole search.
  if (!EvalAt({&t, 1}, 0, f.data())) ioOk = false;
  qorapprox::EvalArc(degree, dim, iArc.coefs.data(), iT, p.data());
  double s = 0.0;
  for (int k = 0; k < dim; ++k) s += (f[k] - p[k]) * (f[k] - p[k]);
  return std::sqrt(s);
}

// The deviation of an arc: a dense sampling, the same at every degree, then golden-section
// searches on the local maxima that may hide the largest or the top of a narrow feature,
// so that a sampled maximum is reported at its top. A feature narrower than the sampling
// step can still pass between the samples.
bool QORMathApproxX::State::Measure(Arc& ioArc) const {
  const int least = kSamplesPerCoefficient * kSampledCoefficients + 1;
  // The least is 4 × 15 + 1 = 61 samples. An arc over the whole interval gets 1025 and one over a
  // quarter of it 257; an arc over 1/32 would get 33 and is raised to 61.
  const int uniform =
      qorapprox::ArcSamples((ioArc.b - ioArc.a) / (high - low), kWholeIntervalSteps, least);
  std::vector<double> local(static_cast<std::size_t>(uniform));
  for (int i = 0; i < uniform; ++i) local[i] = static_cast<double>(i) / (uniform - 1);
  const int n = static_cast<int>(local.size());
  std::vector<double> params(local.size());
  for (int i = 0; i < n; ++i) params[i] = Clamp(ioArc.a + local[i] * (ioArc.b - ioArc.a));
  std::vector<double> values(local.size() * static_cast<std::size_t>(dim));
  if (!EvalAt(params, 0, values.data())) return false;
  std::vector<double> err(local.size());
  std::array<double, kMaxDimension> p{};
  for (int i = 0; i < n; ++i) {
    qorapprox::EvalArc(degree, dim, ioArc.coefs.data(), local[i], p.data());
    double s = 0.0;
    for (int k = 0; k < dim; ++k) s += (values[i * dim + k] - p[k]) * (values[i * dim + k] - p[k]);
    err[i] = std::sqrt(s);
    if (!std::isfinite(err[i])) return false;  // no number to approximate
  }
  // Starts from all samples, ends included, since the peaks below are interior ones only. That
  // restriction also keeps i - 1 and i + 1 valid as the bounds of the search.
  double best = *std::max_element(err.begin(), err.end());
  std::vector<int> peaks;
  // Comparing with >= on both sides lets a top shared by two equal samples count; a strict test
  // would miss it.
  for (int i = 1; i + 1 < n; ++i)
    if (err[i] >= err[i - 1] && err[i] >= err[i + 1]) peaks.push_back(i);
  std::sort(peaks.begin(), peaks.end(), [&](int x, int y) { return err[x] > err[y]; });
  // Only the maxima that may hide the largest one, or a narrow feature, are refined.
  const double worthRefining =
      peaks.empty() ? 0.0 : qorapprox::RefinedPeakLevel(err[peaks[0]], tolerance);
  // With a highest peak of 0.8 and a tolerance of 0.1 the level is min(0.4, 0.01) = 0.01, so peaks
  // of 0.01 or more stay. The test against zero drops peaks where the arc meets the function
  // exactly, which a level of zero would let through.
  std::erase_if(peaks, [&](int i) { return !(err[i] > 0.0 && err[i] >= worthRefining); });
  bool ok = true;
  for (const int i : peaks) {
    // The two neighbouring samples bracket the peak, and 14 steps shrink that bracket to about
    // 0.0012 of its width.
    const auto [at, error] = qorapprox::GoldenMaximum(
        local[i - 1], local[i + 1], kGoldenSteps, [&](double x) { return ErrorAt(ioArc, x, ok); });
    if (!ok) return false;
    // The search looks only at points inside the bracket and may end below the sample it started
    // from, so the larger value is kept.
    best = std::max(best, error);
  }
  // A function that gives values that are not numbers cannot be approximated.
  if (!std::isfinite(best)) return false;
  ioArc.error = best;
  return true;
}

std::vector<std::size_t> QORMathApproxX::State::ArcsToCut() const {
  std::vector<std::size_t> order(arcs.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Largest error first; among equal errors the stable sort keeps the arc nearer the low end in
  // front.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t x, std::size_t y) { return arcs[x].error > arcs[y].error; });
  const double shortest = qorapprox::ShortestArc(high - low);
  std::vector<std::size_t> which;
  for (const std::size_t i : order) {
    if (arcs[i].error <= tolerance) break;
    // An arc too short to halve is passed over rather than ending the search, so in the mode that
    // takes a single arc the next worst one gets its turn.
    if (arcs[i].b - arcs[i].a < 2.0 * shortest) continue;
    which.push_back(i);
    if (mode == QORApproxCutMode::kWorst || mode == QORApproxCutMode::kWorstBoth) break;
  }
  return which;
}

// Cuts the chosen arcs, worst first, as long as arcs remain; returns the number cut.
int QORMathApproxX::State::Cut(const std::vector<std::size_t>& iWhich) {
  // The budget counts arcs that may still be added, and cutting into p parts adds p - 1. With a
  // limit of 16 and 14 arcs present it is 2: an arc that asks for 5 parts gets 3 and the budget is
  // spent. CutValues may return fewer cuts than asked but not more, so the limit holds.
  int budget = maxArcs - static_cast<int>(arcs.size());
  std::vector<std::vector<double>> cutsOf(arcs.size());
  for (const std::size_t i : iWhich) {
    if (budget <= 0) break;
    const Arc& arc = arcs[i];
    const int parts =
        mode == QORApproxCutMode::kByErrorRatio
            ? std::min(qorapprox::PartsForErrorRatio(arc.error, tolerance, degree), budget + 1)
            : 2;
    budget -= parts - 1;
    cutsOf[i] =
        qorapprox::CutValues(cutting, arc.a, arc.b, parts, qorapprox::ShortestArc(high - low));
  }
  std::vector<Arc> next;
  int made = 0;
  for (std::size_t i = 0; i < arcs.size(); ++i) {
    // The list is rebuilt from low to high, whatever order the cuts were chosen in. An uncut arc
    // moves over with its coefficients and error; the pieces of a cut one start at -1 and are
    // fitted in the next pass.
    if (cutsOf[i].empty()) {
      next.push_back(std::move(arcs[i]));
      continue;
    }
    double from = arcs[i].a;
    for (const double c : cutsOf[i]) {
      next.push_back(Arc{from, c, {}, -1.0});
      from = c;
    }
    next.push_back(Arc{from, arcs[i].b, {}, -1.0});
    made += static_cast<int>(cutsOf[i].size());
  }
  arcs = std::move(next);
  return made;
}

int QORMathApproxX::State::Approximate() {
  arcs.assign(1, Arc{low, high, {}, -1.0});
  for (;;) {
    double worst = 0.0;
    for (Arc& arc : arcs) {
      // Fit has to come first, because Measure compares the function with the coefficients that
      // Fit leaves in the arc.
      if (arc.error < 0.0 && (!Fit(arc) || !Measure(arc))) return kApproxEvaluationFailed;
      worst = std::max(worst, arc.error);
    }
    deviation = worst;
    // From here on a complete set of arcs exists, so a missed tolerance still leaves a result. If
    // a later pass fails, Run takes the flag back.
    usable = 1;
    if (worst <= tolerance) return 0;
    if (static_cast<int>(arcs.size()) >= maxArcs) return kApproxToleranceMissed;
    // Every pass that continues has added at least one arc, so the limit on arcs also bounds the
    // number of passes.
    if (Cut(ArcsToCut()) == 0) return kApproxToleranceMissed;
  }
}

QORMathApproxX::QORMathApproxX(const QORMathInterval& iInterval, QORMathApproxFunctionX* iFunction)
    : _State(std::make_unique<State>()) {
  _State->low = iInterval.GetLow();
  _State->high = iInterval.GetHigh();
  _State->function = iFunction;
  // The dimension is read once, here; Run later asks the function only whether it accepts that
  // number.
  if (iFunction != nullptr) _State->dim = iFunction->GetDimension();
}

QORMathApproxX::~QORMathApproxX() = default;

int QORMathApproxX::SetTolerance(int iDimension, int iIndex, double iTolerance) {
  if (iDimension != _State->dim || iIndex != 1 || !std::isfinite(iTolerance) || !(iTolerance > 0.0))
    return 1;
  _State->tolerance = iTolerance;
  return 0;
}

int QORMathApproxX::SetContinuity(int iContinuity) {
  if (iContinuity < 0 || iContinuity > kMaxContinuity) return 1;
  _State->continuity = iContinuity;
  return 0;
}

void QORMathApproxX::SetCutting(QORMathApproxCutting* iCutting) {
  _State->cutting = iCutting;
}

int QORMathApproxX::SetDegree(int iDegree, int iMaxArcs, int iMode) {
  int refused = 0;
  if (iDegree >= 1 && iDegree <= kMaxArcDegree)
    _State->degree = iDegree;
  else
    ++refused;
  if (iMaxArcs >= 1)
    _State->maxArcs = iMaxArcs;
  else
    ++refused;
  // Mode 0, the cut in both directions, has no meaning for one variable and is refused.
  if (iMode >= 1 && iMode <= 3)
    _State->mode = static_cast<QORApproxCutMode>(iMode);
  else
    ++refused;
  return refused;
}

int QORMathApproxX::Run() {
  State& s = *_State;
  s.arcs.clear();
  s.usable = 0;
  s.deviation = 0.0;
  // The order matters: the function is tested for null before it is asked about the dimension. The
  // degree is compared with the continuity here rather than in the setters, so these can be called
  // in either order. Degree 5 passes with continuity 2, degree 4 does not.
  const bool ready = s.function != nullptr && std::isfinite(s.low) && std::isfinite(s.high) &&
                     s.low < s.high && s.tolerance > 0.0 && s.degree >= 2 * s.continuity + 1 &&
                     s.dim >= 1 && s.dim <= kMaxDimension && s.function->IsDimensionValid(s.dim);
  if (!ready) return kApproxNotReady;
  try {
    const int code = s.Approximate();
    // A failure may come after earlier passes had set the flag, so both the arcs and the flag are
    // reset. The code for a missed tolerance passes through with its result intact.
    if (code == kApproxEvaluationFailed) {
      s.arcs.clear();
      s.usable = 0;
    }
    return code;
  } catch (const std::bad_alloc&) {
    s.arcs.clear();
    s.usable = 0;
    return kApproxNotReady;
  }
}

unsigned char QORMathApproxX::IsResultUsable() const noexcept {
  return _State->usable;
}

int QORMathApproxX::GetMaxDeviation(int iDimension, int iIndex, double& oDeviation) const {
  if (!_State->usable || iDimension != _State->dim || iIndex != 1) return 1;
  oDeviation = _State->deviation;
  return 0;
}

int QORMathApproxX::GetNumberOfArcs() const noexcept {
  return _State->usable ? static_cast<int>(_State->arcs.size()) : 0;
}

int QORMathApproxX::GetResult(int iDimension, int iIndex, int& oDegree, int& oNbKnots,
                              int& oNbPoles, double* oKnots, int* oMultiplicities,
                              double* oPoles) const {
  const State& s = *_State;
  if (!s.usable || iDimension != s.dim || iIndex != 1 || oKnots == nullptr ||
      oMultiplicities == nullptr || oPoles == nullptr)
    return 1;
  const int n = static_cast<int>(s.arcs.size());
  const int d = s.degree;
  // A knot of multiplicity degree - continuity gives exactly that continuity. For degree 5,
  // continuity 2 and 3 arcs the multiplicities are 6, 3, 3, 6; they sum to 18, which leaves 18 - 6
  // = 12 poles.
  const int mult = d - s.continuity;
  std::vector<double> breaks(static_cast<std::size_t>(n) + 1);
  for (int k = 0; k < n; ++k) breaks[k] = s.arcs[k].a;
  // The flag is set only after a pass over at least one arc, so n - 1 is a valid index.
  breaks[n] = s.arcs[n - 1].b;
  const std::vector<double> flat = qorapprox::FlatKnots(breaks, d, mult);
  oDegree = d;
  oNbKnots = n + 1;
  oNbPoles = qorapprox::NumberOfPoles(n, d, mult);
  for (int k = 0; k <= n; ++k) {
    oKnots[k] = breaks[k];
    oMultiplicities[k] = (k == 0 || k == n) ? d + 1 : mult;
  }
  for (int i = 0; i < oNbPoles; ++i) {
    const int arc = qorapprox::ArcOfPole(i, n, mult);
    qorapprox::PoleFromArc(breaks, flat, d, s.dim, i, arc, s.arcs[arc].coefs.data(),
                           oPoles + i * s.dim);
  }
  return 0;
}

QORMathApproxX* CreateQORMathApproxX(const QORMathInterval& iInterval,
                                     QORMathApproxFunctionX* iFunction) {
  // Covers both allocations, the engine itself and the State made in its constructor.
  try {
    return new QORMathApproxX(iInterval, iFunction);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void RemoveQORMathApproxX(QORMathApproxX*& ioEngine) {
  delete ioEngine;
  ioEngine = nullptr;
}
