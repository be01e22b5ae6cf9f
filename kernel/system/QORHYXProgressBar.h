#pragma once
#include <functional>

#include "system/QORBaseUnknown.h"
#include "system/QORExport.h"

/// The progress bar an operator reports to, and through which the user interrupts it.
/// Counted (the creator holds the first reference).
///
/// A root bar passes each fraction done to its host's listener, which answers false to
/// interrupt. A sub-bar maps its own 0..maximum onto a range of its parent's percent
/// (0 to 95 for a solver under a builder) and answers what the parent answers. Once
/// interrupted, a bar answers false to every later report.
class QOR_KERNEL_API QORHYXProgressBar : public QORBaseUnknown {
 public:
  /// Receives the fraction done, in [0, 1], and the message (null for none); answers
  /// false when the user interrupts.
  using Listener = std::function<bool(double iFraction, const char* iMessage)>;

  /// A root bar; without a listener it is never interrupted.
  explicit QORHYXProgressBar(Listener iListener = {});
  /// A sub-bar over [iLowPercent, iHighPercent] of iParent, on which it takes a reference.
  QORHYXProgressBar(QORHYXProgressBar* iParent, double iLowPercent, double iHighPercent);

  const char* IsA() const override { return "QORHYXProgressBar"; }
  unsigned char IsAKindOf(const char* iClassName) const override;

  /// Reports iValue done out of iMaximum (clamped to [0, iMaximum]; a maximum of 0 or
  /// below counts as done). iMode is unused.
  /// @return false when the user has interrupted.
  bool SetProgress(double iValue, double iMaximum, int iMode = 0, const char* iMessage = nullptr);

  bool IsInterrupted() const noexcept { return _Interrupted; }
  /// The fraction last reported, in [0, 1].
  double GetFraction() const noexcept { return _Fraction; }

 protected:
  ~QORHYXProgressBar() override;

 private:
  Listener _Listener;
  QORHolder<QORHYXProgressBar> _Parent;
  double _LowPercent = 0.0;
  double _HighPercent = 100.0;
  double _Fraction = 0.0;
  bool _Interrupted = false;
};
