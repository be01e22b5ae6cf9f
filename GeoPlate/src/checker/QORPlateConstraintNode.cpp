/*
 * Collects the curve constraints that meet at one point into parallel lists, refusing duplicates,
 * and sizes the two vector sets to match.
 */
#include "GeoPlate/src/checker/QORPlateConstraintNode.h"

void QORPlateConstraintNode::AddConstraint(int iIndex, int iFlag, double iParam, double iOtherValue,
                                           const QORMathPoint& iPoint, double iValue) {
  if (_Indices.Locate(iIndex) != 0) return;
  _Indices.Append(iIndex);
  _Flags.Append(iFlag);
  _Params.Append(iParam);
  _OtherValues.Append(iOtherValue);
  _Points.Append(iPoint);
  const int n = _Indices.Size();
  if (iFlag == 0) {
    ++_NbOthers;
  } else {
    // Bound constraints lead: the first stays at 1, each later one takes position 2.
    const int p = _NbFlagged == 0 ? 1 : 2;
    // The five lists take the same swap, or an entry would mix two constraints. With A and B
    // unflagged, a flagged F appended at 3 changes places with A, giving F, B, A.
    _Indices.Swap(p, n);
    _Flags.Swap(p, n);
    _Params.Swap(p, n);
    _OtherValues.Swap(p, n);
    _Points.Swap(p, n);
    ++_NbFlagged;
  }
  if (iValue > _MaxValue) _MaxValue = iValue;
}

void QORPlateConstraintNode::ResetVectors() {
  const int n = Size();
  _Vectors1.SetNumberOfVectors(0);
  _Vectors2.SetNumberOfVectors(0);
  _Vectors1.SetNumberOfVectors(n);
  _Vectors2.SetNumberOfVectors(n);
}
