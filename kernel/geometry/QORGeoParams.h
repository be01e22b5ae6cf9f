#pragma once
#include <cmath>

#include "system/QORExport.h"

/// A parameter of a curve. Arithmetic is that of the real line: the parameter is the
/// value, and the curve it belongs to is the caller's business.
class QOR_KERNEL_API QORCrvParam {
 public:
  constexpr QORCrvParam() noexcept = default;
  constexpr explicit QORCrvParam(double iValue) noexcept : _Value(iValue) {}

  constexpr double GetParam() const noexcept { return _Value; }
  constexpr void SetParam(double iValue) noexcept { _Value = iValue; }
  /// The parameter at iRatio between iLow and iHigh: low + ratio (high − low), linear.
  constexpr void SetParam(double iRatio, const QORCrvParam& iLow,
                          const QORCrvParam& iHigh) noexcept {
    _Value = iLow._Value + iRatio * (iHigh._Value - iLow._Value);
  }
  inline void SetParam(double iRatio, const class QORCrvLimits& iLimits) noexcept;

  constexpr QORCrvParam operator+(double iStep) const noexcept {
    return QORCrvParam(_Value + iStep);
  }
  constexpr QORCrvParam& operator+=(double iStep) noexcept {
    _Value += iStep;
    return *this;
  }
  constexpr QORCrvParam operator-(double iStep) const noexcept {
    return QORCrvParam(_Value - iStep);
  }
  /// The difference of two parameters, as a double.
  constexpr double operator-(const QORCrvParam& iOther) const noexcept {
    return _Value - iOther._Value;
  }
  // The defaulted <=> compares its result with a literal 0, which clang-tidy 14 takes for
  // a null pointer: a false alarm.
  friend constexpr auto operator<=>(const QORCrvParam&,
                                    const QORCrvParam&) = default;  // NOLINT(modernize-use-nullptr)

 private:
  double _Value = 0.0;
};

/// The limits of a curve: a start and an end parameter. Default limits are empty;
/// limits whose start exceeds their end run backwards (low and high still order them).
class QOR_KERNEL_API QORCrvLimits {
 public:
  constexpr QORCrvLimits() noexcept = default;
  constexpr QORCrvLimits(const QORCrvParam& iStart, const QORCrvParam& iEnd) noexcept
      : _Start(iStart), _End(iEnd), _Empty(false) {}
  constexpr QORCrvLimits(double iStart, double iEnd) noexcept
      : _Start(iStart), _End(iEnd), _Empty(false) {}

  constexpr bool IsEmpty() const noexcept { return _Empty; }
  constexpr QORCrvParam GetStartParam() const noexcept { return _Start; }
  constexpr QORCrvParam GetEndParam() const noexcept { return _End; }
  constexpr QORCrvParam GetLow() const noexcept { return _Start <= _End ? _Start : _End; }
  constexpr QORCrvParam GetHigh() const noexcept { return _Start <= _End ? _End : _Start; }
  constexpr double GetLength() const noexcept { return _Empty ? 0.0 : GetHigh() - GetLow(); }
  constexpr bool Contains(double iT) const noexcept {
    return !_Empty && GetLow().GetParam() <= iT && iT <= GetHigh().GetParam();
  }
  friend constexpr bool operator==(const QORCrvLimits&, const QORCrvLimits&) = default;

 private:
  QORCrvParam _Start;
  QORCrvParam _End;
  bool _Empty = true;
};

inline void QORCrvParam::SetParam(double iRatio, const QORCrvLimits& iLimits) noexcept {
  SetParam(iRatio, iLimits.GetStartParam(), iLimits.GetEndParam());
}

/// A parameter (u, v) of a surface. The default is (0, 0).
class QOR_KERNEL_API QORSurParam {
 public:
  constexpr QORSurParam() noexcept = default;
  constexpr QORSurParam(double iU, double iV) noexcept : _U(iU), _V(iV) {}

  constexpr double GetParamU() const noexcept { return _U; }
  constexpr double GetParamV() const noexcept { return _V; }
  constexpr void GetParam(double& oU, double& oV) const noexcept { oU = _U, oV = _V; }
  constexpr void SetParam(double iU, double iV) noexcept { _U = iU, _V = iV; }
  /// The distance to iOther in the (u, v) plane.
  double DistanceTo(const QORSurParam& iOther) const noexcept {
    return std::hypot(iOther._U - _U, iOther._V - _V);
  }
  friend constexpr bool operator==(const QORSurParam& a, const QORSurParam& b) noexcept {
    return a._U == b._U && a._V == b._V;
  }

 private:
  double _U = 0.0;
  double _V = 0.0;
};

/// The one box of the (u, v) plane. Callers that order a box as (u min, u max, v min,
/// v max) or as (u min, v min, u max, v max) read it by name. A default box is empty.
struct QOR_KERNEL_API QORUVBox {
  double uMin = 1.0, uMax = -1.0, vMin = 1.0, vMax = -1.0;

  constexpr bool IsEmpty() const noexcept { return uMin > uMax || vMin > vMax; }
  constexpr void Add(double iU, double iV) noexcept {
    if (IsEmpty()) {
      uMin = uMax = iU, vMin = vMax = iV;
      return;
    }
    uMin = iU < uMin ? iU : uMin, uMax = iU > uMax ? iU : uMax;
    vMin = iV < vMin ? iV : vMin, vMax = iV > vMax ? iV : vMax;
  }
  constexpr bool Contains(double iU, double iV) const noexcept {
    return uMin <= iU && iU <= uMax && vMin <= iV && iV <= vMax;
  }
  constexpr double Width() const noexcept { return uMax - uMin; }
  constexpr double Height() const noexcept { return vMax - vMin; }
  friend constexpr bool operator==(const QORUVBox&, const QORUVBox&) = default;
};

/// The limits of a surface: a (u, v) box between a low and a high parameter.
class QOR_KERNEL_API QORSurLimits {
 public:
  constexpr QORSurLimits() noexcept = default;
  /// From two opposite corners, in any order.
  QORSurLimits(const QORSurParam& iFirst, const QORSurParam& iSecond) noexcept;
  constexpr explicit QORSurLimits(const QORUVBox& iBox) noexcept : _Box(iBox) {}

  /// Low u, low v, high u, high v.
  constexpr void GetExtremities(double& oLowU, double& oLowV, double& oHighU,
                                double& oHighV) const noexcept {
    oLowU = _Box.uMin, oLowV = _Box.vMin, oHighU = _Box.uMax, oHighV = _Box.vMax;
  }
  QORSurParam GetLow() const noexcept { return {_Box.uMin, _Box.vMin}; }
  QORSurParam GetHigh() const noexcept { return {_Box.uMax, _Box.vMax}; }
  constexpr const QORUVBox& GetBox() const noexcept { return _Box; }
  constexpr bool IsEmpty() const noexcept { return _Box.IsEmpty(); }
  constexpr bool Contains(double iU, double iV) const noexcept { return _Box.Contains(iU, iV); }
  friend constexpr bool operator==(const QORSurLimits&, const QORSurLimits&) = default;

 private:
  QORUVBox _Box;
};
