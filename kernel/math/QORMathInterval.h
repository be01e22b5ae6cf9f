#pragma once
#include "system/QORExport.h"

/// An interval of a parameter, from iLow to iHigh. Its bounds keep their order: an
/// interval whose low bound exceeds its high one is run backwards, and an integral over
/// it changes sign.
class QOR_KERNEL_API QORMathInterval {
 public:
  constexpr QORMathInterval() noexcept = default;
  constexpr QORMathInterval(double iLow, double iHigh) noexcept : _Low(iLow), _High(iHigh) {}
  constexpr double GetLow() const noexcept { return _Low; }
  constexpr double GetHigh() const noexcept { return _High; }
  /// High − low, signed.
  constexpr double GetLength() const noexcept { return _High - _Low; }

 private:
  double _Low = 0.0;
  double _High = 0.0;
};
