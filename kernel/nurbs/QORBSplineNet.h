#pragma once
#include <utility>
#include <vector>

#include "nurbs/QORKnotVector.h"

/// A B-spline whose control points are vectors of a fixed size: the mechanics that
/// curve families and surfaces share. A surface seen along U is a net of nU rows, each
/// holding the nV poles of one U index; a rational form is stored in homogeneous
/// coordinates (w·P, w), so that every operation here is linear and exact for it.
///
/// Rows count from 0; row r occupies values[r·stride .. r·stride + stride − 1].
struct QORBSplineNet {
  QORKnotVector knots;
  int stride = 0;
  std::vector<double> values;

  int Rows() const noexcept { return knots.GetNumberOfVertices(); }
  double* Row(int r) noexcept { return values.data() + static_cast<size_t>(r) * stride; }
  const double* Row(int r) const noexcept {
    return values.data() + static_cast<size_t>(r) * stride;
  }

  /// The value and derivatives up to iOrder at iT, (iOrder + 1) × stride values.
  void Evaluate(double iT, int iOrder, double* oValues) const;

  /// Inserts iT iMult times, capped so that the multiplicity stays at most the degree.
  /// Exact (Boehm's convex recurrence). iT must lie strictly inside the range.
  void InsertKnot(double iT, int iMult);
  /// Raises the degree to iDegree, every knot keeping its continuity. Exact, through
  /// the Bézier pieces of the form.
  void ElevateDegree(int iDegree);
  /// Elevates, or lowers: a lower degree keeps the knot values and, where it can, the
  /// continuity of each knot (at least C0), and fits the form on them with its ends kept.
  void SetDegree(int iDegree);
  /// Removes iMult occurrences of inner knot iKnot (from 1). Exact when the form is
  /// smooth enough there; otherwise the poles computed from both sides are averaged
  /// where they meet, which approximates the form and keeps everything else.
  void RemoveKnot(int iKnot, int iMult);
  /// The least-squares form on iTarget (same range) that keeps the two end points.
  /// Exact, up to the conditioning of the fit, when iTarget's space holds the form.
  void ProjectOnto(const QORKnotVector& iTarget);
  /// Re-expresses the net on iTarget: exact for a raise of degree and inserted knots,
  /// removal of knots then projection otherwise. Knots of the two vectors closer than
  /// iMergeTolerance are one. A target on another range is first mapped onto it.
  void ChangeKnotVector(const QORKnotVector& iTarget, double iMergeTolerance);
  /// Maps the parameter affinely onto [iStart, iEnd]; the poles do not move.
  void Reparametrize(double iStart, double iEnd);
  /// The same form run backwards on the same range.
  void Reverse();
  /// The pieces below and above iT, which must lie strictly inside the range.
  std::pair<QORBSplineNet, QORBSplineNet> Split(double iT) const;
  /// The iCount + 1 pieces cut at iValues, lowest first, with their parameters kept;
  /// empty when a value is not strictly inside the range or the values do not increase
  /// (within the knot-merge tolerance).
  std::vector<QORBSplineNet> Explode(const double* iValues, int iCount) const;
};

/// The tolerance under which two knot values of one form are taken as one: rounding
/// of the parameter range, not geometry.
double QORKnotMergeTolerance(const QORKnotVector& iKnots);
