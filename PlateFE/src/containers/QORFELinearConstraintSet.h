#pragma once
#include <algorithm>
#include <vector>

#include "engines/QORMathPlatePPCArray.h"
#include "math/QORMathPoint.h"
#include "nurbs/QORKnotVector.h"
#include "system/QORBaseUnknown.h"
#include "system/QORHYXOutput.h"

// The stamp scans, band widths and weight dumps that the constraint containers share.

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

/// One constraint of a surface linear-constraint container while it is read: its m
/// pinpoints converted (solver) and as stored (user), their order factors D_a, and its R
/// rows of coefficients.
struct QORFELinearTerm {
  std::vector<QORMathPlatePinpointConstraint> ppcs;
  std::vector<const QORMathPlatePinpointConstraint*> stored;
  std::vector<double> factors;  // D_a
  int rows = 0;
  int m = 0;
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

/// The one stamp scan of the pinpoint containers (surface or curve): a moved structure
/// stamp gives 1, a moved value stamp 2, also over a 1 of the same array; the scan stops
/// at the first array that ends with 1. The stored stamps are never refreshed, so a
/// changed array is reported at every later call; 0 when nothing moved or nothing is held.
template <class PinpointArrays>
int QORFEScanPinpointStamps(const PinpointArrays& iArrays) {
  int result = 0;
  for (const auto& a : iArrays) {
    int structure = 0, value = 0;
    a.array->GetStructureStamp(structure);
    if (structure != a.structureStamp) result = 1;
    a.array->GetValueStamp(value);
    if (value != a.valueStamp) result = 2;
    if (result == 1) break;
  }
  return result;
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

/// Γ·d, one vector of a linear-scalar grid applied to a three-component value.
inline double QORFEDot(const QORMathPoint& iGamma, const double iD[3]) {
  return iGamma.GetX() * iD[0] + iGamma.GetY() * iD[1] + iGamma.GetZ() * iD[2];
}

/// The weight dump of the linear-scalar containers (surface or curve): the current weights
/// one array a line, a break after every tenth; the previous ones likewise, in one run,
/// while accumulating.
template <class CArray>
void QORFEDumpScalarWeights(const std::vector<QORFELinearArray<CArray>>& iArrays,
                            const std::vector<double>& iCurrent,
                            const std::vector<double>& iPrevious, bool iAccumulate) {
  QORHYXOutput& out = QORHYXOutput::GetOut();
  out << " _LSCs W Current: " << QORendl;
  int count = 0;
  for (const QORFELinearArray<CArray>& a : iArrays) {
    for (int k = 0; k < a.count; ++k) {
      out << iCurrent[a.offset + k] << " ";
      if (++count % 10 == 0) out << QORendl;
    }
    out << QORendl;
  }
  if (!iAccumulate) return;
  out << " _LSCs W Prec: " << QORendl;
  count = 0;
  for (const QORFELinearArray<CArray>& a : iArrays)
    for (int k = 0; k < a.count; ++k) {
      out << iPrevious[a.offset + k] << " ";
      if (++count % 10 == 0) out << " " << QORendl;
    }
  out << " " << QORendl;
}
