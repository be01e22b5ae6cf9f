/*
 * Approximates a function of two variables on a grid of patches, refining the grid until every
 * patch is accepted and within tolerance or no cut is possible. Patch (a, b) is stored at a · nv +
 * b, and a cut in one direction runs across the whole grid. Approximate fits and measures the
 * patches, CutWorst picks intervals to split from those that fail, and Regrid builds the new grid
 * and carries unchanged fits over. When a direction needs conversion, the converted patches are
 * judged instead of the fitted ones. Run settles the continuity orders of both directions before
 * this loop starts.
 */
#include "engines/QORMathApproxXY.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "engines/QORMathApproxBezier.h"
#include "engines/QORMathApproxCriterion.h"
#include "engines/QORMathApproxCutting.h"
#include "engines/QORMathApproxFunction.h"
#include "engines/QORMathApproxSteps.h"
#include "engines/QORMathApproxXYState.h"
#include "math/QORMathInterval.h"

namespace {

using Patch = qorapprox::Patch;
constexpr int kMaxContinuity = 2;
constexpr int kMaxDensity = 8;
// Below this degree continuity 2 cannot be matched at both ends of an arc.
constexpr int kLowestHermiteC2Degree = 5;

bool Fails(const Patch& p, double iTolerance) {
  // A patch that is not accepted fails even with an error within tolerance, so cutting can go on
  // after the deviation already holds.
  return !p.accepted || p.error > iTolerance;
}

}  // namespace

int QORMathApproxXY::State::Approximate() {
  for (Direction& d : dir) d.breaks = {d.low, d.high};
  fits.assign(1, Patch{});
  int patchCount = 0;
  for (;;) {
    const int nv = dir[1].Arcs();
    const bool converts = dir[0].Converts() || dir[1].Converts();
    for (int a = 0; a < dir[0].Arcs(); ++a)
      for (int b = 0; b < nv; ++b) {
        Patch& patch = fits[a * nv + b];
        // Without conversion, a patch that Regrid carried over keeps its error and its verdict as
        // well, and is not measured again.
        if (patch.fitted) continue;
        // The count runs on through the passes, so new patches take the evaluation copies in turn:
        // with 3 copies the indices go 0, 1, 2, 0. It must be set before the patch is fitted or
        // measured.
        copy = patchCount++ % copies;
        if (!FitPatch(a, b, patch)) return kApproxEvaluationFailed;
        if (!converts) {
          if (!MeasurePatch(a, b, patch)) return kApproxEvaluationFailed;
          TestCriterion(a, b, patch);
        }
      }
    if (converts) {
      // Conversion waits until every patch of the grid is fitted. The converted patches are then
      // all measured in each pass, including those whose fit was kept from the pass before.
      Convert();
      for (int a = 0; a < dir[0].Arcs(); ++a)
        for (int b = 0; b < nv; ++b) {
          Patch& patch = converted[a * nv + b];
          if (!MeasurePatch(a, b, patch)) return kApproxEvaluationFailed;
          TestCriterion(a, b, patch);
        }
    }
    // Both maxima are taken afresh in each pass, since the patches that set them may have been cut
    // away.
    deviation = 0.0;
    criterionError = 0.0;
    bool holds = true;
    for (const Patch& p : Result()) {
      deviation = std::max(deviation, p.error);
      criterionError = std::max(criterionError, p.criterion);
      holds = holds && !Fails(p, tolerance);
    }
    usable = 1;
    if (holds) return 0;
    if (!CutWorst()) return kApproxToleranceMissed;
  }
}

// Chooses the cuts of this pass from the failing patches, worst first (a rejected patch
// before one that only misses the tolerance), in the direction whose iso-line misses
// more, within the limits of arcs; then rebuilds the grid. False when nothing can be cut.
bool QORMathApproxXY::State::CutWorst() {
  const std::vector<Patch>& grid = Result();
  const int nu = dir[0].Arcs(), nv = dir[1].Arcs();
  std::vector<int> failing;
  for (int k = 0; k < nu * nv; ++k)
    if (Fails(grid[k], tolerance)) failing.push_back(k);
  // A rejected patch with error 0.001 comes before an accepted one with error 0.5; within each
  // group the larger error leads.
  std::stable_sort(failing.begin(), failing.end(), [&](int x, int y) {
    if (grid[x].accepted != grid[y].accepted) return !grid[x].accepted;
    return grid[x].error > grid[y].error;
  });
  // An entry of 1 means that the interval stays whole. The grid itself is untouched until Regrid,
  // so the indices and breaks read in the loop below stay valid while the cuts are gathered.
  std::array<std::vector<int>, 2> parts{std::vector<int>(nu, 1), std::vector<int>(nv, 1)};
  std::array<int, 2> added{0, 0};
  const double ratioMax = criterion != nullptr ? criterion->GetUVMaxRatioValue() : 0.0;
  // Counts the cuts already chosen in this pass. On a 3 × 4 grid with a limit of 16 patches, one
  // more interval in u gives 4 × 4 = 16 and fits, one in v gives 15 and fits, but both give 20 and
  // do not. A limit of 0 in a direction means none of its own.
  const auto withinLimits = [&](int addU, int addV) {
    const int mu = nu + added[0] + addU, mv = nv + added[1] + addV;
    return mu * mv <= maxArcs && (dir[0].maxArcs == 0 || mu <= dir[0].maxArcs) &&
           (dir[1].maxArcs == 0 || mv <= dir[1].maxArcs);
  };
  for (const int k : failing) {
    const int a = k / nv, b = k % nv;
    const Patch& patch = grid[k];
    const double u0 = dir[0].breaks[a], u1 = dir[0].breaks[a + 1];
    const double v0 = dir[1].breaks[b], v1 = dir[1].breaks[b + 1];
    std::array<int, 2> index{a, b};
    std::array<bool, 2> can{};
    // An interval already chosen in this pass is not chosen again, so a later patch that shares it
    // can be cut only in its other direction.
    can[0] = u1 - u0 >= 2.0 * dir[0].Shortest() && parts[0][a] == 1;
    can[1] = v1 - v0 >= 2.0 * dir[1].Shortest() && parts[1][b] == 1;
    // The number of parts: two, or as many as the error ratio asks (mode 3).
    std::array<int, 2> want{2, 2};
    // A rejected patch may have an error below the tolerance, from which no number of parts can be
    // derived; it keeps two.
    if (mode == QORApproxCutMode::kByErrorRatio && patch.accepted)
      for (int d = 0; d < 2; ++d)
        want[d] = qorapprox::PartsForErrorRatio(patch.error, tolerance, dir[d].degree);
    std::array<bool, 2> take{false, false};
    // Where cutting both ways is impossible or would pass a limit, the worst patch falls back to a
    // cut in a single direction below.
    if (mode == QORApproxCutMode::kWorstBoth && can[0] && can[1] && withinLimits(1, 1)) {
      take = {true, true};
    } else {
      bool ok = true;
      const double eu = IsoLineError(0, u0, u1, patch.worstV, patch.worstU, ok);
      const double ev = IsoLineError(1, v0, v1, patch.worstU, patch.worstV, ok);
      // Nothing has been changed yet, so the grid just measured stays as the result and
      // Approximate reports a missed tolerance.
      if (!ok) return false;
      int first = eu >= ev ? 0 : 1;
      // The shape of the patch overrides the errors. With a maximal ratio of 4, a patch 10 wide in
      // u and 2 in v has ratio 5 and is cut in u; one of 1 by 5 is cut in v.
      if (ratioMax > 0.0) {
        const double ratio = (u1 - u0) / (v1 - v0);
        if (ratio > ratioMax) first = 0;
        if (1.0 / ratio > ratioMax) first = 1;
      }
      // The other direction is tried when the preferred one is too short, already cut or at its
      // limit.
      for (const int d : {first, 1 - first}) {
        if (!can[d]) continue;
        // Lowers the wish until it fits. On a 3 × 4 grid with a limit of 16, 4 parts in u would
        // give 24 patches and 3 parts 20, so 2 remain; the test after the loop decides whether
        // even those fit.
        while (want[d] > 2 &&
               !(d == 0 ? withinLimits(want[d] - 1, 0) : withinLimits(0, want[d] - 1)))
          --want[d];
        if (d == 0 ? withinLimits(1, 0) : withinLimits(0, 1)) {
          take[d] = true;
          break;
        }
      }
    }
    for (int d = 0; d < 2; ++d)
      if (take[d]) {
        parts[d][index[d]] = want[d];
        // Recorded at once, so that the limits tested for the next patch include this cut.
        added[d] += want[d] - 1;
      }
    const bool once = mode == QORApproxCutMode::kWorst || mode == QORApproxCutMode::kWorstBoth;
    if ((take[0] || take[1]) && once) break;
  }
  if (added[0] + added[1] == 0) return false;
  Regrid(parts);
  return true;
}

// Cuts interval k of direction d into iParts[d][k] parts, and keeps the fits of the
// patches whose two intervals stay as they were.
void QORMathApproxXY::State::Regrid(const std::array<std::vector<int>, 2>& iParts) {
  // The width of the old grid, needed to find the old fits after the new breaks have been made.
  const int nv = dir[1].Arcs();
  std::array<std::vector<double>, 2> breaks;
  for (int d = 0; d < 2; ++d) {
    const std::vector<double>& old = dir[d].breaks;
    breaks[d].push_back(old.front());
    for (int k = 0; k + 1 < static_cast<int>(old.size()); ++k) {
      if (iParts[d][k] > 1)
        for (const double c : qorapprox::CutValues(dir[d].cutting, old[k], old[k + 1], iParts[d][k],
                                                   dir[d].Shortest()))
          breaks[d].push_back(c);
      // Old breaks are copied unchanged, which is what makes the exact comparison in oldIndex
      // valid.
      breaks[d].push_back(old[k + 1]);
    }
  }
  // A new patch keeps its fit when both its intervals were intervals before.
  const auto oldIndex = [](const std::vector<double>& iOld, double iFrom, double iTo) {
    const auto it = std::lower_bound(iOld.begin(), iOld.end(), iFrom);
    // Both ends must match and be neighbours in the old list. For old breaks 0, 1, 2 and new ones
    // 0, 0.5, 1, 2, the interval [1, 2] gives 1, while [0, 0.5] and [0.5, 1] give -1.
    if (it == iOld.end() || *it != iFrom || it + 1 == iOld.end() || *(it + 1) != iTo) return -1;
    return static_cast<int>(it - iOld.begin());
  };
  const int mu = static_cast<int>(breaks[0].size()) - 1,
            mv = static_cast<int>(breaks[1].size()) - 1;
  std::vector<Patch> next(static_cast<std::size_t>(mu * mv));
  for (int a = 0; a < mu; ++a) {
    const int oa = oldIndex(dir[0].breaks, breaks[0][a], breaks[0][a + 1]);
    for (int b = 0; b < mv; ++b) {
      const int ob = oldIndex(dir[1].breaks, breaks[1][b], breaks[1][b + 1]);
      // An old patch matches at most one new one, so its fit can be moved out. The other places
      // keep the default Patch set up above.
      if (oa >= 0 && ob >= 0) next[a * mv + b] = std::move(fits[oa * nv + ob]);
    }
  }
  fits = std::move(next);
  // The old breaks are replaced last, because oldIndex reads them throughout the loop.
  dir[0].breaks = std::move(breaks[0]);
  dir[1].breaks = std::move(breaks[1]);
}

QORMathApproxXY::QORMathApproxXY(QORSoftwareConfiguration* /*iConfiguration*/,
                                 const QORMathInterval& iU, const QORMathInterval& iV,
                                 QORMathApproxFunctionXY* iFunction)
    : _State(std::make_unique<State>()) {
  State& s = *_State;
  s.function = iFunction;
  s.dir[0].low = iU.GetLow();
  s.dir[0].high = iU.GetHigh();
  s.dir[1].low = iV.GetLow();
  s.dir[1].high = iV.GetHigh();
  if (iFunction != nullptr) s.dim = iFunction->GetDimension();
}

QORMathApproxXY::~QORMathApproxXY() = default;

int QORMathApproxXY::SetTolerance(int iDimension, int iIndex, double iTolerance) {
  if (iDimension != _State->dim || iIndex != 1 || !std::isfinite(iTolerance) || !(iTolerance > 0.0))
    return 1;
  _State->tolerance = iTolerance;
  return 0;
}

int QORMathApproxXY::SetContinuity(int iContinuityU, int iContinuityV) {
  const auto valid = [](int c) { return c >= 0 && c <= kMaxContinuity; };
  // Both orders are checked before either is stored, so a refused call leaves the settings as they
  // were.
  if (!valid(iContinuityU) || !valid(iContinuityV)) return 1;
  _State->dir[0].continuity = iContinuityU;
  _State->dir[1].continuity = iContinuityV;
  return 0;
}

void QORMathApproxXY::SetCuttings(QORMathApproxCutting* iCuttingU,
                                  QORMathApproxCutting* iCuttingV) {
  _State->dir[0].cutting = iCuttingU;
  _State->dir[1].cutting = iCuttingV;
}

void QORMathApproxXY::SetCriterion(QORMathApproxCriterion* iCriterion) {
  _State->criterion = iCriterion;
}

int QORMathApproxXY::SetMaxArcsPerDirection(int iArcsU, int iArcsV) {
  // Zero, which CutWorst reads as no limit, is refused here, so a limit once given can be changed
  // through this method but not lifted.
  if (iArcsU < 1 || iArcsV < 1) return 1;
  _State->dir[0].maxArcs = iArcsU;
  _State->dir[1].maxArcs = iArcsV;
  return 0;
}

void QORMathApproxXY::SetC2Conversion(bool iConvert) {
  _State->convert = iConvert;
}

void QORMathApproxXY::SetSamplingOverWholeDomain(bool iOverWhole) {
  _State->overWhole = iOverWhole;
}

int QORMathApproxXY::SetDegree(int iDegreeU, int iDegreeV, int iMaxArcs, int iMode, int iDensity,
                               int iCopies) {
  State& s = *_State;
  int refused = 0;
  const auto take = [&refused](bool iValid, int iValue, int& oField) {
    if (iValid)
      oField = iValue;
    else
      ++refused;
  };
  take(iDegreeU >= 1 && iDegreeU <= qorapprox::kMaxDegreeXY, iDegreeU, s.dir[0].degree);
  take(iDegreeV >= 1 && iDegreeV <= qorapprox::kMaxDegreeXY, iDegreeV, s.dir[1].degree);
  take(iMaxArcs >= 1, iMaxArcs, s.maxArcs);
  // The enum cannot bind to the int reference that take writes to, so the mode passes through a
  // local that keeps its old value on refusal.
  int mode = static_cast<int>(s.mode);
  take(iMode >= 0 && iMode <= 3, iMode, mode);
  s.mode = static_cast<QORApproxCutMode>(mode);
  take(iDensity >= 1 && iDensity <= kMaxDensity, iDensity, s.density);
  take(iCopies >= 1, iCopies, s.copies);
  return refused;
}

int QORMathApproxXY::Run() {
  State& s = *_State;
  s.usable = 0;
  s.deviation = s.criterionError = 0.0;
  s.fits.clear();
  s.converted.clear();
  bool ready = s.function != nullptr && s.tolerance > 0.0 && s.dim >= 1 &&
               s.dim <= qorapprox::kDimXY && s.function->IsDimensionValid(s.dim);
  for (auto& d : s.dir) {
    ready = ready && std::isfinite(d.low) && std::isfinite(d.high) && d.low < d.high;
    // With the conversion, or a degree too low to match continuity 2 at both ends, the
    // patches match continuity 1 and the projection gives continuity 2.
    d.target = s.convert ? 2 : d.continuity;
    d.fitted = (d.target == 2 && (s.convert || d.degree < kLowestHermiteC2Degree)) ? 1 : d.target;
    // Degree 4 with continuity 2 is fitted with order 1 and passes, as 4 >= 3; degree 5 without
    // conversion is fitted with order 2 and just passes, as 5 >= 5. Degree 2 fails for any fitted
    // order above 0.
    ready = ready && d.degree >= 2 * d.fitted + 1;
  }
  if (!ready) return kApproxNotReady;
  // Copies are an option, not a condition: when the function has none or refuses the number, the
  // run goes on with one, and that value stays in the settings for later runs.
  if (s.copies > 1 &&
      (!s.function->HasEvaluationCopies() || s.function->SetNumberOfEvaluationCopies(s.copies)))
    s.copies = 1;
  try {
    const int code = s.Approximate();
    // A missed tolerance keeps its flag. After a failure the patches may remain in memory, but the
    // cleared flag closes the result methods and the next Run empties them.
    if (code == kApproxEvaluationFailed) s.usable = 0;
    return code;
  } catch (const std::bad_alloc&) {
    s.usable = 0;
    return kApproxNotReady;
  }
}

unsigned char QORMathApproxXY::IsResultUsable() const noexcept {
  return _State->usable;
}

int QORMathApproxXY::GetMaxDeviation(int iDimension, int iIndex, double& oDeviation) const {
  if (!_State->usable || iDimension != _State->dim || iIndex != 1) return 1;
  oDeviation = _State->deviation;
  return 0;
}

int QORMathApproxXY::GetCriterionError(int iDimension, int iIndex, double& oError) const {
  if (!_State->usable || iDimension != _State->dim || iIndex != 1) return 1;
  oError = _State->criterionError;
  return 0;
}

void QORMathApproxXY::GetNumberOfArcs(int& oArcsU, int& oArcsV) const noexcept {
  oArcsU = _State->usable ? _State->dir[0].Arcs() : 0;
  oArcsV = _State->usable ? _State->dir[1].Arcs() : 0;
}

int QORMathApproxXY::GetResult(int iDimension, int iIndex, int& oDegreeU, int& oDegreeV,
                               int& oNbKnotsU, int& oNbKnotsV, int& oNbPolesU, int& oNbPolesV,
                               double* oKnotsU, double* oKnotsV, int* oMultiplicitiesU,
                               int* oMultiplicitiesV, double* oPoles) const {
  const State& s = *_State;
  if (!s.usable || iDimension != s.dim || iIndex != 1 || !oKnotsU || !oKnotsV ||
      !oMultiplicitiesU || !oMultiplicitiesV || !oPoles)
    return 1;
  // Indexing the outputs by direction lets one loop fill both, with u at 0 and v at 1.
  double* knots[2] = {oKnotsU, oKnotsV};
  int* mults[2] = {oMultiplicitiesU, oMultiplicitiesV};
  int* nbKnots[2] = {&oNbKnotsU, &oNbKnotsV};
  int* nbPoles[2] = {&oNbPolesU, &oNbPolesV};
  oDegreeU = s.dir[0].degree;
  oDegreeV = s.dir[1].degree;
  for (int d = 0; d < 2; ++d) {
    const auto& dd = s.dir[d];
    const int n = dd.Arcs();
    *nbKnots[d] = n + 1;
    *nbPoles[d] = qorapprox::NumberOfPoles(n, dd.degree, dd.Mult());
    for (int k = 0; k <= n; ++k) {
      knots[d][k] = dd.breaks[k];
      // The end knots are repeated degree + 1 times, so the spline starts and ends on its outer
      // poles.
      mults[d][k] = (k == 0 || k == n) ? dd.degree + 1 : dd.Mult();
    }
  }
  std::vector<double> poles;
  // With conversion the poles are already held in the state and are copied; otherwise they are
  // computed from the fitted patches at each call.
  if (s.dir[0].Converts() || s.dir[1].Converts())
    poles = s.poles;
  else
    s.PolesOf(s.fits, s.dir[0].Mult(), s.dir[1].Mult(), poles);
  std::copy(poles.begin(), poles.end(), oPoles);
  return 0;
}

QORMathApproxXY* CreateQORMathApproxXY(QORSoftwareConfiguration* iConfiguration,
                                       const QORMathInterval& iU, const QORMathInterval& iV,
                                       QORMathApproxFunctionXY* iFunction) {
  try {
    return new QORMathApproxXY(iConfiguration, iU, iV, iFunction);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
