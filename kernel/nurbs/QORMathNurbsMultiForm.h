#pragma once
#include <memory>
#include <vector>

#include "math/QORMathPoint.h"
#include "math/QORTolerance.h"
#include "nurbs/QORKnotVector.h"

class QORMathSetOfPoints;
class QORMathFunctionX;
class QORSoftwareConfiguration;
class QORGeoFactory;
class QORSurface;
class QORPCurve;
class QORNurbsCurve;
struct QORBSplineNet;

/// A family of NURBS curves on one knot vector: nbForms curves of the same dimension
/// (1 to 3), each with the same number of poles, rational or not together.
///
/// Conventions. Poles count from 1 in the single-pole operations; forms count from 0.
/// The raw pole array holds form after form, pole after pole, `dimension` doubles per
/// pole; the weights (rational forms only) form after form, one per pole. Poles are
/// Cartesian: the point itself, never multiplied by its weight. Every
/// operation that changes the knots or the degree keeps all forms on one knot vector.
/// Errors (bad input, a value outside the range) throw QORMathInputError.
class QOR_KERNEL_API QORMathNurbsMultiForm {
 public:
  /// From a point set of nbForms × poles points, form after form (the third coordinate
  /// is dropped below dimension 3), a knot vector that fixes the number of poles, and
  /// the weights (null: not rational). iUnused is 0. A null tolerance is the default.
  QORMathNurbsMultiForm(QORSoftwareConfiguration* iConfig, const QORMathSetOfPoints* iPoints,
                        int iUnused, const QORKnotVector* iKnots, int iDimension, int iNbForms,
                        const double* iWeights, const QORTolerance* iTolerance);
  /// From a raw pole array as laid out above.
  QORMathNurbsMultiForm(const QORKnotVector& iKnots, int iDimension, int iNbForms,
                        const double* iPoles, const double* iWeights,
                        const QORTolerance* iTolerance = nullptr);
  QORMathNurbsMultiForm(const QORMathNurbsMultiForm& iOther);
  QORMathNurbsMultiForm& operator=(const QORMathNurbsMultiForm& iOther);
  virtual ~QORMathNurbsMultiForm();

  /// Replaces the poles and the knot vector, as the constructor builds them.
  void Set(const QORMathSetOfPoints* iPoints, const QORKnotVector* iKnots, int iDimension,
           int iNbForms, const double* iWeights);
  void Set(const QORKnotVector& iKnots, int iDimension, int iNbForms, const double* iPoles,
           const double* iWeights);

  int GetNumberOfForms() const noexcept { return _NbForms; }
  int GetDimension() const noexcept { return _Dimension; }
  int IsRational() const noexcept { return _Weights.empty() ? 0 : 1; }
  int IsLimited() const noexcept { return _Limited; }
  /// The limits when the form has any, else the knot range.
  void GetLimits(double& oLow, double& oHigh) const;
  void SetLimits(double iLow, double iHigh);
  int GetDegree() const noexcept { return _Knots.GetDegree(); }
  /// The form's own knot vector, borrowed.
  const QORKnotVector* GetKnotVector() const noexcept { return &_Knots; }
  int GetNumberOfControlPoints() const noexcept { return _Knots.GetNumberOfVertices(); }
  /// Pole iIndex (from 1) of form iForm (from 0); z = 0 below dimension 3.
  QORMathPoint GetOneControlPoint(int iIndex, int iForm = 0) const;
  void SetOneControlPoint(int iIndex, const QORMathPoint& iPoint, int iForm = 0);
  /// The raw, writable pole array (layout above).
  double* GetControlPoints() noexcept { return _Poles.data(); }
  const double* GetControlPoints() const noexcept { return _Poles.data(); }
  /// The writable weights; null when the form is not rational.
  double* GetWeights() noexcept { return _Weights.empty() ? nullptr : _Weights.data(); }
  const double* GetWeights() const noexcept { return _Weights.empty() ? nullptr : _Weights.data(); }
  const QORTolerance* GetTolerance() const noexcept { return &_Tolerance; }

  /// The point and its derivatives up to iOrder (0 to 3) of form iForm at iT, in
  /// oValues[d·dimension + c]. Allocates nothing; outside the range the end arcs extend.
  void Eval(double iT, int iOrder, double* oValues, int iForm = 0) const;

  /// Sets the degree: an exact elevation keeping the continuity of every knot, or a
  /// lowering that keeps the knots with multiplicities valid for the new degree and
  /// approximates the form (its ends kept).
  void SetDegree(int iDegree);
  /// Inserts iValue iMult times (exact). On an existing knot the multiplicity is added,
  /// capped at the degree; iMult ≤ 0 does nothing; a value outside the open range throws.
  void KnotInsertion(double iValue, int iMult);
  /// KnotInsertion of iCount values, each with its multiplicity.
  void MultipleKnotInsertion(const double* iValues, const int* iMults, int iCount);
  /// Removes iMult occurrences of the inner knot of value iValue, with no tolerance
  /// test: exact when the form is smooth enough there, an approximation otherwise.
  /// A value that is no inner knot throws.
  void KnotRemoval(double iValue, int iMult);
  /// Re-expresses the form on iKnots: exactly when that raises the degree or inserts
  /// knots, approximately and with the ends kept when it removes knots or lowers the
  /// degree. A vector on another range maps the parameter onto it. The two integers
  /// are 0.
  void ChangeKnotVector(const QORKnotVector* iKnots, int iUnused1 = 0, int iUnused2 = 0);
  /// Cuts the form at the iCount increasing values: iCount + 1 new pieces, lowest first,
  /// which keep their parameters. Empty when a value is not strictly inside the range or
  /// the values do not increase.
  std::vector<std::unique_ptr<QORMathNurbsMultiForm>> Explode(const double* iValues,
                                                              int iCount) const;
  /// Reverses the parameter on the same range.
  void Invert();

  /// Three new coordinate functions x, y, z of form iForm (from 0), owned by the caller.
  /// They own their data and outlive the form; a coordinate beyond the dimension is 0.
  void GetGlobalEquation(int iForm, QORMathFunctionX*& oX, QORMathFunctionX*& oY,
                         QORMathFunctionX*& oZ) const;

  /// A new curve on iSurface in the factory, the form giving its (u, v); null on failure.
  /// Defined with the geometry.
  QORPCurve* ConvertToPNurbs(QORGeoFactory* iFactory, QORSurface* iSurface) const;
  /// A new NURBS curve in the factory; null on failure. Defined with the geometry.
  QORNurbsCurve* ConvertToNurbsCurve(QORGeoFactory* iFactory) const;

  /// The forms as one net in homogeneous coordinates, and back.
  QORBSplineNet ToNet() const;
  void FromNet(QORBSplineNet&& iNet);

 protected:
  QORMathNurbsMultiForm() = default;
  /// A null tolerance is the default one.
  void SetTolerance(const QORTolerance* iTolerance);

 private:
  void CheckPole(int iIndex, int iForm) const;

  QORKnotVector _Knots;
  int _Dimension = 3;
  int _NbForms = 1;
  std::vector<double> _Poles;
  std::vector<double> _Weights;
  int _Limited = 0;
  double _Limits[2] = {0.0, 0.0};
  QORTolerance _Tolerance;
};
