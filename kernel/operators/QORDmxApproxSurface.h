#pragma once
#include "system/QORExport.h"

class QORMathVector;
class QORSoftwareConfiguration;
class QORSurface;
class QORSurParam;

/// The fourth mixed derivative ∂⁴S/∂u²∂v² of iSurface at iParam, from its third
/// derivatives by central differences across (Suuv along v and Suvv along u, averaged),
/// each refined by Richardson extrapolation. The two integers are 0.
/// @return 0; 1 for a null surface.
QOR_KERNEL_API int QORComputeDu2Dv2(QORSoftwareConfiguration* iConfiguration,
                                    const QORSurface* iSurface, const QORSurParam& iParam,
                                    QORMathVector& oResult, int iUnused1, int iUnused2);
