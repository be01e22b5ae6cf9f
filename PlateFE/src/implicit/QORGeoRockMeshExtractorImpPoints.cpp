// The geometric half of the rock-mesh extractor: contacts, distances to the rock's inner
// segments, generated points, the interpolation check and the anisotropy estimate.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "PlateFE/src/implicit/QORGeoBorehole.h"
#include "PlateFE/src/implicit/QORGeoRockMeshExtractorImp.h"
#include "QORSurfGeoErrorMessg.h"
#include "engines/QORMathIsoMeshExtractor.h"
#include "math/QORMath3x3Matrix.h"
#include "math/QORMathConstants.h"
#include "math/QORMathTransformation.h"
#include "math/QORTolerance.h"
#include "system/QORDebug.h"
#include "system/QORErrorFrame.h"
#include "system/QORHYXOutput.h"
#include "system/QORStatus.h"

namespace {

constexpr double kNoMinimalSegment = 1e160;  // the shortest segment when there is none
// An outside candidate lies this part of half its pair beyond each closed end.
constexpr double kOutsideReach = 0.61;
// A candidate nearer the rock than this part of its value is dropped; below the second
// part it takes its true distance (or is dropped when distances ignore the anisotropy).
constexpr double kSkipBelow = 0.01;
constexpr double kLowerBelow = 0.99;
constexpr int kFewOutsidePoints = 9;  // below this many, spread samples are added
constexpr int kSpreadSamples = 6;
// Spread samples nearer the rock than this many mean spacings are not taken.
constexpr double kThresholdSpacing = 1.5;
constexpr double kNullEigenvalue = 0.001;  // a smaller inertia is a missing direction
constexpr double kEigenCheck = 0.001;      // relative residual of an eigenvector
constexpr double kTinyRatio = 1e-15;       // a middle ratio below it gives no quotient
constexpr double kUpperBoundWithoutTolerance = 10000.0;

// Compensated summation.
struct Kahan {
  double sum = 0.0, carry = 0.0;
  void Add(double v) {
    const double y = v - carry, t = sum + y;
    carry = (t - sum) - y;
    sum = t;
  }
};

QORMathPoint Mapped(const QORMathTransformation* t, const QORMathPoint& p) {
  return t ? *t * p : p;
}

}  // namespace

int QORGeoRockMeshExtractorImp::NbPointsPerSegment() const {
  if (!QORMathDebug::_isSetEnv("QORImplicit_NbPoints")) return 1;
  const int n = std::max(1, QORMathDebug::_integerGetEnv("QORImplicit_NbPoints"));
  QORHYXOutput::GetOut() << "NbP = QORImplicit_NbPoints = " << n << QORendl;
  return n;
}

std::vector<int> QORGeoRockMeshExtractorImp::RockIdsToExtract() const {
  std::vector<int> ids;
  for (const QORUnicodeString& name : _RocksToExtract) ids.push_back(_RockNames.Locate(name));
  return ids;
}

int QORGeoRockMeshExtractorImp::SelectPoints(double iMaxAnisotropy) {
  return QORCallInFrame(kNotAvailable,
                        [this, iMaxAnisotropy] { return SelectPointsUnframed(iMaxAnisotropy); });
}

int QORGeoRockMeshExtractorImp::SelectPointsUnframed(double iMaxAnisotropy) {
  if (_PointsSelected) return 0;
  _EndPoints.RemoveAll(), _EndValues.RemoveAll(), _EndClosed.RemoveAll();
  _SamplePoints.RemoveAll(), _SampleCounts.RemoveAll();
  const std::vector<int> ids = RockIdsToExtract();
  const short nbIds = static_cast<short>(ids.size());
  const double minLength = _ValueToleranceSet ? _ValueTolerance : LengthEpsilon();
  for (QORGeoBorehole* b : _Boreholes) {
    QORListValQORMathPoint found;
    bool firstClosed = true, lastClosed = true;
    b->GetBoundaryPoints(ids.data(), nbIds, found, &firstClosed, &lastClosed);
    // A run that reaches the last point has no exit: the last point closes it, as its
    // own end says; an entry at the last point itself is no run at all.
    bool closeWithLast = false;
    if (found.Size() % 2 == 1) {
      if (found[found.Size()] == b->GetPoint(b->GetNbPoints()))
        found.RemovePosition(found.Size());
      else
        closeWithLast = true;
    }
    for (int i = 1; i <= found.Size(); ++i) {
      const bool open =
          (i == 1 && !firstClosed) || (i == found.Size() && !closeWithLast && !lastClosed);
      _EndPoints.Append(found[i]), _EndValues.Append(0.0), _EndClosed.Append(open ? 0 : 1);
    }
    if (closeWithLast)
      _EndPoints.Append(b->GetPoint(b->GetNbPoints())), _EndValues.Append(0.0),
          _EndClosed.Append(b->IsLastClosed() ? 1 : 0);
    QORListValQORMathPoint samples;
    const int nbP = NbPointsPerSegment();
    b->SampleSegments(ids.data(), nbIds, minLength, static_cast<short>(nbP + 6), samples,
                      _SpacingStep);
    for (const QORMathPoint& p : samples) _SamplePoints.Append(p);
    _SampleCounts.Append(samples.Size());
  }
  if (_AutoAnisotropy)
    if (const int code = EstimateAnisotropy(iMaxAnisotropy); code != 0) return code;
  _InverseAnisotropy.reset();
  if (_DistanceWithAnisotropy) {
    QORMathTransformation t;
    GetTransformation(t);
    // A ratio of 0 makes the transformation singular: distances are then taken as they are.
    auto inverse = std::make_unique<QORMathTransformation>();
    if (t.GetInverse(*inverse) == 0) _InverseAnisotropy = std::move(inverse);
    QORHYXOutput::GetOut() << " *** DistanceWithAnisotropy ***" << QORendl;
  }
  _PointsSelected = true;
  return 0;
}

int QORGeoRockMeshExtractorImp::ComputeCharacteristicLength() {
  double smallest = kNoMinimalSegment, sum = 0.0;
  int counted = 0;
  for (const QORGeoBorehole* b : _Boreholes) {
    const double m = b->GetMinSegmentLength();
    if (m >= QORGeoBorehole::kNoSegment) continue;  // a single point has no segment
    smallest = std::min(smallest, m), sum += m, ++counted;
  }
  if (counted > 0) _CharacteristicLength = std::max(0.3 * smallest, sum / (100.0 * counted));
  return 0;
}

double QORGeoRockMeshExtractorImp::DistanceToInSegments(const QORMathPoint& iPoint) const {
  const QORMathTransformation* t = _InverseAnisotropy.get();
  const QORMathPoint q = Mapped(t, iPoint);
  const double r = std::clamp(_RatioForSpacingDistance, 0.0, 1.0);
  double best = HUGE_VAL;
  for (int k = 1; k + 1 <= _EndPoints.Size(); k += 2) {
    const QORMathPoint a = Mapped(t, _EndPoints[k]), b = Mapped(t, _EndPoints[k + 1]);
    const QORMathVector ab = b - a;
    const double length2 = ab.SquareNorm();
    const double s = length2 > 0.0 ? (q - a).Dot(ab) / length2 : 0.0;  // a layer without thickness
    const QORMathPoint foot = a + s * ab;
    double d = 0.0;
    if (s < 0.0 && _EndClosed[k])
      d = r * q.DistanceTo(a) + (1 - r) * foot.DistanceTo(a);
    else if (s > 1.0 && _EndClosed[k + 1])
      d = r * q.DistanceTo(b) + (1 - r) * foot.DistanceTo(b);
    else
      d = r * q.DistanceTo(a + std::clamp(s, 0.0, 1.0) * ab);
    best = std::min(best, d);
  }
  return best == HUGE_VAL ? 0.0 : best;
}

void QORGeoRockMeshExtractorImp::AddInPointsOnSegment(int iNb, const QORMathPoint& iA,
                                                      const QORMathPoint& iB, bool iClosedA,
                                                      bool iClosedB,
                                                      QORListValQORMathPoint& ioPoints,
                                                      QORRawColldouble& ioValues) const {
  const QORMathTransformation* t = _InverseAnisotropy.get();
  const QORMathPoint a = Mapped(t, iA), b = Mapped(t, iB);
  const double length = a.DistanceTo(b);
  for (int j = 1; j <= iNb; ++j) {
    const double s = static_cast<double>(j) / (iNb + 1);
    const QORMathPoint x = QORMathPoint() + (s * iA + (1 - s) * iB);
    const QORMathPoint mx = Mapped(t, x);
    double v = 0.0;
    if (s < 0.5)
      v = iClosedB ? s * length : (iClosedA ? a.DistanceTo(mx) * s : 0.0);
    else
      v = iClosedA ? (1 - s) * length : (iClosedB ? b.DistanceTo(mx) * (1 - s) : 0.0);
    if (v < _MinimalLength) break;
    ioPoints.Append(x), ioValues.Append(v);
  }
}

void QORGeoRockMeshExtractorImp::SelectSpreadPoints(const QORListValQORMathPoint& iPoints,
                                                    QORRawCollint& oIndices, int iNb) {
  oIndices.RemoveAll();
  const int n = iPoints.Size();
  if (n == 0) return;
  const int wanted = (iNb < 1 || iNb > n) ? n : iNb;
  QORMathVector centroid;
  for (const QORMathPoint& p : iPoints) centroid += QORMathVector(p) / n;
  const QORMathPoint g(centroid);
  int first = 0;
  double far = 0.0;
  for (int i = 1; i <= n; ++i)
    if (const double d = iPoints[i].SquareDistanceTo(g); d > far) far = d, first = i;
  if (first == 0) return;
  oIndices.Append(first);
  std::vector<double> nearest(n + 1, HUGE_VAL);
  while (oIndices.Size() < wanted) {
    const QORMathPoint& last = iPoints[oIndices[oIndices.Size()]];
    int best = 0;
    double bestDistance = 0.0;
    for (int i = 1; i <= n; ++i) {
      nearest[i] = std::min(nearest[i], iPoints[i].SquareDistanceTo(last));
      if (nearest[i] > bestDistance) bestDistance = nearest[i], best = i;
    }
    if (best == 0) break;
    oIndices.Append(best);
  }
}

// Inside points on each pair with a closed end, outside points beyond the closed ends,
// and spread samples of the other rocks when these are too few.
int QORGeoRockMeshExtractorImp::GeneratePoints() {
  const int nbP = NbPointsPerSegment();
  _SpacingStep = 0.0;
  AddInsidePoints(nbP);
  QORHYXOutput& out = QORHYXOutput::GetOut();
  int skipped = 0, lowered = 0;
  AddOutsideCandidates(skipped, lowered);
  if (_OutPoints.Size() < kFewOutsidePoints) AddSpreadSamples();
  if (skipped) out << skipped << " point(s) are skipped  " << QORendl;
  if (lowered) out << lowered << " point(s) are kept with a lower value " << QORendl;
  return 0;
}

// nbP inside points per pair, nbP + 2 candidates; the spacing is the mean pair length.
void QORGeoRockMeshExtractorImp::AddInsidePoints(int iNbP) {
  const int pairs = _EndPoints.Size() / 2;
  double total = 0.0;
  for (int k = 1; k + 1 <= _EndPoints.Size(); k += 2) {
    const QORMathPoint &a = _EndPoints[k], &b = _EndPoints[k + 1];
    const bool fa = _EndClosed[k] != 0, fb = _EndClosed[k + 1] != 0;
    if (fa || fb) {
      AddInPointsOnSegment(iNbP, a, b, fa, fb, _InPoints, _InValues);
      AddInPointsOnSegment(iNbP + 2, a, b, fa, fb, _CandidateInPoints, _CandidateInValues);
    }
    total += a.DistanceTo(b);
  }
  if (pairs > 0) _SpacingStep = total / pairs;
  QORHYXOutput::GetOut() << "Average IN = " << _SpacingStep << QORendl;
}

// Beyond each closed end, h = 0.305 |B - A| along the pair, a point of value -h (the
// anisotropic length when distances follow it); one that comes near another pair of the
// rock is dropped or takes its true distance.
void QORGeoRockMeshExtractorImp::AddOutsideCandidates(int& ioSkipped, int& ioLowered) {
  const QORMathTransformation* t = _InverseAnisotropy.get();
  for (int k = 1; k + 1 <= _EndPoints.Size(); k += 2) {
    const QORMathPoint &a = _EndPoints[k], &b = _EndPoints[k + 1];
    const double h = kOutsideReach * a.DistanceTo(b) * 0.5;
    if (_MinimalLength > h) continue;
    const double v = t ? -0.5 * kOutsideReach * Mapped(t, a).DistanceTo(Mapped(t, b)) : -h;
    QORMathVector u = b - a;
    u.Normalize();
    const auto tryCandidate = [&](const QORMathPoint& q) {
      const double d = DistanceToInSegments(q);
      if (d < kSkipBelow * std::abs(v)) return static_cast<void>(++ioSkipped);
      if (d < kLowerBelow * std::abs(v)) {
        ++ioLowered;
        _OutPoints.Append(q), _OutValues.Append(-d);
        return;
      }
      _OutPoints.Append(q), _OutValues.Append(v);
    };
    if (_EndClosed[k]) tryCandidate(a - h * u);
    if (_EndClosed[k + 1]) tryCandidate(b + h * u);
  }
}

// Six well-spread samples of the other rocks, those farther than the threshold, at minus
// their distance.
void QORGeoRockMeshExtractorImp::AddSpreadSamples() {
  QORHYXOutput& out = QORHYXOutput::GetOut();
  const double threshold = std::max(_ThresholdLength, kThresholdSpacing * _SpacingStep);
  out << "thresholdLength = " << threshold << QORendl;
  QORRawCollint spread;
  SelectSpreadPoints(_SamplePoints, spread, kSpreadSamples);
  for (int i : spread) {
    const QORMathPoint& p = _SamplePoints[i];
    const double d = DistanceToInSegments(p);
    if (d <= threshold) continue;
    _OutPoints.Append(p), _OutValues.Append(-d);
    out << p.GetX() << " " << p.GetY() << " " << p.GetZ() << " -> " << -d << QORendl;
  }
}

namespace {

// The groups of points checked against the fitted function, one after the other: the
// evaluation codes and the wrong points that count are summed, the values of the last
// group kept.
struct InterpolationCheck {
  InterpolationCheck(const QORMathIsoMeshExtractor& iExtractor, double iTol, double iBound)
      : extractor(iExtractor), tol(iTol), bound(iBound) {}

  const QORMathIsoMeshExtractor& extractor;
  QORHYXOutput& out = QORHYXOutput::GetOut();
  double tol;
  double bound;  // where the traced range of the wrong values starts
  int count = 0;
  QORRawColldouble values;

  // Evaluates a group and traces its wrong values, wrong(i, v) deciding for the value v of
  // the point i; false, the group untested, when the values are not one per point.
  template <class Wrong>
  bool Group(const QORListValQORMathPoint& iPoints, const char* iWhat, int iOpen,
             const char* iCountError, Wrong&& wrong) {
    const std::string header =
        " --- Check Interpolation on " + std::to_string(iPoints.Size()) + iWhat;
    out << header.c_str() << QORendl;
    if (iOpen) out << " Nb Open Extremites = " << iOpen << QORendl;
    count += extractor.EvalValues(iPoints, values);
    if (values.Size() != iPoints.Size()) {
      out << iCountError << values.Size() << QORendl;
      return false;
    }
    int nbWrong = 0;
    double low = bound, high = -bound;
    for (int i = 1; i <= values.Size(); ++i)
      if (wrong(i, values[i]))
        ++nbWrong, low = std::min(low, values[i]), high = std::max(high, values[i]);
    if (nbWrong)
      out << " NbWrong = " << nbWrong << ", Min = " << low << ", Max = " << high << QORendl;
    return true;
  }
};

}  // namespace

// The contacts should take the value 0, the inside points a positive one and the outside
// points and the samples of the other rocks a negative one. Wrong candidates and the worst
// wrong sample of each borehole are kept for the refinement, and counted.
int QORGeoRockMeshExtractorImp::CheckInterpolation() {
  if (!_Extractor) return kNotAvailable;
  const double tol = _ValueTolerance > 0.0 ? _ValueTolerance : _Extractor->GetValueTolerance();
  InterpolationCheck c(
      *_Extractor, tol,
      _Tolerance ? _Tolerance->GetUpperLengthBound() : kUpperBoundWithoutTolerance);
  int open = 0;
  const QORListValQORMathPoint closed = ClosedContacts(open);
  c.Group(closed, " extremities : nul values expected --- ", open,
          "Error in number END_Values : ", [&](int, double v) { return v * v > tol * tol; });
  c.Group(_InPoints, " points IN : positive values expected ---", 0,
          "Error in number IN_Values : ", [&](int, double v) { return v < -tol; });
  c.Group(_CandidateInPoints, " Candidate points IN : positive values expected ---", 0,
          "Error in number IN_Values : ", [&](int i, double v) {
            if (v >= tol) return false;
            _WrongCandidates.Append(i);
            ++c.count;
            return true;
          });
  c.Group(_OutPoints, " points OUT : negative values expected ---", 0,
          "Error in number OUT_Values : ", [&](int, double v) { return v > tol; });
  if (c.Group(_SamplePoints, "  middles of OUT segments : negative values expected ---", 0,
              "Error in number MID_Values : ", [&](int, double v) { return v > tol; }))
    c.count += AddWorstSamples(c.values, tol);
  return c.count;
}

QORListValQORMathPoint QORGeoRockMeshExtractorImp::ClosedContacts(int& oOpen) const {
  QORListValQORMathPoint closed;
  for (int i = 1; i <= _EndPoints.Size(); ++i)
    (_EndClosed[i] ? closed.Append(_EndPoints[i]) : static_cast<void>(++oOpen));
  return closed;
}

// The sample of largest value of each borehole goes to the wrong points when that value
// exceeds iTol. @return how many went.
int QORGeoRockMeshExtractorImp::AddWorstSamples(const QORRawColldouble& iValues, double iTol) {
  int added = 0;
  int at = 1;
  for (int group : _SampleCounts) {
    int worst = 0;
    double largest = -1.0;
    for (int i = at; i < at + group; ++i)
      if (iValues[i] > largest) largest = iValues[i], worst = i;
    if (worst && largest > iTol) _WrongPoints.Append(_SamplePoints[worst]), ++added;
    at += group;
  }
  return added;
}

namespace {

// Inertias below kNullEigenvalue are missing directions: a missing first or second
// takes the third (the largest), and with all three missing the body is isotropic.
// Otherwise each eigenvector is verified.
void RepairEigenvalues(const QORMath3x3Matrix& iInertia, double ioLambda[3],
                       const QORMathVector iVectors[3]) {
  QORHYXOutput& out = QORHYXOutput::GetOut();
  int nulls = 0;
  for (int i = 0; i < 3; ++i) nulls += ioLambda[i] < kNullEigenvalue ? 1 : 0;
  if (nulls == 3) {
    out << " ATTENTION : toutes les valeurs propres sont nulles !!" << QORendl;
    ioLambda[0] = ioLambda[1] = ioLambda[2] = 1.0;
  } else if (nulls > 0) {
    out << " ATTENTION : " << nulls << " valeur(s) propre(s) nulle(s) !!" << QORendl;
    for (int i = 0; i < 2; ++i)
      if (ioLambda[i] < kNullEigenvalue) ioLambda[i] = ioLambda[2];
  } else {
    static const char* const kErrors[3] = {" Erreur sur le premier vecteur propre ",
                                           " Erreur sur le deuxieme vecteur propre ",
                                           " Erreur sur le troisieme vecteur propre "};
    for (int i = 0; i < 3; ++i) {
      const double error = (iInertia * iVectors[i] - ioLambda[i] * iVectors[i]).Norm();
      if (error > (ioLambda[i] + kEigenCheck) * kEigenCheck) out << kErrors[i] << error << QORendl;
    }
  }
}

// The direction with its largest component positive, unless its most negative one is
// larger in magnitude.
QORMathVector Oriented(const QORMathVector& iDirection) {
  const double low = std::min({iDirection[0], iDirection[1], iDirection[2]}),
               high = std::max({iDirection[0], iDirection[1], iDirection[2]});
  return -low > std::abs(high) ? -iDirection : iDirection;
}

}  // namespace

// The weighted inertia of the contacts, each weighing half its pair's length, about their
// weighted centroid; 100 when the pairs have no length.
int QORGeoRockMeshExtractorImp::ContactInertia(QORMath3x3Matrix& oInertia) const {
  const int n = _EndPoints.Size();
  std::vector<double> weight(n + 1, 0.0);
  for (int k = 1; k + 1 <= n; k += 2)
    weight[k] = weight[k + 1] = 0.5 * _EndPoints[k].DistanceTo(_EndPoints[k + 1]);
  Kahan total, g[3];
  for (int i = 1; i <= n; ++i) {
    total.Add(weight[i]);
    for (int c = 0; c < 3; ++c) g[c].Add(weight[i] * _EndPoints[i][c]);
  }
  if (total.sum < LengthEpsilon())
    return SurfGeoErrorMessg(" Total Length is NULL ", 100, QOR_HERE);
  const QORMathPoint centre(g[0].sum / total.sum, g[1].sum / total.sum, g[2].sum / total.sum);
  Kahan products[3][3];
  for (int i = 1; i <= n; ++i) {
    const QORMathVector d = weight[i] * (_EndPoints[i] - centre);
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) products[r][c].Add(d[r] * d[c]);
  }
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) oInertia.SetValue(r, c, products[r][c].sum / n);
  return 0;
}

// The body's axes are the eigenvectors of the contacts' inertia: its ratios are the roots
// of the eigenvalues over the smallest root, capped at iMaxAnisotropy. The rotation has
// the middle, the largest and the smallest axis as its columns, right-handed.
int QORGeoRockMeshExtractorImp::EstimateAnisotropy(double iMaxAnisotropy) {
  QORHYXOutput& out = QORHYXOutput::GetOut();
  QORMath3x3Matrix inertia;
  if (const int code = ContactInertia(inertia); code != 0) return code;
  double lambda[3];
  QORMathVector vectors[3];
  const int found = inertia.EigenVectors(lambda, vectors);
  if (found < 3) {
    out << " Number of eigen values is " << found << QORendl;
    inertia.Dump(out);
    return SurfGeoErrorMessg(" Invalid Matrix of Inertia ", 100, QOR_HERE);
  }
  RepairEigenvalues(inertia, lambda, vectors);
  // Smallest, middle, largest.
  std::array<int, 3> order{0, 1, 2};
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return lambda[a] < lambda[b]; });
  const double root[3] = {std::sqrt(lambda[order[0]]), std::sqrt(lambda[order[1]]),
                          std::sqrt(lambda[order[2]])};
  out << " Sqrt Eigen values : " << root[0] << " " << root[1] << " " << root[2] << QORendl;
  double ratio[3];
  for (int i = 0; i < 3; ++i) ratio[i] = std::min(root[i] / root[0], iMaxAnisotropy);
  out << " Estimate Ratii " << ratio[0] << ", " << ratio[1] << ", " << ratio[2] << QORendl;
  QORMathVector dir[3];
  for (int i = 0; i < 3; ++i) dir[i] = Oriented(vectors[order[i]]);
  QORMathVector third = dir[0];
  if (dir[1].Cross(dir[2]).Dot(third) < 0.0) third = -third, third.Normalize();
  const double m[9] = {dir[1][0], dir[2][0], third[0],  dir[1][1], dir[2][1],
                       third[1],  dir[1][2], dir[2][2], third[2]};
  const QORMathTransformation rotation(m, QORMathVector());
  double a1 = 0, a2 = 0, a3 = 0;
  rotation.GetEulerAngles(a1, a2, a3);
  _AnisotropyAngles = {a1 * 180.0 / QORPI, a2 * 180.0 / QORPI, a3 * 180.0 / QORPI};
  _AnisotropyRatio = ratio[1];
  _AnisotropyB = ratio[2];
  if (ratio[1] > kTinyRatio) _AnisotropyA = ratio[2] / ratio[1];
  return 0;
}
