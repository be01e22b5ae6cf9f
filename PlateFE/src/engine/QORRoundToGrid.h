#pragma once

/// iValue brought onto a grid of iSteps steps over [iLow, iHigh], so that the decisions
/// taken on it do not depend on the last bits of a computation: iLow at or below the low
/// bound, iHigh at or above the high one, else the nearest grid value (its fraction of the
/// range rounded to single precision), never below 1 / iSteps. iSteps below 1e-12 leaves
/// the value as it is.
double RoundToGrid(const double* iValue, const double* iLow, const double* iHigh, double iSteps);

/// The same on values.
inline double RoundToGrid(double iValue, double iLow, double iHigh, double iSteps) {
  return RoundToGrid(&iValue, &iLow, &iHigh, iSteps);
}
