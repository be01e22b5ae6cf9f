#pragma once
#include "math/QORMathPoint.h"
#include "system/QORList.h"

class QORHYXOutput;

/// A borehole: a polyline of sample points through layered ground, each tagged with the
/// rock met from that point on (the rock of point i is the rock of the segment from
/// point i to point i + 1). A rock id is the 1-based position of the rock's name in the
/// rock-mesh extractor's list of names.
class QORGeoBorehole {
 public:
  /// iNb points and ids (a negative count is none). iFirstClosed, iLastClosed: 0 when
  /// that end point is open (not a real contact), otherwise closed.
  QORGeoBorehole(const QORMathPoint* iPoints, const int* iRockIds, short iNb,
                 unsigned short iFirstClosed, unsigned short iLastClosed);
  ~QORGeoBorehole();
  QORGeoBorehole(const QORGeoBorehole&) = delete;
  QORGeoBorehole& operator=(const QORGeoBorehole&) = delete;

  /// Valid when every rock occupies one run of consecutive points; computed once.
  bool IsValid();
  /// Appends the points where the borehole enters and leaves the rocks of iRockIds, in
  /// turn; a run that reaches the last point has no exit point. *oFirstClosed is false
  /// when the first entry is the open first point, *oLastClosed when the last exit is the
  /// open last point. @return 0.
  int GetBoundaryPoints(const int* iRockIds, short iNbRocks, QORListValQORMathPoint& oPoints,
                        bool* oFirstClosed, bool* oLastClosed) const;
  /// Appends points spread along each segment longer than iMinLength whose rock is not in
  /// iRockIds: max(1, iMaxPerSegment) of them, or with iStep > 0 one per iStep (plus
  /// one, rounded) up to iMaxPerSegment. @return 0.
  int SampleSegments(const int* iRockIds, short iNbRocks, double iMinLength, short iMaxPerSegment,
                     QORListValQORMathPoint& oPoints, double iStep) const;
  double GetHalfMaxSegmentLength() const noexcept { return _HalfMaxSegmentLength; }
  /// 1e301 when there is no segment.
  double GetMinSegmentLength() const noexcept { return _MinSegmentLength; }
  /// Two lines per segment, its two points with the segment's rock name. @return 0.
  int DumpSegments(QORHYXOutput& ioOut, const QORUnicodeString& iPrefix,
                   QORListValQORUnicodeString& iRockNames) const;

  short GetNbPoints() const noexcept { return _NbPoints; }
  /// Point iIndex, from 1.
  const QORMathPoint& GetPoint(int iIndex) const { return _Points[iIndex]; }
  bool IsFirstClosed() const noexcept { return _FirstClosed != 0; }
  bool IsLastClosed() const noexcept { return _LastClosed != 0; }

  /// The length of a borehole without segment.
  static constexpr double kNoSegment = 1e301;

 private:
  void ComputeSegmentLengths();
  static bool InSet(int iId, const int* iRockIds, short iNbRocks);

  QORRawCollint _RockIds;
  QORListValQORMathPoint _Points;
  QORRawCollint _InitialRockIds;
  QORListValQORMathPoint _InitialPoints;
  short _NbPoints = 0;
  unsigned short _FirstClosed = 1;
  unsigned short _LastClosed = 1;
  short _Validity = -1;
  double _HalfMaxSegmentLength = 0.0;
  double _MinSegmentLength = kNoSegment;
};
