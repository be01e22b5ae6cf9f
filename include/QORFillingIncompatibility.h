#pragma once
#include "QORMorvaneExport.h"

/// The kinds of conflict between two constraints where they meet.
enum FillingIncompatibilityType : int {
  G0G0 = 0,  ///< the points are farther apart than the G0 tolerance
  G0G1 = 1,  ///< a tangent plane that the other constraint's curve leaves
  G1G1 = 2,  ///< two tangent planes that differ
  G2G0 = 3,  ///< a curvature that the other constraint's curve contradicts
  G2G2 = 4   ///< two curvatures that differ
};

/// One incompatibility between two curve constraints: their 1-based numbers, the
/// parameters of the meeting point on their curves on the surface, the half-widths of
/// the zones it affects in those parameters, and its size (a gap, an angle in degrees,
/// a curvature gap, or for an inner curve its influence length).
class QOR_MORVANE_API QORFillingIncompatibility {
 public:
  QORFillingIncompatibility() = default;

  int GetIndex1() const { return _Index1; }
  int GetIndex2() const { return _Index2; }
  double GetParam1() const { return _Param1; }
  double GetParam2() const { return _Param2; }
  double GetParamRadius1() const { return _ParamRadius1; }
  double GetParamRadius2() const { return _ParamRadius2; }
  double GetValue() const { return _Value; }
  FillingIncompatibilityType GetType() const { return _Type; }

  void SetIndex1(int iIndex) { _Index1 = iIndex; }
  void SetIndex2(int iIndex) { _Index2 = iIndex; }
  void SetParam1(double iParam) { _Param1 = iParam; }
  void SetParam2(double iParam) { _Param2 = iParam; }
  void SetParamRadius1(double iRadius) { _ParamRadius1 = iRadius; }
  void SetParamRadius2(double iRadius) { _ParamRadius2 = iRadius; }
  void SetValue(double iValue) { _Value = iValue; }
  void SetType(int iType) { _Type = static_cast<FillingIncompatibilityType>(iType); }

 private:
  int _Index1 = 0;
  int _Index2 = 0;
  double _Param1 = 0.0;
  double _Param2 = 0.0;
  double _ParamRadius1 = 0.0;
  double _ParamRadius2 = 0.0;
  double _Value = 0.0;
  FillingIncompatibilityType _Type = G0G0;
};
