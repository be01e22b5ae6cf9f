#pragma once
#include "nurbs/QORMathNurbsMultiForm.h"

class QORMathNurbsBipar;

/// The editable curve family of the kernel.
class QOR_KERNEL_API QORDmxNurbsMultiForm : public QORMathNurbsMultiForm {
 public:
  using QORMathNurbsMultiForm::QORMathNurbsMultiForm;
  QORDmxNurbsMultiForm(const QORMathNurbsMultiForm& iOther) : QORMathNurbsMultiForm(iOther) {}

  /// A surface as a family of curves along one direction: iDirection 1 gives the nV
  /// curves on the U knot vector (form j holds the poles (1..nU, j + 1)), 2 the nU
  /// curves on the V knot vector. Dimension 3, rational with the surface.
  QORDmxNurbsMultiForm(QORSoftwareConfiguration* iConfig, const QORMathNurbsBipar* iSurface,
                       int iDirection, const QORTolerance* iTolerance);
  /// One form per NURBS curve of the array, the curves brought to one degree and one
  /// knot vector. Defined with the geometry.
  QORDmxNurbsMultiForm(QORNurbsCurve* const* iCurves, int iCount, const QORTolerance* iTolerance);
  ~QORDmxNurbsMultiForm() override;
};
