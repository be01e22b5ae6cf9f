/*
 * Forwards solve progress to a shared parent bar through a counter that gates the single sub-bar,
 * thins out the calls and mutes steps after the end.
 */
#include "PlateFE/src/engine/QORPlateProgressHolder.h"

#include <algorithm>
#include <new>

QORPlateProgressHolder::QORPlateProgressHolder(QORHYXProgressBar* iBar)
    : _Parent(QORHolder<QORHYXProgressBar>::Share(iBar)) {}

QORPlateProgressHolder::~QORPlateProgressHolder() = default;

QORHYXProgressBar* QORPlateProgressHolder::StartSubBar() {
  if (!_Parent || _Percent != 0) return nullptr;
  // Marked before the allocation, so a failed one also uses up the sub-bar; a holder that has
  // already stepped gives none either.
  _Percent = 1;
  return new (std::nothrow) QORHYXProgressBar(_Parent.get(), 0.0, kSubBarEnd);
}

bool QORPlateProgressHolder::StepProgress() {
  if (!_Parent || _Percent == kEnd) return true;
  _Percent = std::min(_Percent + 1, kLastStep);
  // The bar is asked every second step only: 2, 4, ..., 98, then 98 at every step.
  if (_Percent % 2 != 0) return true;
  return _Parent->SetProgress(_Percent, 100.0, 0, nullptr);
}

bool QORPlateProgressHolder::EndProgress() {
  _Percent = kEnd;
  if (!_Parent) return true;
  return _Parent->SetProgress(100.0, 100.0, 0, nullptr);
}

bool QORPlateProgressHolder::Finish() {
  if (!_Parent) return true;
  return _Parent->SetProgress(100.0, 100.0, 0, nullptr);
}
