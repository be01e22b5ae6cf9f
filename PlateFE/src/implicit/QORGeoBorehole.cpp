/*
 * Keeps one borehole as parallel lists of points and rock ids and answers questions about its runs
 * of rock: whether each rock forms a single run, where a set of rocks is entered and left, and
 * which sample points lie in the other rocks. The constructor copies the caller's arrays and
 * measures the segments once; the queries then walk the lists from index 1. Loops over segments
 * stop one short of the last point, whose rock id starts no segment.
 */
#include "PlateFE/src/implicit/QORGeoBorehole.h"

#include <algorithm>

#include "system/QORHYXOutput.h"

QORGeoBorehole::QORGeoBorehole(const QORMathPoint* iPoints, const int* iRockIds, short iNb,
                               unsigned short iFirstClosed, unsigned short iLastClosed)
    : _NbPoints(std::max<short>(iNb, 0)), _FirstClosed(iFirstClosed), _LastClosed(iLastClosed) {
  // The caller's arrays count from 0 and the lists from 1, so iPoints[0] becomes _Points[1]. With
  // a count of 0 neither array is read.
  for (int i = 0; i < _NbPoints; ++i) {
    _RockIds.Append(iRockIds[i]);
    _Points.Append(iPoints[i]);
    _InitialRockIds.Append(iRockIds[i]);
    _InitialPoints.Append(iPoints[i]);
  }
  ComputeSegmentLengths();
}

QORGeoBorehole::~QORGeoBorehole() {
  _RockIds.RemoveAll();
  _Points.RemoveAll();
  _InitialRockIds.RemoveAll();
  _InitialPoints.RemoveAll();
  _NbPoints = 0;
  _HalfMaxSegmentLength = 0.0;
  _FirstClosed = _LastClosed = 1;
}

// Made to run once, from the constructor: the longest length is gathered in _HalfMaxSegmentLength,
// then halved in place. Lengths 4 and 10 give a half maximum of 5 and a minimum of 4.
void QORGeoBorehole::ComputeSegmentLengths() {
  for (int i = 1; i < _NbPoints; ++i) {
    const double d = _Points[i].DistanceTo(_Points[i + 1]);
    _HalfMaxSegmentLength = std::max(_HalfMaxSegmentLength, d);
    _MinSegmentLength = std::min(_MinSegmentLength, d);
  }
  _HalfMaxSegmentLength *= 0.5;
}

bool QORGeoBorehole::InSet(int iId, const int* iRockIds, short iNbRocks) {
  for (int r = 0; r < iNbRocks; ++r)
    if (iRockIds[r] == iId) return true;
  return false;
}

bool QORGeoBorehole::IsValid() {
  if (_Validity < 0) {
    _Validity = 1;
    for (int r = 1; r <= _InitialRockIds.Size() && _Validity; ++r) {
      const int rock = _InitialRockIds[r];
      if (_InitialRockIds.Locate(rock) != r) continue;  // each distinct rock once
      bool inside = false;
      int collected = 0;
      // Counts the changes between in and out of the rock. Ids 1 1 2 give rock 1 two changes, an
      // entry and an exit; ids 1 2 1 give it three, the third being a second entry, which makes
      // the borehole invalid.
      for (int i = 1; i <= _NbPoints; ++i) {
        const bool ofRock = _RockIds[i] == rock;
        if (ofRock != inside) ++collected, inside = ofRock;
      }
      if (collected > 2) _Validity = 0;
    }
  }
  return _Validity > 0;
}

int QORGeoBorehole::GetBoundaryPoints(const int* iRockIds, short iNbRocks,
                                      QORListValQORMathPoint& oPoints, bool* oFirstClosed,
                                      bool* oLastClosed) const {
  *oFirstClosed = *oLastClosed = true;
  bool inside = false;
  for (int i = 1; i <= _NbPoints; ++i) {
    const bool inSet = InSet(_RockIds[i], iRockIds, iNbRocks);
    if (inSet && !inside) {
      oPoints.Append(_Points[i]);
      inside = true;
      if (i == 1 && _FirstClosed == 0) *oFirstClosed = false;
    } else if (!inSet && inside) {
      // The exit is the first point of the next rock, where the run's last segment ends. Ids 1 2 2
      // 3 with rock 2 asked for give points 2 and 4.
      oPoints.Append(_Points[i]);
      inside = false;
      if (i == _NbPoints && _LastClosed == 0) *oLastClosed = false;
    }
  }
  return 0;
}

int QORGeoBorehole::SampleSegments(const int* iRockIds, short iNbRocks, double iMinLength,
                                   short iMaxPerSegment, QORListValQORMathPoint& oPoints,
                                   double iStep) const {
  if (_NbPoints < 2) return 0;
  int k = std::max<int>(1, iMaxPerSegment);
  for (int i = 1; i < _NbPoints; ++i) {
    if (InSet(_RockIds[i], iRockIds, iNbRocks)) continue;
    const QORMathPoint& a = _Points[i];
    const QORMathPoint& b = _Points[i + 1];
    const double d = a.DistanceTo(b);
    if (!(d > iMinLength)) continue;
    if (iStep > 0.0)
      k = std::min(static_cast<int>(d / iStep + 1.5), static_cast<int>(iMaxPerSegment));
    // Dividing by k + 1 keeps the samples off both end points. With k = 3 the weights of a are
    // 0.25, 0.5 and 0.75, so the samples go from b back towards a.
    for (int j = 1; j <= k; ++j) {
      const double t = static_cast<double>(j) / (k + 1);
      oPoints.Append(QORMathPoint(t * a.GetX() + (1 - t) * b.GetX(),
                                  t * a.GetY() + (1 - t) * b.GetY(),
                                  t * a.GetZ() + (1 - t) * b.GetZ()));
    }
  }
  return 0;
}

int QORGeoBorehole::DumpSegments(QORHYXOutput& ioOut, const QORUnicodeString& iPrefix,
                                 QORListValQORUnicodeString& iRockNames) const {
  for (int i = 1; i < _NbPoints; ++i) {
    const int id = _RockIds[i];
    const QORUnicodeString name =
        id >= 1 && id <= iRockNames.Size() ? iRockNames[id] : QORUnicodeString();
    // An inner point is written for both of its segments, since each segment carries its own rock
    // name.
    for (int end : {i, i + 1}) {
      const QORMathPoint& p = _Points[end];
      ioOut << iPrefix << " " << p.GetX() << " " << p.GetY() << " " << p.GetZ() << " " << name
            << QORendl;
    }
  }
  return 0;
}
