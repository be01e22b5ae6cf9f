#pragma once
#include <algorithm>
#include <vector>

#include "nurbs/QORKnotVector.h"
#include "system/QORBaseUnknown.h"

/// The loaded arrays of a linear-constraint container (scalar or XYZ, surface or curve):
/// each array with its tolerances, the stamps read when it was added, and the offset of
/// its first constraint in the containers' flat weight arrays.
template <class CArray>
struct QORFELinearArray {
  QORHolder<CArray> array;
  std::vector<double> tolerances;
  int stamp = 0;
  std::vector<int> valueStamps;      // per constraint, of its pinpoint array
  std::vector<int> structureStamps;  // per constraint, of its pinpoint array
  int count = 0;
  int offset = 0;
};

/// The one stamp scan of the linear-constraint containers: from the stored status, an
/// array whose own stamp moved, or a constraint whose pinpoints moved in structure, gives
/// 1 (assemble again); a moved value stamp gives 2 (second member only), also over a 1
/// found on the same constraint. The scan stops at the first 1. The stored stamps are
/// never refreshed. oMissing is set when a pinpoint array is missing.
template <class CArray, class PPCArray>
int QORFEScanStamps(const std::vector<QORFELinearArray<CArray>>& iArrays, int iStatus,
                    bool& oMissing) {
  oMissing = false;
  int s = iStatus;
  if (iArrays.empty() || s == 1) return s;
  for (const QORFELinearArray<CArray>& a : iArrays) {
    if (s == 1) break;
    int stamp = 0;
    a.array->GetStamp(stamp);
    if (stamp != a.stamp) s = 1;
    for (int k = 0; k < a.count && s != 1; ++k) {
      PPCArray* ppcs = nullptr;
      a.array->GetPPCArray(k, ppcs);
      if (!ppcs) {
        oMissing = true;
        return s;
      }
      int structure = 0, value = 0;
      ppcs->GetStructureStamp(structure);
      if (structure != a.structureStamps[k]) s = 1;
      ppcs->GetValueStamp(value);
      if (value != a.valueStamps[k]) s = 2;
    }
  }
  return s;
}

/// The first vertex (from 1) of the arc of t, −1 without knot vector.
inline int QORFEFirstVertexOf(const QORKnotVector* iKnots, double t) {
  return iKnots ? iKnots->FirstVertexForOneArc(iKnots->SearchArcFromParameter(t)) : -1;
}

/// The one band width rule of the linear constraints: the diagonals a constraint needs in
/// one direction are those that cover the supports of all its pinpoints, at least iBand:
/// max(iBand, max(first + degree) − min(first)).
class QORFESpan {
 public:
  explicit QORFESpan(int iDegree) : _Degree(iDegree) {}
  void Add(int iFirst) {
    _Min = std::min(_Min, iFirst);
    _Max = std::max(_Max, iFirst + _Degree);
  }
  int Band(int iBand) const { return _Min > _Max ? iBand : std::max(iBand, _Max - _Min); }

 private:
  int _Degree;
  int _Min = 1 << 30;
  int _Max = -(1 << 30);
};
