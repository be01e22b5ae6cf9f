#pragma once

#include "system/QORBaseUnknown.h"
#include "system/QORHYXProgressBar.h"

/// Holds a kernel progress bar for the plate code. The builder keeps one around the
/// caller's bar and derives from it a sub-bar over 0 to 95 % for the finite-element plate;
/// the solve engine keeps one around that sub-bar and steps it once per solve. A bar that
/// answers false means the user interrupted: the plate code then returns kInterrupted.
class QORPlateProgressHolder {
 public:
  /// Takes a reference to iBar (which may be null).
  explicit QORPlateProgressHolder(QORHYXProgressBar* iBar);
  /// Releases the bar.
  ~QORPlateProgressHolder();
  QORPlateProgressHolder(const QORPlateProgressHolder&) = delete;
  QORPlateProgressHolder& operator=(const QORPlateProgressHolder&) = delete;

  /// Once per holder with a bar: a new sub-bar over 0 .. 95 % of it, whose first reference
  /// the caller releases; null the second time, without a bar, or when memory runs out.
  QORHYXProgressBar* StartSubBar();
  /// One step: the counter climbs by 1 up to 98 and the bar is told every even value.
  /// @return false when the bar reports an interruption; true without a bar or after the end.
  bool StepProgress();
  /// The counter becomes 100 and the bar is told 100 %.
  /// @return false when the bar reports an interruption.
  bool EndProgress();
  /// Tells the bar 100 % without touching the counter.
  /// @return false when the bar reports an interruption.
  bool Finish();

  /// The last value reached (0 .. 98, then 100).
  int GetPercent() const noexcept { return _Percent; }

 private:
  static constexpr int kLastStep = 98;
  static constexpr int kEnd = 100;
  static constexpr double kSubBarEnd = 95.0;

  QORHolder<QORHYXProgressBar> _Parent;
  int _Percent = 0;
};
