#pragma once
#include "operators/QORHYXOperator.h"
#include "system/QORExport.h"

class QORGeoFactory;
class QORMathVector;
class QORNurbsSurface;
class QORSoftwareConfiguration;
class QORSurLimits;
class QORSurParam;
class QORSurface;

/// The kernel's approximation of a surface inside limits by a NURBS surface of the
/// factory, keeping the surface's parameters. It stands on the engine of two variables,
/// cutting at the surface's own knots where the surface is least smooth.
///
///   QORDmxApproxSurface* approx = QORCreateDmxApproxSurface(factory, config, surface,
///                                                           limits, 1e-3, QORSkillRunByCaller);
///   approx->SetDegrees(8, 8, true);
///   approx->SetSpans(8, 8);
///   approx->Run();
///   QORNurbsSurface* nurbs = approx->GetResult();
///   delete approx;
class QOR_KERNEL_API QORDmxApproxSurface {
 public:
  virtual ~QORDmxApproxSurface();
  /// @return 0; 1 when the tolerance is missed within the spans (the result is still made);
  /// 2 without result (a surface or factory missing, empty limits, a refused evaluation).
  virtual int Run() = 0;
  /// The degrees in U and V (3 to 11, 8 at first); with iSmooth the result is C2, else C1.
  virtual void SetDegrees(int iDegreeU, int iDegreeV, bool iSmooth) = 0;
  /// The largest numbers of spans in U and V (at least 1 each; 8 at first).
  virtual void SetSpans(int iSpansU, int iSpansV) = 0;
  /// The surface of the last run, owned by the factory; null when none was made.
  virtual QORNurbsSurface* GetResult() = 0;
  /// The largest distance between the result and the surface.
  virtual double GetMaxError() = 0;
};

/// A new operator, which the caller deletes; null when it cannot be allocated. Run at
/// once for QORSkillRunAtCreation. The surface is kept by address, the limits are copied;
/// the surface must outlive the runs. iConfiguration may be null.
QOR_KERNEL_API QORDmxApproxSurface* QORCreateDmxApproxSurface(
    QORGeoFactory* iFactory, QORSoftwareConfiguration* iConfiguration, QORSurface* iSurface,
    const QORSurLimits& iLimits, double iTolerance, QORSkillValue iSkill);

/// The fourth mixed derivative ∂⁴S/∂u²∂v² of iSurface at iParam, from its third
/// derivatives by central differences across (Suuv along v and Suvv along u, averaged),
/// each refined by Richardson extrapolation. The two integers are 0.
/// @return 0; 1 for a null surface.
QOR_KERNEL_API int QORComputeDu2Dv2(QORSoftwareConfiguration* iConfiguration,
                                    const QORSurface* iSurface, const QORSurParam& iParam,
                                    QORMathVector& oResult, int iUnused1, int iUnused2);

/// The partial derivative ∂^(i+j)S/∂u^i∂v^j of iSurface at (iU, iV), as the approximation
/// engines ask for it: i and j from 0 to 2 (the point itself for (0, 0)), ∂⁴/∂u²∂v² by
/// QORComputeDu2Dv2. @return false, writing nothing, for other orders.
QOR_KERNEL_API bool QOREvalApproxDerivative(QORSoftwareConfiguration* iConfiguration,
                                            const QORSurface& iSurface, double iU, double iV,
                                            int iOrderU, int iOrderV, QORMathVector& oValue);

/// The derivative (iOrderU, iOrderV) of iSurface at iNb points of an iso line, as the
/// approximation engines ask for it: iDirection 1 holds u = iIso and runs v over iParams,
/// otherwise v = iIso and u runs. iU and iV are the [min, max] of the parameters; oValues
/// receives x, y, z per point. @return 0; 1, writing nothing, for no parameters, a point
/// outside the ranges or an order above 2.
QOR_KERNEL_API int QOREvalApproxIso(QORSoftwareConfiguration* iConfiguration,
                                    const QORSurface& iSurface, const double* iU, const double* iV,
                                    int iDirection, double iIso, int iNb, const double* iParams,
                                    int iOrderU, int iOrderV, double* oValues);
