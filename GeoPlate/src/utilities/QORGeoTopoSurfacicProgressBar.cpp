/*
 * Spreads a set number of callback calls over an amount of work: Set fixes the thresholds, and
 * Increased takes the cumulative work and fires the callback for the thresholds it has reached.
 */
#include "QORGeoTopoSurfacicProgressBar.h"

#include "QORSurfGeoErrorMessg.h"
#include "system/QORSourcePath.h"
#include "system/QORStatus.h"

QORGeoTopoSurfacicProgressBar::QORGeoTopoSurfacicProgressBar(Function iFunction,
                                                             unsigned short iNbCalls,
                                                             unsigned short iTotal) {
  Set(iFunction, iNbCalls, iTotal);
}

QORGeoTopoSurfacicProgressBar::~QORGeoTopoSurfacicProgressBar() {
  _Function = nullptr;
}

short QORGeoTopoSurfacicProgressBar::Set(Function iFunction, unsigned short iNbCalls,
                                         unsigned short iTotal) {
  // A refusal leaves an earlier setup unchanged.
  if (!iFunction || iNbCalls == 0 || iTotal < iNbCalls)
    return static_cast<short>(
        SurfGeoErrorMessg(" Impossible d'initialiser ProgressBar", kFailure, QOR_HERE));
  _Function = iFunction;
  _CallsLeft = iNbCalls;
  // The rest of the division is kept for the last call, so that it falls on iTotal: 3 calls over
  // 10 fire at 3, 6 and 10.
  _Remainder = static_cast<unsigned short>(iTotal % iNbCalls);
  _Increment = static_cast<unsigned short>(iTotal / iNbCalls);
  _NextThreshold = _Increment;
  return 0;
}

short QORGeoTopoSurfacicProgressBar::Increased(unsigned short iWork) {
  if (_NextThreshold == 0 || !_Function) return 1;
  while (_NextThreshold <= iWork) {
    _NextThreshold += _Increment;
    _Function();
    --_CallsLeft;
    if (_CallsLeft == 1) _NextThreshold += _Remainder;
  }
  return 0;
}
