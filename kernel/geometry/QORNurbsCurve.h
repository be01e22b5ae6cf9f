#pragma once
#include <memory>

#include "geometry/QORPCurve.h"
#include "nurbs/QORDmxNurbsMultiForm.h"

/// A NURBS curve of space: one form of dimension 3. Its knot vector is the form's; its
/// poles are Cartesian and its weights apart (QORMathNurbsMultiForm).
class QOR_KERNEL_API QORNurbsCurve final : public QORCurve {
 public:
  /// @throws QORMathInputError unless the form has one form of dimension 3, finite poles
  /// and positive weights.
  explicit QORNurbsCurve(const QORMathNurbsMultiForm& iForm);
  const QORDmxNurbsMultiForm& GetForm() const noexcept { return _Form; }
  const QORKnotVector* GetKnotVector() const override { return _Form.GetKnotVector(); }
  void SetLimits(const QORCrvLimits& iLimits) override;
  void EvalAt(double iT, int iOrder, QORMathPoint& oPoint, QORMathVector* oFirst,
              QORMathVector* oSecond) const override;
  const char* IsA() const override { return "QORNurbsCurve"; }
  unsigned char IsAKindOf(const char* iClassName) const override;

 private:
  QORDmxNurbsMultiForm _Form;
};

/// A NURBS curve in the (u, v) of a surface: one form of dimension 2.
class QOR_KERNEL_API QORPNurbs final : public QORPCurve {
 public:
  /// @throws QORMathInputError unless the form has one form of dimension 2, finite poles
  /// and positive weights, or on a null support.
  QORPNurbs(QORSurface* iSupport, const QORMathNurbsMultiForm& iForm);
  const QORDmxNurbsMultiForm& GetForm() const noexcept { return _Form; }
  const QORKnotVector* GetKnotVector() const override { return _Form.GetKnotVector(); }
  void SetLimits(const QORCrvLimits& iLimits) override;
  void EvalUVAt(double iT, int iOrder, QORMathPoint2D& oUV, QORMathVector2D* oFirst,
                QORMathVector2D* oSecond) const override;
  const char* IsA() const override { return "QORPNurbs"; }
  unsigned char IsAKindOf(const char* iClassName) const override;

 private:
  QORDmxNurbsMultiForm _Form;
};

/// Refuses a curve form with non-finite poles or weights that are not positive, or of
/// another dimension or count than asked (QORMathInputError).
QOR_KERNEL_API void QORCheckCurveForm(const QORMathNurbsMultiForm& iForm, int iDimension);
/// The form's limits, or its knot range.
QOR_KERNEL_API QORCrvLimits QORFormLimits(const QORMathNurbsMultiForm& iForm);
