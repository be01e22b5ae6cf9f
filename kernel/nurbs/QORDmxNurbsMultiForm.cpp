/*
 * Turns a surface into a family of curves by way of a QORBSplineNet taken along the chosen
 * direction.
 */
#include "nurbs/QORDmxNurbsMultiForm.h"

#include "nurbs/QORBSplineNet.h"
#include "nurbs/QORMathNurbsBipar.h"

QORDmxNurbsMultiForm::QORDmxNurbsMultiForm(QORSoftwareConfiguration* /*iConfig*/,
                                           const QORMathNurbsBipar* iSurface, int iDirection,
                                           const QORTolerance* iTolerance) {
  if (!iSurface || (iDirection != 1 && iDirection != 2))
    QORMathInputError(0, "QORDmxNurbsMultiForm: no surface or bad direction")
        .Throw(QORReportPath(__FILE__), __LINE__);
  QORBSplineNet net = iSurface->ToNet(iDirection);
  const int forms = iDirection == 1 ? iSurface->GetNumberOfCPsV() : iSurface->GetNumberOfCPsU();
  const size_t poles = static_cast<size_t>(net.Rows()) * forms;
  // Dummy poles and weights set the layout before FromNet brings the real ones: a net has no form
  // count or rational flag, and a stride of 12 fits 4 plain forms or 3 rational ones.
  const std::vector<double> zeros(poles * 3, 0.0);
  const std::vector<double> ones(poles, 1.0);
  Set(net.knots, 3, forms, zeros.data(), iSurface->IsRational() ? ones.data() : nullptr);
  FromNet(std::move(net));
  SetTolerance(iTolerance ? iTolerance : iSurface->GetTolerance());
}

QORDmxNurbsMultiForm::~QORDmxNurbsMultiForm() = default;
