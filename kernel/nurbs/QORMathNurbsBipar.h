#pragma once
#include <memory>
#include <vector>

#include "math/QORMathPoint.h"
#include "math/QORTolerance.h"
#include "nurbs/QORKnotVector.h"

class QORMathFunctionXY;
class QORMathNurbsMultiForm;
class QORGeoFactory;
class QORNurbsSurface;
struct QORBSplineNet;

/// A NURBS surface form: two knot vectors, nU × nV poles and, when rational, one weight
/// per pole. Deleted through this base; QORDmxNurbsBipar is the concrete form.
///
/// Conventions. Directions are 1 for U and 2 for V. Poles (i, j) count from 1 in the
/// single-pole operations; in the raw array, counted from 0, pole (i, j) lies at
/// i·nV + j, and so does its weight. Poles are Cartesian: a rational form keeps each pole
/// as the point itself, never multiplied by its weight, and evaluates
/// S = Σ w N P / Σ w N. The form keeps no cache: its knot vectors may be
/// assigned to directly, provided the number of vertices stays the same.
/// Errors (bad input, a value outside the range) throw QORMathInputError.
class QOR_KERNEL_API QORMathNurbsBipar {
 public:
  virtual ~QORMathNurbsBipar();

  /// Replaces everything but the limits: nU × nV poles from the two knot vectors,
  /// weights null for a non-rational form.
  void Set(const QORKnotVector& iKnotsU, const QORKnotVector& iKnotsV, const QORMathPoint* iPoles,
           const double* iWeights);

  int GetDegreeU() const noexcept { return _Knots[0].GetDegree(); }
  int GetDegreeV() const noexcept { return _Knots[1].GetDegree(); }
  int GetNumberOfCPsU() const noexcept { return _Knots[0].GetNumberOfVertices(); }
  int GetNumberOfCPsV() const noexcept { return _Knots[1].GetNumberOfVertices(); }
  int IsRational() const noexcept { return _Weights.empty() ? 0 : 1; }
  int IsLimitedU() const noexcept { return _Limited[0]; }
  int IsLimitedV() const noexcept { return _Limited[1]; }
  /// The limits when the form has them, else the knot range.
  void GetLimitsU(double& oLow, double& oHigh) const { GetLimits(1, oLow, oHigh); }
  void GetLimitsV(double& oLow, double& oHigh) const { GetLimits(2, oLow, oHigh); }
  void SetLimitsU(double iLow, double iHigh) { SetLimits(1, iLow, iHigh); }
  void SetLimitsV(double iLow, double iHigh) { SetLimits(2, iLow, iHigh); }
  const QORTolerance* GetTolerance() const noexcept { return &_Tolerance; }

  /// The form's own knot vectors, borrowed and assignable.
  QORKnotVector* GetKnotVectorU() noexcept { return &_Knots[0]; }
  QORKnotVector* GetKnotVectorV() noexcept { return &_Knots[1]; }
  const QORKnotVector* GetKnotVectorU() const noexcept { return &_Knots[0]; }
  const QORKnotVector* GetKnotVectorV() const noexcept { return &_Knots[1]; }

  /// Pole (i, j), from 1; null when there is no such pole.
  const QORMathPoint* GetOneControlPoint(int i, int j) const noexcept;
  /// @return 0, or 1 when there is no such pole (nothing changes).
  int SetOneControlPoint(int i, int j, const QORMathPoint& iPoint) noexcept;
  /// The raw, writable poles (layout above).
  QORMathPoint* GetControlPoints() noexcept { return _Poles.data(); }
  const QORMathPoint* GetControlPoints() const noexcept { return _Poles.data(); }
  /// The writable weights; null when the form is not rational.
  double* GetWeights() noexcept { return _Weights.empty() ? nullptr : _Weights.data(); }
  const double* GetWeights() const noexcept { return _Weights.empty() ? nullptr : _Weights.data(); }

  /// The point and its derivatives up to total order iOrder (0 to 3) at (u, v), in the
  /// order of QORMathFunctionXY::EvalOption (S, Su, Sv, Suu, Suv, Svv, Suuu, Suuv, Suvv,
  /// Svvv), three coordinates each: oValues[3k + c]. Allocates nothing; outside the
  /// knot ranges the end arcs extend.
  void Eval(double iU, double iV, int iOrder, double* oValues) const;

  /// Sets the degree in one direction: an exact elevation keeping the continuity, or a
  /// lowering that keeps the knot values with multiplicities valid for the new degree
  /// and approximates the form (its boundary kept where the ends allow).
  void SetDegreeU(int iDegree) { SetDegree(1, iDegree); }
  void SetDegreeV(int iDegree) { SetDegree(2, iDegree); }
  /// Exact insertion; on an existing knot the multiplicity is added, capped at the
  /// degree; iMult ≤ 0 and a value on an end knot (already of full multiplicity) do
  /// nothing; a value outside the range throws.
  void KnotInsertionU(double iValue, int iMult) { KnotInsertion(1, iValue, iMult); }
  void KnotInsertionV(double iValue, int iMult) { KnotInsertion(2, iValue, iMult); }
  /// Unconditional removal of iMult occurrences of the inner knot of value iValue:
  /// exact when removable, otherwise an approximation. A value that is no inner knot
  /// throws.
  void KnotRemovalU(double iValue, int iMult) { KnotRemoval(1, iValue, iMult); }
  void KnotRemovalV(double iValue, int iMult) { KnotRemoval(2, iValue, iMult); }
  void SetDegree(int iDirection, int iDegree);
  void KnotInsertion(int iDirection, double iValue, int iMult);
  void KnotRemoval(int iDirection, double iValue, int iMult);

  /// Takes back a family of curves made from this surface in iDirection (possibly
  /// re-expressed since) and replaces that direction with it.
  /// @return 0; 1 when the family does not fit (forms, dimension or rationality).
  int SetGlobal(const QORMathNurbsMultiForm& iForm, int iDirection);
  /// Exchanges the two directions: pole (i, j) becomes (j, i).
  void ExchangeUV();
  /// Cuts at iCount increasing values in iDirection: iCount + 1 new pieces, lowest
  /// first, with their parameters kept. Empty when a value is not strictly inside the
  /// range or the values do not increase.
  std::vector<std::unique_ptr<QORMathNurbsBipar>> Explode(const double* iValues, int iCount,
                                                          int iDirection) const;

  /// Three new coordinate functions x, y, z, owned by the caller. They own their data,
  /// outlive the form, and share one cache of the last (u, v, order), so asking the
  /// three at the same point evaluates the surface once.
  void GetGlobalEquation(QORMathFunctionXY*& oX, QORMathFunctionXY*& oY,
                         QORMathFunctionXY*& oZ) const;

  /// A new NURBS surface of the factory with the same parameters; null on failure.
  /// iOption is 0. Defined with the geometry.
  QORNurbsSurface* ConvertToNurbsSurface(QORGeoFactory* iFactory, int iOption = 0) const;

  /// One direction as a net of rows (homogeneous when rational), and back.
  QORBSplineNet ToNet(int iDirection) const;
  void FromNet(int iDirection, QORBSplineNet&& iNet);

 protected:
  QORMathNurbsBipar() = default;
  QORMathNurbsBipar(const QORMathNurbsBipar&) = default;
  QORMathNurbsBipar& operator=(const QORMathNurbsBipar&) = default;
  void SetTolerance(const QORTolerance* iTolerance);

 private:
  void GetLimits(int iDirection, double& oLow, double& oHigh) const;
  void SetLimits(int iDirection, double iLow, double iHigh);
  static int Index(int iDirection);
  /// A knot vector assigned with another number of vertices would make the poles read
  /// out of bounds: a broken precondition.
  void RequireShape() const;

  QORKnotVector _Knots[2];
  std::vector<QORMathPoint> _Poles;
  std::vector<double> _Weights;
  int _Limited[2] = {0, 0};
  double _Limits[2][2] = {{0.0, 0.0}, {0.0, 0.0}};
  QORTolerance _Tolerance;
};
