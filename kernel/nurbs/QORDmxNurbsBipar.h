#pragma once
#include "nurbs/QORMathNurbsBipar.h"

class QORSoftwareConfiguration;
class QORSurLimits;

/// The editable NURBS surface form of the kernel.
class QOR_KERNEL_API QORDmxNurbsBipar : public QORMathNurbsBipar {
 public:
  /// From two knot vectors, nU × nV Cartesian poles at i·nV + j and the weights at the
  /// same places (null: not rational). A null tolerance is the default one.
  QORDmxNurbsBipar(const QORKnotVector& iKnotsU, const QORKnotVector& iKnotsV,
                   const QORMathPoint* iPoles, const double* iWeights,
                   const QORTolerance* iTolerance = nullptr);
  /// A deep copy of any form.
  QORDmxNurbsBipar(const QORMathNurbsBipar& iOther);
  QORDmxNurbsBipar(const QORDmxNurbsBipar& iOther);
  QORDmxNurbsBipar& operator=(const QORDmxNurbsBipar& iOther);
  /// The form of a NURBS surface of the factory, limited by iLimits when given.
  /// Defined with the geometry.
  QORDmxNurbsBipar(QORSoftwareConfiguration* iConfig, QORNurbsSurface* iSurface,
                   const QORSurLimits* iLimits, const QORTolerance* iTolerance);
  ~QORDmxNurbsBipar() override;

 protected:
  QORDmxNurbsBipar() = default;
};
