#pragma once
#include "geometry/QORGeoParams.h"
#include "math/QORMathPoint.h"
#include "math/QORMathSetOfPoints.h"
#include "system/QORList.h"

/// A point of the parameter plane of the surface to deform where two or more curve
/// constraints cross or meet. The checker owns its nodes and reads and writes their
/// fields directly.
///
/// The five per-constraint lists have one entry per constraint, in the same order, from
/// 1; bound (flagged) constraints come first. `_Params` are contact parameters,
/// `_OtherValues` curve-on-surface parameters. The two vector sets count from 0.
class QORPlateConstraintNode {
 public:
  QORPlateConstraintNode() = default;

  /// Adds one constraint. Nothing changes when iIndex is already in the node. A flagged
  /// constraint is moved to position 1 (2 once a flagged one is there) by exchanging it
  /// with the entry it displaces. iValue raises `_MaxValue`.
  void AddConstraint(int iIndex, int iFlag, double iParam, double iOtherValue,
                     const QORMathPoint& iPoint, double iValue);
  /// Both vector sets: one null vector per constraint.
  void ResetVectors();

  /// The number of constraints, flagged or not.
  int Size() const noexcept { return _NbFlagged + _NbOthers; }

  int _NbFlagged = 0;              ///< constraints added with a non-zero flag
  int _NbOthers = 0;               ///< constraints added with flag 0
  QORSurParam _UV;                 ///< the node on the surface to deform
  QORRawCollint _Indices;          ///< positions in the builder's list of curve constraints
  QORRawColldouble _OtherValues;   ///< curve-on-surface parameter at the node
  QORRawColldouble _Params;        ///< contact parameter at the node
  QORRawCollint _Flags;            ///< non-zero for a bound constraint
  QORListValQORMathPoint _Points;  ///< each contact's point at the node
  QORMathSetOfVectors _Vectors1;   ///< unit tangents, for the inner-node analysis
  QORMathSetOfVectors _Vectors2;   ///< curvature vectors, for the inner-node analysis
  double _MaxValue = 0.0;          ///< the largest G0 tolerance given with a constraint
  unsigned char _InnerCheck = 1;   ///< a node of three and more is analysed as a whole
};
