#pragma once
#include "geometry/QORSurface.h"
#include "nurbs/QORDmxNurbsBipar.h"

/// A NURBS surface, rational or not, over its form. Poles (i, j) count from 1; all of
/// them may coincide (a collapsed surface is allowed and reported by its normals). Poles
/// are Cartesian and the weights apart (QORMathNurbsBipar).
class QOR_KERNEL_API QORNurbsSurface final : public QORSurface {
 public:
  /// @throws QORMathInputError on non-finite poles or weights that are not positive.
  explicit QORNurbsSurface(const QORMathNurbsBipar& iForm);
  const QORDmxNurbsBipar& GetForm() const noexcept { return _Form; }

  int GetDegreeU() const noexcept { return _Form.GetDegreeU(); }
  int GetDegreeV() const noexcept { return _Form.GetDegreeV(); }
  int IsRational() const noexcept { return _Form.IsRational(); }
  int GetNumberOfCPsU() const noexcept { return _Form.GetNumberOfCPsU(); }
  int GetNumberOfCPsV() const noexcept { return _Form.GetNumberOfCPsV(); }
  /// The weights, i·nV + j from 0, beside the Cartesian poles; null when not rational.
  const double* GetWeights() const noexcept { return _Form.GetWeights(); }
  /// Pole (i, j), from 1. @throws QORMathInputError when there is no such pole.
  QORMathPoint GetControlPoint(int i, int j) const;
  /// @throws QORMathInputError when there is no such pole or the point is not finite.
  void SetControlPoint(int i, int j, const QORMathPoint& iPoint);
  /// The knot range of the form: the largest limits.
  QORSurLimits GetMaxLimits() const override;
  void SetLimits(const QORSurLimits& iLimits) override;
  const QORKnotVector* GetKnotVectorU() const override { return _Form.GetKnotVectorU(); }
  const QORKnotVector* GetKnotVectorV() const override { return _Form.GetKnotVectorV(); }

  void EvalFrame(double iU, double iV, int iOrder, QORSurfaceFrame& oFrame) const override;
  const char* IsA() const override { return "QORNurbsSurface"; }
  unsigned char IsAKindOf(const char* iClassName) const override;

 private:
  QORDmxNurbsBipar _Form;
};
