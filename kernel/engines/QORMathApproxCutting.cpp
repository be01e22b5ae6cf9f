/*
 * Chooses the parameters at which an interval is cut, either at equal steps or at listed values
 * with the centre as fallback. The factories copy and sort the lists once, and return null when
 * memory runs out. ValuesAll then picks a single value, and CuttingBase::Values obtains several by
 * asking it again on the two parts of each cut. SplitKnotsBySmoothness gathers knot values that
 * can serve as such lists.
 */
#include "engines/QORMathApproxCutting.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "math/QORMathInterval.h"
#include "nurbs/QORKnotVector.h"

QORMathApproxCutting::~QORMathApproxCutting() = default;
QORMathApproxCuttingByWeightDistribution::~QORMathApproxCuttingByWeightDistribution() = default;

namespace {

// A listed value closer than the scale times this to an end of the interval is that end.
constexpr double kEndRecognition = 1e-12;

double Centre(double iA, double iB) {
  return 0.5 * (iA + iB);
}

bool IsUsableScale(double iScale) {
  return std::isfinite(iScale) && iScale > 0.0;
}

// The common part of the cuttings: the scale, and several values made of single ones.
class CuttingBase : public QORMathApproxCutting {
 public:
  int SetScale(double iScale) override {
    if (!IsUsableScale(iScale)) {
      // A refusal also discards a scale set earlier.
      _Scale = 1.0;
      return 1;
    }
    _Scale = iScale;
    return 0;
  }

  // One value first; the others are shared between the two parts in proportion to their
  // lengths, so that preferred values are used wherever they fall.
  bool Values(double iA, double iB, int iNb, double* oValues) override {
    // The negated comparison refuses NaN ends as well as empty or reversed intervals.
    if (oValues == nullptr || iNb < 1 || !(iA < iB)) return false;
    Fill(iA, iB, iNb, oValues);
    return true;
  }

 protected:
  double _Scale = 1.0;

 private:
  // Each call places one value and recurses with fewer, so it ends when the counts reach 0. With
  // PrefCutting and the list {2}, three values in [0, 10] come out as 2, 4, 6: the cut at 2 gets
  // lround(0.4) = 0 values on its left, and [2, 10] takes its centre 6 and then 4.
  void Fill(double iA, double iB, int iNb, double* oValues) {
    if (iNb <= 0) return;
    double cut = Centre(iA, iB);
    ValuesAll(iA, iB, &cut);
    const int others = iNb - 1;
    int left = static_cast<int>(std::lround(others * (cut - iA) / (iB - iA)));
    left = std::clamp(left, 0, others);
    Fill(iA, cut, left, oValues);
    // Slot left follows the values of the left part, which keeps the output ascending without a
    // sort.
    oValues[left] = cut;
    Fill(cut, iB, others - left, oValues + left + 1);
  }
};

class DichoCutting final : public CuttingBase {
 public:
  void ValuesAll(double iA, double iB, double* oValue) override {
    if (oValue != nullptr) *oValue = Centre(iA, iB);
  }
  // Equal steps need no recursion: four values in [0, 10] use a step of 10 / 5 and give 2, 4, 6,
  // 8.
  bool Values(double iA, double iB, int iNb, double* oValues) override {
    if (oValues == nullptr || iNb < 1 || !(iA < iB)) return false;
    const double step = (iB - iA) / (iNb + 1);
    for (int k = 0; k < iNb; ++k) oValues[k] = iA + (k + 1) * step;
    return true;
  }
};

// The listed value strictly inside (iA, iB) nearest to the centre, the lower of two equally
// near; iAccept filters the candidates. False when there is none.
template <class Accept>
bool NearestToCentre(const std::vector<double>& iSorted, double iA, double iB, double iMargin,
                     Accept&& iAccept, double& oValue) {
  const double centre = Centre(iA, iB);
  bool found = false;
  double best = 0.0;
  for (const double v : iSorted) {
    if (!(v > iA + iMargin && v < iB - iMargin) || !iAccept(v)) continue;
    // The strict comparison keeps the first of two equally near values, which is the lower one
    // only because the list ascends.
    if (!found || std::abs(v - centre) < std::abs(best - centre)) {
      best = v;
      found = true;
    }
  }
  // oValue is left alone when nothing qualifies, so callers can load it with the centre
  // beforehand.
  if (found) oValue = best;
  return found;
}

// Gives an empty list for a null pointer or a count of 0 or below. Duplicates are kept; they do
// not change which value is chosen.
std::vector<double> SortedCopy(int iNb, const double* iValues, const QORMathInterval* iInterval) {
  std::vector<double> values;
  if (iValues == nullptr || iNb <= 0) return values;
  values.reserve(static_cast<std::size_t>(iNb));
  for (int k = 0; k < iNb; ++k) {
    const double v = iValues[k];
    // A NaN would break the ordering that std::sort relies on.
    if (!std::isfinite(v)) continue;
    if (iInterval != nullptr) {
      // The interval's ends may come in either order, and values equal to an end are kept.
      const double lo = std::min(iInterval->GetLow(), iInterval->GetHigh());
      const double hi = std::max(iInterval->GetLow(), iInterval->GetHigh());
      if (v < lo || v > hi) continue;
    }
    values.push_back(v);
  }
  std::sort(values.begin(), values.end());
  return values;
}

class PrefCutting final : public CuttingBase {
 public:
  PrefCutting(std::vector<double> iValues, bool iAwayFromEnds)
      : _Values(std::move(iValues)), _AwayFromEnds(iAwayFromEnds) {}

  void ValuesAll(double iA, double iB, double* oValue) override {
    if (oValue == nullptr) return;
    // With a scale of 1000 the margin is 1e-9; without iAwayFromEnds only the ends themselves are
    // excluded.
    const double margin = _AwayFromEnds ? _Scale * kEndRecognition : 0.0;
    double value = Centre(iA, iB);
    NearestToCentre(
        _Values, iA, iB, margin, [](double) { return true; }, value);
    *oValue = value;
  }

 private:
  std::vector<double> _Values;
  bool _AwayFromEnds;
};

class PrefAndRecCutting final : public CuttingBase {
 public:
  // A ratio between 0 and 1 is inverted, so 0.25 and 4 set the same bound, and a negative
  // tolerance counts as 0.
  PrefAndRecCutting(std::vector<double> iFirst, std::vector<double> iSecond, double iRatio,
                    double iTolerance)
      : _First(std::move(iFirst)),
        _Second(std::move(iSecond)),
        _Ratio(iRatio > 0.0 && iRatio < 1.0 ? 1.0 / iRatio : iRatio),
        _Tolerance(std::max(0.0, iTolerance)) {}

  void ValuesAll(double iA, double iB, double* oValue) override {
    if (oValue == nullptr) return;
    // With a ratio of 4 on [0, 10], the value 2 passes because 8 <= 4 · 2, while 1 fails because 9
    // > 4 · 1.
    const auto withinRatio = [&](double v) {
      if (_Ratio <= 0.0) return true;
      const double left = v - iA;
      const double right = iB - v;
      return std::max(left, right) <= _Ratio * std::min(left, right);
    };
    const auto inFirst = [&](double v) {
      return std::any_of(_First.begin(), _First.end(),
                         [&](double w) { return std::abs(w - v) <= _Tolerance; });
    };
    double value = Centre(iA, iB);
    // The order of the searches is the ranking: a later one runs only when those before it found
    // nothing, so a nearer value of lower rank never wins. Each search starts from a fresh best,
    // and value changes only on success.
    const bool found =
        NearestToCentre(
            _Second, iA, iB, 0.0, [&](double v) { return withinRatio(v) && inFirst(v); }, value) ||
        NearestToCentre(_Second, iA, iB, 0.0, withinRatio, value) ||
        NearestToCentre(_First, iA, iB, 0.0, withinRatio, value);
    (void)found;  // without a listed value the centre stays
    *oValue = value;
  }

 private:
  std::vector<double> _First;
  std::vector<double> _Second;
  double _Ratio;
  double _Tolerance;
};

}  // namespace

QORMathApproxCutting* CreateDichoCutting() {
  return new (std::nothrow) DichoCutting();
}

QORMathApproxCutting* CreatePrefCutting(QORSoftwareConfiguration* /*iConfiguration*/, int iNb,
                                        const double* iValues, bool iAwayFromEnds) {
  if (iNb <= 0 || iValues == nullptr) return nullptr;
  try {
    // Copying the list can also run out of memory, so it stays inside the try block.
    return new PrefCutting(SortedCopy(iNb, iValues, nullptr), iAwayFromEnds);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

QORMathApproxCutting* CreatePrefAndRecCutting(QORSoftwareConfiguration* /*iConfiguration*/,
                                              int iNbFirst, const double* iFirst, int iNbSecond,
                                              const double* iSecond, double iRatio,
                                              const QORMathInterval* iInterval, double iTolerance) {
  // Either list may be null or empty; with both empty every cut falls at the centre.
  try {
    return new PrefAndRecCutting(SortedCopy(iNbFirst, iFirst, iInterval),
                                 SortedCopy(iNbSecond, iSecond, iInterval), iRatio, iTolerance);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void SplitKnotsBySmoothness(const QORKnotVector& iKnots, std::vector<double>& oAtMostC1,
                            std::vector<double>& oAtMostC2) {
  oAtMostC1.clear();
  oAtMostC2.clear();
  const int d = iKnots.GetDegree();
  // Knots are numbered from 1, and the end knots are listed too when their multiplicity qualifies;
  // the cuttings ignore values at the ends of an interval.
  for (int i = 1; i <= iKnots.GetNumberOfKnots(); ++i) {
    const int m = iKnots.GetKnotMultiplicity(i);
    // In degree 3, a double knot gives 3 − 2 = 1 and goes to both lists, while a simple knot gives
    // 2 and goes only to oAtMostC2. In degree 5 a simple knot gives 4 and goes to neither.
    if (d - m < 2) oAtMostC1.push_back(iKnots.GetKnot(i));
    if (d - m < 3) oAtMostC2.push_back(iKnots.GetKnot(i));
  }
}
