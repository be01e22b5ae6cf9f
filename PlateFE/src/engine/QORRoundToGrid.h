#pragma once

/// iValue brought onto a grid of iNbSteps steps over [iMin, iMax], so that the decisions
/// taken on it do not depend on the last bits of a computation: iMin at or below the low
/// bound, iMax at or above the high one, else the nearest grid value (its fraction of the
/// range rounded to single precision), never below 1 / iNbSteps (a floor on the value
/// itself, whatever the range). iNbSteps below 1e-12 leaves the value as it is.
double RoundToGrid(const double& iValue, const double& iMin, const double& iMax, double iNbSteps);
