/*
 * Refines a plate surface by adding knots in one parameter direction, solving again, and keeping
 * the result if the fit and energy measures improve enough. ComputeCutting spreads the current
 * errors over one weight cutting per direction; Insert turns such a cutting into a knot count per
 * span, then positions, then multiplicities, and passes them to _Func. InsertAndSolve wraps this
 * in a trial: insert, solve, judge with IsInsertionAccepted, then possibly take back knots that
 * did not pay. The methods share the delta surface currently selected in _Func, so the order of
 * selecting, inserting, solving and saving matters. _CodeLevel and _WeightOnEnergy switch many
 * formulas, so a change to one branch leaves the other levels as they were.
 */
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "PlateFE/src/engine/QORMathPlateFEBasic.h"
#include "PlateFE/src/engine/QORMathPlateFEBasicInternal.h"
#include "PlateFE/src/numerics/QORFEImposedCutting.h"
#include "PlateFE/src/numerics/QORFEMatrix.h"
#include "PlateFE/src/numerics/QORPlateFECutting.h"
#include "PlateFE/src/numerics/QORSingleVarBB.h"
#include "QORSurfGeoErrorMessg.h"
#include "engines/QORMathApproxCutting.h"
#include "nurbs/QORKnotVector.h"

using namespace QORPlateFEEngine;

namespace {
constexpr int kCuttingCells = 501;
constexpr double kCuttingRatio = 5.0;
constexpr double kRecognitionTolerance = 0.001;
constexpr double kNoWeight = 1e-30;
constexpr double kSmallestRemainder = 0.05;
// The ratio is new measure over old, so smaller is better and a failed trial compares as a very
// bad one.
constexpr double kFailedRatio = 1e102;
constexpr double kNoEQ = 1e-20;

// Maps direction 1 (U) to index 0 and any other value to index 1 (V), the order of the two-element
// member arrays.
int DirIndex(int iDirection) {
  return iDirection == 1 ? 0 : 1;
}

// How many knots a direction receives: its interior values n grow by the factor g in units of
// the multiplicity m, for the order o.
int TargetNewKnots(int n, int m, int o, double g, int iLevel, bool iWeightOnEnergy, int iMax) {
  // With n = 10, m = 1, o = 4 and g = 1.5, the energy formula gives floor(14 * 0.5) = 7, the one
  // below level 100 gives 15 + 4 - 10 = 9, and the last gives floor(21 - 4) - 10 = 7.
  int target = 0;
  if (iWeightOnEnergy) {
    target = static_cast<int>(std::floor((n * m + o) * (g - 1.0) / m));
  } else if (iLevel < 100) {
    target = (static_cast<int>(std::floor(n * g * m)) + o) / m - n;
  } else {
    target = static_cast<int>(std::floor((n * m + o) * g - o)) / m - n;
  }
  // The result is at least 1 even when iMax is zero or negative, so Insert can divide the total
  // weight by it.
  return std::clamp(target, 1, std::max(1, iMax));
}
}  // namespace

bool QORMathPlateFEBasic::IsCloseToOneOf(double iValue, int iNb, const double* iValues,
                                         double iTol) {
  // An empty list is a normal case and simply matches nothing; a null array is reported as an
  // error when a positive count comes with it.
  if (iNb <= 0) return false;
  if (!iValues) {
    staticErrorPtrNULL(QOR_HERE, kFailure);
    return false;
  }
  for (int k = 0; k < iNb; ++k) {
    // The comparison is strict, so a tolerance of zero matches nothing, not even an equal value.
    if (std::fabs(iValue - iValues[k]) < iTol) return true;
  }
  return false;
}

// The knots of one insertion: how many, and how they are shared among the spans of the
// delta's knot vector t (spans = knots − 1).
struct QORMathPlateFEBasic::InsertionPlan {
  // Borrowed from the knot vector, not owned: the plan must not be used once the delta surface's
  // knots have changed.
  const double* t = nullptr;
  int spans = 0;
  int degree = 0;
  int interior = 0;          // n, the interior knot values
  int target = 0;            // the knots to insert
  double cap = 2.01;         // the most knots in one span (in units of the share)
  double shortSpan = 0.0;    // a span below this takes at most one knot
  // PlanInsertion leaves this at 0. Insert must set it before ShareAmongSpans, which divides by
  // it.
  double share = 0.0;        // q, the weight that one knot stands for
  std::vector<int> count;    // knots given to each span
  std::vector<double> rest;  // the fraction of a knot each span still asks
  int total = 0;
};

void QORMathPlateFEBasic::PlanInsertion(const QORKnotVector& iKnots, int iMultiplicity,
                                        int iMaxNewKnots, double iGrowth,
                                        InsertionPlan& oPlan) const {
  oPlan.degree = iKnots.GetDegree();
  const int nbKnots = iKnots.GetNumberOfKnots();
  oPlan.t = iKnots.GetKnots();
  oPlan.spans = std::max(0, nbKnots - 1);
  // The knot array holds distinct values, with multiplicities kept apart, so removing the two ends
  // leaves the interior ones.
  oPlan.interior = nbKnots - 2;
  const int p = oPlan.degree, m = iMultiplicity;
  oPlan.target =
      TargetNewKnots(oPlan.interior, m, p + 1, iGrowth, _CodeLevel, _WeightOnEnergy, iMaxNewKnots);
  // Caps per span: at most c knots, one in a short span.
  const int wholeKnots = (2 * p) / (3 * m);
  // For degree 5 and multiplicity 1, 10 > 6.03 and 10 / 3 = 3 in integers, so the cap becomes 3.1.
  // For degree 3, 6 is not above 6.03 and the default 2.01 stays.
  if (2.0 * p > 6.03 * m) oPlan.cap = wholeKnots + 0.1;
  const double length = oPlan.t[nbKnots - 1] - oPlan.t[0];
  // Two thirds of the average span: with 4 knots over a length of 3 the average is 1 and the limit
  // is 3 / 4.5 = 0.67.
  oPlan.shortSpan = length / (1.5 * (nbKnots - 1));
  // With energy weighting the limit no longer depends on the number of knots. From level 7 on it
  // also serves as a divisor in ShareAmongSpans, so it has to stay above zero.
  if (_WeightOnEnergy) {
    if (_CodeLevel < 7) {
      oPlan.shortSpan = std::max(0.001, 0.001 * length);
    } else if (_CodeLevel <= 12) {
      oPlan.shortSpan = std::max(0.001 * _Scale, 1e-5 * length);
    } else {
      oPlan.shortSpan = std::max(0.001 * _Scale, 0.005 * length);
    }
  }
}

void QORMathPlateFEBasic::ShareAmongSpans(QORPlateFECutting& iCutting,
                                          InsertionPlan& ioPlan) const {
  // Each span's weight in units of the share: its integer part now, the rest later.
  const double* t = ioPlan.t;
  ioPlan.count.assign(ioPlan.spans, 0);
  ioPlan.rest.assign(ioPlan.spans, 0.0);
  ioPlan.total = 0;
  for (int i = 0; i < ioPlan.spans; ++i) {
    // x is the number of knots the span deserves: a weight of 5.4 with a share of 2 gives 2.7,
    // which, if no limit below applies, becomes 2 knots now and a remainder of 0.7.
    double x = iCutting.IntegrateWeight(t[i], t[i + 1]) / ioPlan.share;
    const double span = t[i + 1] - t[i];
    if (!_WeightOnEnergy) {
      x = std::min(ioPlan.cap, x);
      // The 1.01 allows one whole knot and leaves a remainder of 0.01, which is under
      // kSmallestRemainder, so a short span cannot gain a second knot in AddRemainderKnots.
      if (span < ioPlan.shortSpan) x = std::min(1.01, x);
    } else if (_CodeLevel >= 7) {
      // y counts how many minimal lengths fit in the span, and so bounds the knots by the room
      // available whatever the weight is.
      double y = span / ioPlan.shortSpan;
      if (_CodeLevel >= 13) {
        // One minimal length is held back. A span of 1.4 limits falls to 0.4 and then to 0, so it
        // gets neither a knot nor a remainder; one of 2.7 limits keeps at most 1.7.
        y -= 1.0;
        if (y < 0.5) y = 0.0;
      }
      x = std::min(y, x);
    }
    ioPlan.count[i] = static_cast<int>(std::floor(x));
    ioPlan.rest[i] = x - std::floor(x);
    ioPlan.total += ioPlan.count[i];
  }
}

void QORMathPlateFEBasic::AddRemainderKnots(InsertionPlan& ioPlan) const {
  // The missing knots go to the largest remainders that clearly beat the next ones.
  const int n = ioPlan.interior, spans = ioPlan.spans;
  double h = 0.0;
  const int missing = ioPlan.target - ioPlan.total;
  // h is the largest remainder that would miss out if all missing knots were given. With
  // remainders 0.9, 0.6, 0.3 and two knots missing, h = 0.3.
  if (_CodeLevel > 2 && n != 0 && ioPlan.target > 1 && missing >= 0 && missing <= n && spans > 0) {
    std::vector<double> sorted(ioPlan.rest);
    std::sort(sorted.begin(), sorted.end(), std::greater<>());
    if (missing < spans) h = sorted[missing];
  }
  // The margin over h shrinks towards 0.01 as interior knots increase; for n = 4 it is 0.0125.
  const double e = (_CodeLevel > 3 && n > 0) ? 0.01 / n + 0.01 : 0.01;
  std::vector<double>& rest = ioPlan.rest;
  while (ioPlan.total < ioPlan.target) {
    int best = -1;
    for (int i = 0; i < spans; ++i) {
      if (rest[i] > 0.0 && (best < 0 || rest[i] > rest[best])) best = i;
    }
    // Near ties end the loop, so fewer knots than the target may be added. With remainders 0.9,
    // 0.305, 0.3 and two missing, h = 0.3: the first span gets a knot, but 0.305 beats h by just
    // 0.005 and is refused.
    if (best < 0 || rest[best] <= kSmallestRemainder || rest[best] - h <= e) break;
    ++ioPlan.count[best];
    ++ioPlan.total;
    // Clearing the remainder limits a span to one extra knot and lets the loop move on to the next
    // largest.
    rest[best] = 0.0;
  }
}

std::vector<double> QORMathPlateFEBasic::PlaceKnots(QORPlateFECutting& iCutting,
                                                    QORFEImposedCutting* iImposed,
                                                    const InsertionPlan& iPlan) const {
  // Inside each span by the cutting, then onto the imposed values.
  const double* t = iPlan.t;
  // Sized for the planned total, the upper bound of what the spans can write; it is cut down at
  // the end to what was really placed.
  std::vector<double> knots(static_cast<size_t>(iPlan.total));
  int placed = 0;
  for (int i = 0; i < iPlan.spans; ++i) {
    const int k = iPlan.count[i];
    if (k <= 0) continue;
    const bool shortOne = t[i + 1] - t[i] < iPlan.shortSpan;
    double ratio = (_WeightOnEnergy && _CodeLevel > 6) ? 10.0 : 5.0;
    // Several knots in one span, or one in a short span, get the smaller ratio; a single knot in a
    // normal span gets 5 or 10. The ratio must be set before Values is called for that span.
    if (k > 1 || shortOne) ratio = 2.0;
    iCutting.SetMinimalRatio(ratio);
    double* place = knots.data() + placed;
    const bool ok = iCutting.Values(t[i], t[i + 1], k, place);
    // ImposeCuts returns how many of the k knots are lost. Since placed grows by the kept ones
    // alone, the next span overwrites the lost tail. Without imposed cutting, a span whose cutting
    // fails contributes nothing.
    placed += iImposed ? k - iImposed->ImposeCuts(t[i], t[i + 1], k, place) : (ok ? k : 0);
  }
  knots.resize(static_cast<size_t>(placed));
  return knots;
}

std::vector<int> QORMathPlateFEBasic::KnotMultiplicities(const std::vector<double>& iKnots,
                                                         int iDir, int iDegree,
                                                         int iMultiplicity) const {
  // Imposed and preferred values keep the continuity asked with them.
  const KnotList& imposed = _ImposedKnots[iDir];
  const KnotList& preferred = _PreferredKnots[iDir];
  std::vector<int> mult(iKnots.size(), iMultiplicity);
  // The tolerance follows the model scale, so that matching behaves alike for small and large
  // parts.
  const double tau = _Scale * 1e-12;
  for (size_t k = 0; k < iKnots.size(); ++k) {
    if (imposed.Count() > 0 &&
        IsCloseToOneOf(iKnots[k], imposed.Count(), imposed.values.data(), tau)) {
      // Multiplicity is degree minus continuity: degree 5 with continuity 2 gives 3.
      mult[k] = iDegree - imposed.continuity;
    }
    // Tested after the imposed values, so a knot close to both kinds takes the preferred
    // continuity.
    if (preferred.given &&
        IsCloseToOneOf(iKnots[k], preferred.Count(), preferred.values.data(), tau)) {
      mult[k] = iDegree - preferred.continuity;
    }
  }
  return mult;
}

int QORMathPlateFEBasic::Insert(int iDirection, int iMultiplicity, QORPlateFECutting* iCutting,
                                int iMaxNewKnots, double iGrowth) {
  if (!iCutting) return staticErrorPtrNULL(QOR_HERE, kFailure);
  const QORKnotVector* kv = _Func->GetDeltaKnotVector(iDirection);
  if (!kv) return staticErrorPtrNULL(QOR_HERE, kFailure);
  const int dir = DirIndex(iDirection);
  QORFEImposedCutting* imposed = nullptr;
  // These objects are built by ComputeCutting. If it has not filled the one for this direction,
  // the pointer is null and PlaceKnots uses the plain cutting.
  if (_ImposedCutting) imposed = dir == 0 ? _ImposedCuttingU.get() : _ImposedCuttingV.get();

  InsertionPlan plan;
  PlanInsertion(*kv, iMultiplicity, iMaxNewKnots, iGrowth, plan);
  plan.share = iCutting->GetTotalWeight() / plan.target;
  // The square is compared, so a share of magnitude up to 1e-15 counts as no weight. Leaving here
  // avoids dividing by almost zero in ShareAmongSpans.
  if (plan.share * plan.share <= kNoWeight) return kFailure;
  ShareAmongSpans(*iCutting, plan);
  AddRemainderKnots(plan);
  if (plan.total < 1) return kFailure;
  const std::vector<double> knots = PlaceKnots(*iCutting, imposed, plan);
  if (knots.empty()) {
    Trace() << " ** Insertion impossible par rapport aux val imposees" << QORendl;
    return kFailure;
  }
  std::vector<int> mult = KnotMultiplicities(knots, dir, plan.degree, iMultiplicity);
  const int placed = static_cast<int>(knots.size());
  // The delta surface changes from this call on; the failures above return with its knots
  // untouched.
  if (const int r = _Func->InsertionKnot(knots.data(), mult.data(), placed, iDirection)) {
    Trace() << "** QORMathPlateFEBasic::Insert : sortie InsertionKnot" << QORendl;
    return r;
  }
  return InitMember(2);
}

int QORMathPlateFEBasic::ComputeCutting(QORPlateFECutting** oCutU, QORPlateFECutting** oCutV,
                                        QORMathApproxCutting** oPrefU,
                                        QORMathApproxCutting** oPrefV,
                                        QORMathApproxCutting** oKnotU,
                                        QORMathApproxCutting** oKnotV, double* oRatioMax) {
  QORPlateFECutting** cut[2] = {oCutU, oCutV};
  QORMathApproxCutting** pref[2] = {oPrefU, oPrefV};
  QORMathApproxCutting** knot[2] = {oKnotU, oKnotV};
  // The caller's pointers are deleted on entry, so they must be null or own an object. What is
  // created afterwards belongs to the caller, also after an error return.
  for (int d = 0; d < 2; ++d) {
    delete *cut[d];
    *cut[d] = nullptr;
    delete *pref[d];
    *pref[d] = nullptr;
    delete *knot[d];
    *knot[d] = nullptr;
  }
  *oRatioMax = 2.0;
  const double recognition = (_CodeLevel > 2 && !_ImposedCutting) ? kRecognitionTolerance : 0.0;

  const QORKnotVector* kv[2] = {nullptr, nullptr};
  double bounds[2][2] = {{0.0, 0.0}, {0.0, 0.0}};
  _Func->GetKnotVectorsAndBounds(kv[0], kv[1], bounds[0][0], bounds[0][1], bounds[1][0],
                                 bounds[1][1]);
  if (!kv[0]) return staticErrorPtrNULL(QOR_HERE, kFailure);
  // Without a V basis one cutting is made, and the V slot stays null.
  const int dirs = _BasisV ? 2 : 1;
  if (dirs == 2 && !kv[1]) return staticErrorPtrNULL(QOR_HERE, kFailure);
  for (int d = 0; d < dirs; ++d) {
    *cut[d] = new (std::nothrow)
        QORPlateFECutting(kCuttingCells, bounds[d][0], bounds[d][1], kCuttingRatio, _CodeLevel);
    if (*cut[d]) (*cut[d])->SetScale(_Scale);
  }
  double sum = 0.0;
  // This loads the weights that Insert later integrates, and updates the ratio that
  // IsInsertionAccepted receives as rho.
  if (_Func->AddErrorsToCuttings(*cut[0], *cut[1], sum, true, oRatioMax)) return kNotAvailable;

  for (int d = 0; d < 2; ++d) {
    if (!kv[d]) continue;
    const int nk = kv[d]->GetNumberOfKnots();
    const KnotList& imposedKnots = _ImposedKnots[d];
    // Two knots are just the ends of the domain, so without imposed values there is nothing to
    // prefer.
    if (nk > 2 || imposedKnots.Count() > 0) {
      if (!kv[d]->GetKnots()) return staticErrorPtrNULL(QOR_HERE, kNotAvailable);
      const std::vector<double> values(kv[d]->GetKnots(), kv[d]->GetKnots() + nk);
      if (_ImposedCutting) {
        (d == 0 ? _ImposedCuttingU : _ImposedCuttingV) =
            std::make_unique<QORFEImposedCutting>(nk, values.data(), _Scale);
      }
      // With no imposed values the existing knots alone guide the cutting. Otherwise both lists
      // are used, and their order in the call is swapped above level 1.
      if (imposedKnots.Count() == 0) {
        *pref[d] = CreatePrefCutting(nullptr, nk, values.data(), true);
      } else if (_CodeLevel <= 1) {
        *pref[d] =
            CreatePrefAndRecCutting(nullptr, imposedKnots.Count(), imposedKnots.values.data(), nk,
                                    values.data(), kCuttingRatio, nullptr, 0.0);
      } else {
        *pref[d] = CreatePrefAndRecCutting(nullptr, nk, values.data(), imposedKnots.Count(),
                                           imposedKnots.values.data(), kCuttingRatio, nullptr,
                                           recognition);
        if (_PreferValuesInWeightCutting && *cut[d]) {
          (*cut[d])->SetPreferredValues(imposedKnots.Count(), imposedKnots.values.data());
        }
      }
      if (*pref[d]) (*pref[d])->SetScale(_Scale);
      if (*cut[d]) (*cut[d])->SetPreferredCutting(*pref[d]);
    }
    const KnotList& preferred = _PreferredKnots[d];
    if (preferred.Count() > 0) {
      *knot[d] = CreatePrefCutting(nullptr, preferred.Count(), preferred.values.data(), true);
      if (*knot[d]) {
        (*knot[d])->SetScale(_Scale);
        if (*cut[d]) (*cut[d])->SetSnapCutting(*knot[d]);
      }
    }
  }
  return kSuccess;
}

bool QORMathPlateFEBasic::IsInsertionAccepted(double iECOld, double iECNew, double iEQOld,
                                              double iEQNew, double iEEOld, double iEENew,
                                              const double* iRatioMax) const {
  // A missing ratio counts as 0, which leads to the strict branches where both measures must
  // improve.
  const double rho = iRatioMax ? *iRatioMax : 0.0;
  const int level = _CodeLevel;
  if (level >= 8) {
    if (iECNew > iECOld) return false;
    // With _TQ = _TE = 0.9, EQ going from 1 to 0.85 and EE from 1 to 0.95 is refused when rho is
    // 0.5, because EE misses its target. With rho at 2 it is accepted, as EQ alone is enough.
    if (rho < 1.0) return iEQNew <= _TQ * iEQOld && iEENew <= _TE * iEEOld;
    return iECNew <= _TC * iECOld || iEQNew <= _TQ * iEQOld || iEENew <= _TE * iEEOld;
  }
  // Stagnation of the energy and of the least squares.
  bool sE = false;
  if (level <= 0) {
    sE = true;
  } else if (level <= 2) {
    // Energy stagnates if it changes by less than the fraction _TE, or if it grows while the least
    // squares were already under the floor _FQ.
    sE = std::fabs(iEENew - iEEOld) < _TE * iEEOld || (_FQ > iEQOld && iEENew > iEEOld);
  } else {
    sE = (std::fabs(iEENew - iEEOld) < _TE * iEEOld && iEENew > _TE * iEEOld) ||
         (_FQ > iEQOld && iEENew > iEEOld);
  }
  const bool sQ = iEQNew > _TQ * iEQOld || _FQ > iEQOld;
  // A stall needs all three signs together: the combined measure, the energy and the least squares
  // each fail to progress.
  const bool stalls = iECNew > _TC * iECOld && sE && sQ;
  const bool poor = iECNew > iECOld || stalls;
  if (!_WeightOnEnergy) return !poor;
  // Above 1, the least squares decide: a sufficient drop is accepted at once, and a smaller one
  // passes if nothing stalls and EQ does not grow.
  if (rho > 1.0) {
    if (iEQNew <= _TQ * iEQOld) return true;
    if (stalls) return false;
    return iEQNew <= iEQOld;
  }
  return iEQNew < _TQ * iEQOld && iEENew < _TE * iEEOld;
}

int QORMathPlateFEBasic::InsertAndSolve(int iDirection, bool iPrune, double iGrowth,
                                        int iMaxNewKnots, QORPlateFECutting* iCutting,
                                        bool* ioAllowed, double* oImprovementRatio, double* ioEC,
                                        double* ioEQ, double* ioEE, int* ioCount, bool* oInserted,
                                        double** ioMeasure1, double** ioMeasure2,
                                        double** ioMeasure3, double* ioRatioMax) {
  double eq = kNoValue, ee = kNoValue;
  *ioAllowed = false;
  const bool inU = iDirection == 1;
  // The trial runs on delta surface 2 for U and 3 for V; surface 1 is selected after acceptance.
  if (_Func->SelectDeltaSurface(inU ? 2 : 3)) return kFailure;
  const int multiplicity = _KnotMultiplicity[DirIndex(iDirection)];
  int nbOld = 0;
  const double* current = _Func->GetDeltaKnots(iDirection, nbOld);
  if (!current) return staticErrorPtrNULL(QOR_HERE, kFailure);
  // A copy is needed because Insert changes the knot vector, while pruning has to compare against
  // the knots of before.
  const std::vector<double> oldKnots(current, current + nbOld);

  int r = Insert(iDirection, multiplicity, iCutting, iMaxNewKnots, iGrowth);
  *ioAllowed = false;
  if (r) {
    *oImprovementRatio = kFailedRatio;
    return r;
  }
  double* rhs = nullptr;
  QORFEMatrix* matrix = nullptr;
  double leastSquares = 0.0;
  r = PrepareSolveAndEstimate(rhs, matrix, leastSquares);
  if (r == kSuccess) {
    r = SolveWithWeight(-1.0, eq, ee, leastSquares, matrix, rhs, nullptr, nullptr, nullptr,
                        nullptr);
  }
  delete[] rhs;
  delete matrix;
  // An interruption keeps its own code so the caller can stop; a practically zero EQ is treated as
  // a failed solve.
  if (r != kInterrupted && eq < kNoEQ) r = kFailure;
  if (r == kInterrupted) {
    Trace() << " Interrupt " << QORendl;
    return kInterrupted;
  }
  // A failed solve is a refused trial, not an error of the run: the caller gets success with
  // ioAllowed false.
  if (r > 0) {
    if (_Verbose) Trace() << "Solve Error after Insert  !!!!!!!" << QORendl;
    *oImprovementRatio = kFailedRatio;
    *ioAllowed = false;
    return kSuccess;
  }
  double ec = std::sqrt(eq * eq + ee * ee);
  *ioAllowed = IsInsertionAccepted(*ioEC, ec, *ioEQ, eq, *ioEE, ee, ioRatioMax);
  if (*ioEC > 0.0) *oImprovementRatio = ec / *ioEC;
  // A refused trial leaves the caller's EC, EQ, EE and count unchanged.
  if (!*ioAllowed) return r;

  *oInserted = true;
  if (const int s = _Func->SelectDeltaSurface(1)) return s;
  if (_WeightOnEnergy || IsAccepted(iPrune)) {
    // ioAllowed is passed as the keep flag, so pruning can still turn it off for an accepted
    // insertion.
    ec = PruneInsertedKnots(&ee, &eq, iDirection, nbOld, oldKnots.data(), ioMeasure1, ioMeasure2,
                            ioMeasure3, iCutting, ioAllowed, ioRatioMax);
  }
  // Pruning signals an error with a negative measure, which must be caught before it is stored as
  // the new reference.
  if (ec < 0.0) return kFailure;
  const int saved = inU ? _Func->SaveDeltaSurfaceForCutU() : _Func->SaveDeltaSurfaceForCutV();
  *ioEC = ec;
  *ioEQ = eq;
  *ioEE = ee;
  ++*ioCount;
  return saved;
}

// The inserted knots that did not pay, found by comparing the measures per arc before and
// after the insertion, and the measures of before for the arcs they bound.
struct QORMathPlateFEBasic::KnotRemoval {
  std::vector<double> newKnots;
  // Zero-based indices into newKnots, in ascending order: SolveWithoutRemovedKnots walks them with
  // a single cursor.
  std::vector<int> removed;
  std::vector<double> listE;
  std::vector<double> listL;
  int count = 0;
};

double QORMathPlateFEBasic::PruneInsertedKnots(double* ioEE, double* ioEQ, int iDirection,
                                               int iNbOldKnots, const double* iOldKnots,
                                               double** ioMeasure1, double** ioMeasure2,
                                               double** ioMeasure3, QORPlateFECutting* iCutting,
                                               bool* oKeepDirection, double* ioRatioMax) {
  if (!_Matrix) {
    staticErrorPtrNULL(QOR_HERE, kFailure);
    return -666.0;
  }
  const bool inU = iDirection == 1;
  // In these modes no arc comparison is made: the cutting receives the new errors, and the
  // combined measure is returned with all inserted knots kept.
  if (_CoupledXYZ || _UniformWeights) {
    double sum = 0.0;
    if (_Func->AddErrorsToCuttings(inU ? iCutting : nullptr, inU ? nullptr : iCutting, sum, true,
                                   ioRatioMax)) {
      return -666.0;
    }
    return std::sqrt(*ioEQ * *ioEQ + *ioEE * *ioEE);
  }
  double ec = std::sqrt(*ioEQ * *ioEQ + *ioEE * *ioEE);
  ArcMeasures a;
  if (VerifMesure(*ioEE, *ioEQ, iDirection, &a.errors, &a.energies, &a.ratios, iCutting,
                  ioRatioMax))
    return 1.0;
  const QORKnotVector* kv = _Func->GetDeltaKnotVector(iDirection);
  if (!kv || !kv->GetKnots()) {
    staticErrorPtrNULL(QOR_HERE, kFailure);
    return -1.0;
  }
  KnotRemoval removal;
  // The old measures are read here, so they have to remain in the caller's arrays until HandTo at
  // the end. The flag set next is false when every inserted knot is taken back, as with 6 old
  // knots, 9 new and 3 removed.
  ChooseKnotsToRemove(*kv, iNbOldKnots, iOldKnots, ioMeasure1, ioMeasure2, ioMeasure3, a, removal);
  *oKeepDirection = kv->GetNumberOfKnots() - iNbOldKnots != removal.count;
  if (!removal.removed.empty()) {
    ec = SolveWithoutRemovedKnots(*kv, removal, iDirection, iCutting, a, ioEE, ioEQ, ioRatioMax);
    if (ec < 0.0) return ec;
  }
  a.HandTo(ioMeasure1, ioMeasure2, ioMeasure3);
  return ec;
}

void QORMathPlateFEBasic::ChooseKnotsToRemove(const QORKnotVector& iKnots, int iNbOldKnots,
                                              const double* iOldKnots, double** ioMeasure1,
                                              double** ioMeasure2, double** ioMeasure3,
                                              const ArcMeasures& iNew,
                                              KnotRemoval& oRemoval) const {
  const int nbNew = iKnots.GetNumberOfKnots();
  oRemoval.newKnots.assign(iKnots.GetKnots(), iKnots.GetKnots() + nbNew);
  // Without measures from an earlier pass there is nothing to compare with, and with energy
  // weighting no knot is taken back; newKnots is already filled and the count stays 0.
  if (!*ioMeasure1 || !*ioMeasure2 || _WeightOnEnergy) return;
  double s1Old = 0.0, s2Old = 0.0;
  // Knots bound one arc fewer than their number, hence the k + 1 limit.
  for (int k = 0; k + 1 < iNbOldKnots; ++k) s1Old += (*ioMeasure1)[k], s2Old += (*ioMeasure2)[k];
  oRemoval.count =
      CompareList(iNbOldKnots, nbNew, iOldKnots, oRemoval.newKnots.data(), *ioMeasure2,
                  iNew.energies, *ioMeasure1, iNew.errors, *ioMeasure3, iNew.ratios,
                  oRemoval.removed, s2Old, s1Old, oRemoval.listE, oRemoval.listL, _CodeLevel);
}

// The delta surface loses the removed knots and is solved again; the arcs whose knots were
// removed keep the measures of before the insertion. @return the new combined measure
// sqrt(EQ² + EE²); -1 when the solve fails.
double QORMathPlateFEBasic::SolveWithoutRemovedKnots(const QORKnotVector& iKnots,
                                                     const KnotRemoval& iRemoval, int iDirection,
                                                     QORPlateFECutting* iCutting,
                                                     ArcMeasures& ioNew, double* ioEE, double* ioEQ,
                                                     double* ioRatioMax) {
  std::vector<double> values;
  std::vector<int> mult;
  size_t next = 0;
  const int nbNew = static_cast<int>(iRemoval.newKnots.size());
  // Knots 0, 0.25, 0.5, 0.75, 1 with removed indices 1 and 3 leave 0, 0.5, 1. Multiplicities are
  // read with k + 1 because that accessor counts from 1.
  for (int k = 0; k < nbNew; ++k) {
    if (next < iRemoval.removed.size() && iRemoval.removed[next] == k) {
      ++next;
      continue;
    }
    values.push_back(iRemoval.newKnots[k]);
    mult.push_back(iKnots.GetKnotMultiplicity(k + 1));
  }
  std::unique_ptr<QORError> error;
  const QORKnotVector pruned(error, 1e-12, iKnots.GetDegree(), iKnots.IsPeriodic(),
                             static_cast<int>(values.size()), values.data(), mult.data());
  _Func->SetReturnedDeltaKnotVector(iDirection, &pruned);
  if (VerifMesure(*ioEE, *ioEQ, iDirection, &ioNew.errors, &ioNew.energies, &ioNew.ratios, iCutting,
                  ioRatioMax))
    return -1.0;
  int n = 0;
  _Func->GetDeltaKnots(iDirection, n);
  // Taken after VerifMesure, which receives the addresses of these pointers and may replace the
  // arrays.
  double* a1 = ioNew.errors;
  double* a2 = ioNew.energies;
  if (_CodeLevel > 3) {
    // The smallest of the three sizes bounds the copy, so no list is read past its end. It comes
    // before the sums, so EQ and EE include the restored values.
    const int arcs = std::min(
        {n - 1, static_cast<int>(iRemoval.listE.size()), static_cast<int>(iRemoval.listL.size())});
    for (int k = 0; k < arcs; ++k) a2[k] = iRemoval.listE[k], a1[k] = iRemoval.listL[k];
  }
  // Arc errors of 0.02 and 0.06 sum to 0.08 and give EQ = sqrt(0.04) = 0.2. The energy sum is
  // halved in the same way above level 2 only.
  double s1 = 0.0, s2 = 0.0;
  for (int k = 0; k + 1 < n; ++k) s1 += a1[k], s2 += a2[k];
  *ioEQ = std::sqrt(s1 / 2.0);
  *ioEE = _CodeLevel > 2 ? std::sqrt(s2 / 2.0) : std::sqrt(s2);
  return std::sqrt(*ioEQ * *ioEQ + *ioEE * *ioEE);
}
