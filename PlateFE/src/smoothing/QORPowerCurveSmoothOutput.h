#pragma once
#include <array>

class QORCurve;
class QORGeoObject;
class QORHYXStream;

/// The output record of a curve smoothing: written after a run, read back to validate a
/// replay or to show what was recorded.
///
///   short version (0), the result curve (one geometric object), max deviation,
///   max tangency deviation, mean deviation, percent ok (doubles), worst input point,
///   worst result point (three doubles each).
///
/// A read keeps the default of every item the stream cannot give.
struct QORPowerCurveSmoothOutput {
  static constexpr short kVersion = 0;

  short version = -25;
  QORCurve* curve = nullptr;  // in the stream's factory after a read; not owned
  double maxDeviation = 1e25;
  double maxTangencyDeviation = 0.5;
  double meanDeviation = 1e25;
  double percentOk = 0.0;
  std::array<double, 3> worstInput{};
  std::array<double, 3> worstResult{};

  /// @return false when the curve cannot be written (the stream then holds a partial
  /// record).
  bool Write(QORHYXStream& ioStream) const;
  /// The record at the read position. A block that is not a curve is removed and leaves
  /// curve null.
  static QORPowerCurveSmoothOutput Read(QORHYXStream& ioStream);
};

/// Removes an object read from a record that the record cannot use: from its factory, or
/// releases it when it has none.
void QORDiscardRecordObject(QORGeoObject* iObject);
