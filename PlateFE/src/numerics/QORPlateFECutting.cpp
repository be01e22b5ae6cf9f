#include "PlateFE/src/numerics/QORPlateFECutting.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "PlateFE/src/numerics/QORFEAssert.h"
#include "QORSurfGeoErrorMessg.h"
#include "math/QORTolerance.h"
#include "system/QORHYXOutput.h"

namespace {
// Two preferred values closer than this fraction of the range are one.
constexpr double kPreferredConfusion = 1e-6;
// Knots are rounded to this many parts of their interval.
constexpr float kRoundingParts = 1000.0f;
// A preferred value is looked for from this fraction of the end intervals inward.
constexpr double kPreferredMargin = 0.01;
// A knot does not snap to a preferred value when the next candidate is about as near:
// their distances must differ by more than this relative gap.
constexpr double kSnapDistinction = 0.1;
// A knot the preferred cutting moved by less than this (times the scale) stayed in place.
constexpr double kUnmovedKnot = 1e-8;

double LengthEpsilon() {
  return QORGetDefaultTolerance()->GetLengthEpsilon();
}

// (a, knots, b): the knots with the ends of their interval around them.
std::vector<double> Framed(double iA, const double* iKnots, int iNb, double iB) {
  std::vector<double> e;
  e.reserve(static_cast<size_t>(iNb) + 2);
  e.push_back(iA);
  for (int k = 0; k < iNb; ++k) e.push_back(iKnots[k]);
  e.push_back(iB);
  return e;
}

void TraceFailure(const char* iWhat) {
  QORHYXOutput::GetOut() << "QORPlateFECutting::" << iWhat << QORendl;
}
}  // namespace

QORPlateFECutting::QORPlateFECutting(int iNbCells, double iStart, double iEnd, double iRatio,
                                     int iKind)
    : _Start(iStart), _End(iEnd), _Kind(iKind) {
  if (iRatio > 0.0) _InvMinimalRatio = 1.0 / iRatio;
  if (iNbCells < 1) return;  // an empty cutting: no weight, uniform knots
  if (HasBoundaries()) {
    _Ti.resize(static_cast<size_t>(iNbCells) + 1);
    for (int k = 0; k <= iNbCells; ++k) _Ti[k] = _Start + k * (_End - _Start) / iNbCells;
    _LastCell = iNbCells / 2;
  } else {
    _CellWidth = (_End - _Start) / iNbCells;
    if (!(_CellWidth > LengthEpsilon())) {
      SurfGeoErrorMessg("QORPlateFECutting: cells narrower than the length epsilon ", 1, QOR_HERE);
      _CellWidth = 0.0;
      return;
    }
  }
  _NbCells = iNbCells;
  _Digits.assign(static_cast<size_t>(iNbCells), 0.0);
}

QORPlateFECutting::~QORPlateFECutting() = default;

QORMathApproxCuttingByWeightDistribution* CreateCuttingByWeight(int iNbCells, double iStart,
                                                                double iEnd, double iRatio) {
  // Without a cell the bounds would divide by zero and no cell could hold a parameter.
  if (iNbCells < 1) return nullptr;
  try {
    return new QORPlateFECutting(iNbCells, iStart, iEnd, iRatio, 0);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

double QORPlateFECutting::CellLower(int iCell) const noexcept {
  return HasBoundaries() ? _Ti[iCell] : _Start + iCell * _CellWidth;
}

double QORPlateFECutting::CellUpper(int iCell) const noexcept {
  return HasBoundaries() ? _Ti[iCell + 1] : _Start + (iCell + 1) * _CellWidth;
}

int QORPlateFECutting::FindCell(double iT) {
  if (_NbCells < 1) return 0;
  if (!HasBoundaries()) {
    const double k = std::floor((iT - _Start) / _CellWidth);
    return static_cast<int>(std::clamp(k, 0.0, static_cast<double>(_NbCells - 1)));
  }
  if (_Ti[_LastCell] <= iT && iT < _Ti[_LastCell + 1]) return _LastCell;
  int lo = 0;
  int hi = _NbCells;
  while (lo + 1 != hi) {
    const int mid = (lo + hi) / 2;
    if (iT > _Ti[mid]) {
      lo = mid;
    } else if (iT < _Ti[mid]) {
      hi = mid;
    } else {
      lo = mid;
      break;
    }
  }
  _LastCell = lo;
  return lo;
}

int QORPlateFECutting::SetScale(double iScale) {
  if (!IsQORHYXScaleCategoryAllowed(QORTolerance::ConvertScaleToScaleCategory(iScale))) {
    _Scale = 1.0;
    return SurfGeoErrorMessg(" Invalid scale, scale is set to 1. ", 1, QOR_HERE);
  }
  _Scale = iScale;
  return 0;
}

void QORPlateFECutting::ResetWeights() {
  std::fill(_Digits.begin(), _Digits.end(), 0.0);
}

void QORPlateFECutting::AddUniformWeight(double iWeight) {
  if (_NbCells <= 1) return;
  const double share = iWeight / _NbCells;
  for (double& w : _Digits) w += share;
}

void QORPlateFECutting::AddWeight(double iT, double iWeight) {
  if (_Digits.empty()) {
    SurfGeoErrorMessg("Ptr  null ou param errone ", 1, QOR_HERE);
    return;
  }
  if (!HasBoundaries()) iT = std::clamp(iT, _Start, _End);
  _Digits[FindCell(iT)] += iWeight;
}

double QORPlateFECutting::GetTotalWeight() {
  double sum = 0.0;
  for (const double w : _Digits) sum += w;
  return sum;
}

void QORPlateFECutting::SetPreferredCutting(QORMathApproxCutting* iCutting) {
  _PreferredCutting = iCutting;
}

void QORPlateFECutting::SetMinimalRatio(double iRatio) {
  if (iRatio > 0.0) _InvMinimalRatio = 1.0 / iRatio;
}

int QORPlateFECutting::SetPreferredValues(int iNb, const double* iValues) {
  if (iNb < 1) return SurfGeoErrorMessg(" wrong values", 1, QOR_HERE);
  if (iValues == nullptr) return staticErrorPtrNULL(QOR_HERE, 1);
  const double eps = (_End - _Start) * kPreferredConfusion;
  std::vector<double> sorted(iValues, iValues + iNb);
  std::sort(sorted.begin(), sorted.end());
  _PreferredValues.clear();
  _PreferredValues.push_back(sorted.front());
  if (iNb == 2 && sorted[1] - sorted[0] <= eps) {
    // The first of the two as given is kept.
    _PreferredValues.front() = iValues[0];
    QORHYXOutput::GetOut() << " ---- NumberOfPrefValues = 2 ---> 1  : EspConfusion " << eps
                           << QORendl;
    return 0;
  }
  for (int k = 1; k < iNb; ++k)
    if (sorted[k] > _PreferredValues.back() + eps) _PreferredValues.push_back(sorted[k]);
  return 0;
}

double QORPlateFECutting::IntegrateWeight(double iA, double iB) {
  if (_Digits.empty()) return 0.0;
  if (!HasBoundaries() && _Scale * LengthEpsilon() > _CellWidth) return 0.0;
  const int ca = FindCell(iA);
  const int cb = FindCell(iB);
  if (ca == cb) return (iB - iA) * _Digits[ca] / CellWidth(ca);
  double sum = (CellUpper(ca) - iA) * _Digits[ca] / CellWidth(ca) +
               (iB - CellLower(cb)) * _Digits[cb] / CellWidth(cb);
  for (int c = ca + 1; c < cb; ++c) sum += _Digits[c];
  return sum;
}

double QORPlateFECutting::Solve(int iI0, int iI1, double iLo, double iHi, double iTarget,
                                const double* iCumul) {
  QOR_REQUIRE_AS(nullptr != iCumul, "NULL != Cumul");
  const int entries = iI1 - iI0 + 1 + (HasBoundaries() ? 0 : 1);
  const int middle = (iI1 - iI0 + 1) / 2;
  int k = -1;
  if (entries >= 2) {
    for (int j = 1; j < entries && k < 0; ++j)
      if (iTarget <= iCumul[j]) k = j - 1;
  }
  if (k < 0) {
    QORHYXOutput::GetOut() << " QORPlateFECutting::Solve Error " << QORendl;
    k = std::min(middle, std::max(entries - 2, 0));
  }
  double l = CellLower(iI0 + k);
  double u = CellUpper(iI0 + k);
  if (!IsOrdinaryKind()) {
    l = std::max(iLo, l);
    u = std::min(iHi, u);
  }
  const double cellWeight = entries >= 2 ? iCumul[k + 1] - iCumul[k] : 0.0;
  if (!(cellWeight > 0.0)) return 0.5 * (l + u);  // no weight to invert in that cell
  return l + (iTarget - iCumul[k]) / cellWeight * (u - l);
}

void QORPlateFECutting::ValuesAll(double iA, double iB, double* oValue) {
  Values(iA, iB, 1, oValue);
}

bool QORPlateFECutting::Values(double iA, double iB, int iNb, double* oValues) {
  if (oValues == nullptr) {
    TraceFailure("Erreur Ptr NULL");
    return false;
  }
  if (iNb < 1) return true;  // nothing to place
  const int ia = FindCell(iA);
  const int ib = FindCell(iB);
  const int m = HasBoundaries() ? ib - ia : ib - ia + 1;
  const double h = (iB - iA) / (iNb + 1);
  if (m < 2) {
    for (int k = 0; k < iNb; ++k) oValues[k] = iA + (k + 1) * h;
  } else {
    PlaceByWeight(iA, iB, iNb, oValues);
    if (!KeepMinimalRatio(iA, iB, iNb, oValues)) return false;
  }
  if (RoundsKnots()) Round(iA, iB, iNb, oValues);
  if (_PreferredCutting == nullptr) {
    if (_SnapCutting != nullptr) SnapAll(_SnapCutting, iA, iB, iNb, oValues);
    return true;
  }
  ConsultPreferredCuttings(iA, iB, iNb, oValues);
  return true;
}

// The knots equidistribute the weight of the cells of [a, b]: knot k sits where the
// cumulated weight reaches (k + 1)/(n + 1) of the whole.
void QORPlateFECutting::PlaceByWeight(double iA, double iB, int iNb, double* oValues) {
  const int ia = FindCell(iA);
  const int ib = FindCell(iB);
  const int m = HasBoundaries() ? ib - ia : ib - ia + 1;
  double fa = 1.0;
  double fb = 1.0;
  if (WeighsEndCells()) {
    fa = std::clamp((CellUpper(ia) - iA) / CellWidth(ia), 0.0, 1.0);
    fb = std::clamp((iB - CellLower(ib)) / CellWidth(ib), 0.0, 1.0);
  }
  // With boundaries the cell holding b is left out, yet its fraction weighs the last
  // cell taken.
  std::vector<double> cumul(static_cast<size_t>(m) + 1, 0.0);
  for (int j = 0; j < m; ++j) {
    double w = _Digits[ia + j];
    if (j == 0) w *= fa;
    if (j == m - 1) w *= fb;
    cumul[j + 1] = cumul[j] + w;
  }
  for (int k = 0; k < iNb; ++k)
    oValues[k] = Solve(ia, ib, iA, iB, (k + 1) * cumul[m] / (iNb + 1), cumul.data());
}

// Blending with the uniform knots a + (k + 1)h moves every interval I towards h linearly:
// I(α) = αh + (1 − α)I. The smallest α that brings every adjacent pair within the ratio r
// solves s(α) = r·l(α) for the worst pair.
bool QORPlateFECutting::KeepMinimalRatio(double iA, double iB, int iNb, double* ioValues) const {
  std::vector<double> intervals(static_cast<size_t>(iNb) + 1);
  intervals[0] = ioValues[0] - iA;
  for (int k = 1; k < iNb; ++k) intervals[k] = ioValues[k] - ioValues[k - 1];
  intervals[iNb] = iB - ioValues[iNb - 1];
  if (intervals[0] < 0.0 || intervals[iNb] < 0.0) {
    TraceFailure("Values Intervalle negatif !");
    return false;
  }
  const double r = _InvMinimalRatio;
  if (!(r > 0.0)) return true;  // no minimal ratio was ever given
  const double h = (iB - iA) / (iNb + 1);
  double alpha = 0.0;
  for (int k = 0; k < iNb; ++k) {
    const double s = std::min(intervals[k], intervals[k + 1]);
    const double l = std::max(intervals[k], intervals[k + 1]);
    if (s / l < r) alpha = std::max(alpha, (l * r - s) / ((h - s) - (h - l) * r));
  }
  if (alpha > 1.0) {
    QORHYXOutput::GetOut() << "QORPlateFECutting::Values alphamax > 1 !!" << QORendl;
    return false;
  }
  if (alpha > 0.0)
    for (int k = 0; k < iNb; ++k)
      ioValues[k] = alpha * (iA + (k + 1) * h) + (1.0 - alpha) * ioValues[k];
  return true;
}

// Thousandths of the interval, computed in single precision as the recorded runs were.
void QORPlateFECutting::Round(double iA, double iB, int iNb, double* ioValues) const {
  for (int k = 0; k < iNb; ++k) {
    float t = static_cast<float>((ioValues[k] - iA) / (iB - iA));
    t = std::floor(t * kRoundingParts + 0.5f) / kRoundingParts;
    ioValues[k] = iA + static_cast<double>(t) * (iB - iA);
  }
}

// Each knot may move to a value of iCutting within a third of its distance to the knots
// (or ends) around it, as they were before the loop.
void QORPlateFECutting::SnapAll(QORMathApproxCutting* iCutting, double iA, double iB, int iNb,
                                double* ioValues) {
  const std::vector<double> e = Framed(iA, ioValues, iNb, iB);
  for (int k = 0; k < iNb; ++k) {
    const double d = std::min(ioValues[k] - e[k], e[k + 2] - ioValues[k]) / 3.0;
    iCutting->ValuesAll(ioValues[k] - d, ioValues[k] + d, &ioValues[k]);
  }
}

// A knot snaps to its nearest preferred value when that value is nearer than the knot's
// neighbour on its side, and clearly nearer than the next candidate; each value serves
// one knot.
void QORPlateFECutting::SnapToPreferredValues(double iA, double iB, int iNb,
                                              double* ioValues) const {
  const double tol = _Scale * LengthEpsilon();
  const double h = (iB - iA) / (iNb + 1);
  const double margin =
      std::min(kPreferredMargin * (ioValues[0] - iA), kPreferredMargin * (iB - ioValues[iNb - 1]));
  const auto first = std::find_if(_PreferredValues.begin(), _PreferredValues.end(),
                                  [&](double p) { return p >= iA + margin; });
  const auto last =
      std::find_if(first, _PreferredValues.end(), [&](double p) { return p > iB - margin; });
  std::vector<double> usable(first, last);
  for (int k = 0; k < iNb && !usable.empty(); ++k) {
    const double x = ioValues[k];
    size_t ip = 0;
    for (size_t i = 1; i < usable.size(); ++i)
      if (std::abs(x - usable[i]) < std::abs(x - usable[ip])) ip = i;
    const double p = usable[ip];
    const double dmin = std::abs(x - p);
    if (dmin > h) continue;
    double nb = 2.0 * h;
    double d2 = 2.0 * h;
    if (p <= x) {
      if (k > 0) nb = std::abs(p - ioValues[k - 1]);
      if (ip + 1 < usable.size()) d2 = std::abs(x - usable[ip + 1]);
    } else {
      if (k < iNb - 1) nb = std::abs(p - ioValues[k + 1]);
      if (ip > 0) d2 = std::abs(x - usable[ip - 1]);
    }
    if (dmin <= nb && std::abs(dmin - d2) / std::max({dmin, tol, d2}) > kSnapDistinction) {
      ioValues[k] = p;
      usable.erase(usable.begin() + static_cast<std::ptrdiff_t>(ip));
    }
  }
}

void QORPlateFECutting::ConsultPreferredCuttings(double iA, double iB, int iNb, double* ioValues) {
  if (!_PreferredValues.empty()) SnapToPreferredValues(iA, iB, iNb, ioValues);
  const std::vector<double> e = Framed(iA, ioValues, iNb, iB);
  for (int k = 0; k < iNb; ++k) {
    const double x = ioValues[k];
    const double d = std::min(x - e[k], e[k + 2] - x) / 3.0;
    _PreferredCutting->ValuesAll(x - d, x + d, &ioValues[k]);
    if (std::abs(ioValues[k] - x) < _Scale * kUnmovedKnot && _SnapCutting != nullptr)
      _SnapCutting->ValuesAll(x - d, x + d, &ioValues[k]);
  }
}
