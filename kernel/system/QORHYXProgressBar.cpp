#include "system/QORHYXProgressBar.h"

#include <algorithm>
#include <cstring>

QORHYXProgressBar::QORHYXProgressBar(Listener iListener) : _Listener(std::move(iListener)) {}

QORHYXProgressBar::QORHYXProgressBar(QORHYXProgressBar* iParent, double iLowPercent,
                                     double iHighPercent)
    : _Parent(QORHolder<QORHYXProgressBar>::Share(iParent)),
      _LowPercent(iLowPercent),
      _HighPercent(iHighPercent) {}

QORHYXProgressBar::~QORHYXProgressBar() = default;

unsigned char QORHYXProgressBar::IsAKindOf(const char* iClassName) const {
  return (iClassName && std::strcmp(iClassName, "QORHYXProgressBar") == 0) ||
                 QORBaseUnknown::IsAKindOf(iClassName)
             ? 1
             : 0;
}

bool QORHYXProgressBar::SetProgress(double iValue, double iMaximum, int iMode,
                                    const char* iMessage) {
  if (_Interrupted) return false;
  // The clamp lets a NaN through; it counts as nothing done.
  _Fraction = iMaximum > 0.0 ? std::clamp(iValue / iMaximum, 0.0, 1.0) : 1.0;
  if (!(_Fraction >= 0.0)) _Fraction = 0.0;
  bool goOn = true;
  if (_Parent)
    goOn = _Parent->SetProgress(_LowPercent + (_HighPercent - _LowPercent) * _Fraction, 100.0,
                                iMode, iMessage);
  else if (_Listener)
    goOn = _Listener(_Fraction, iMessage);
  _Interrupted = !goOn;
  return goOn;
}
