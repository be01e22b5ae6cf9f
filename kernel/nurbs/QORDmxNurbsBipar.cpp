/*
 * Constructs and copies the surface form by forwarding to the base class, which does all the work
 * of taking in knots, poles, weights and tolerance.
 */
#include "nurbs/QORDmxNurbsBipar.h"

QORDmxNurbsBipar::QORDmxNurbsBipar(const QORKnotVector& iKnotsU, const QORKnotVector& iKnotsV,
                                   const QORMathPoint* iPoles, const double* iWeights,
                                   const QORTolerance* iTolerance) {
  SetTolerance(iTolerance);
  Set(iKnotsU, iKnotsV, iPoles, iWeights);
}

// Copying the base part is enough, as this class declares no fields.
QORDmxNurbsBipar::QORDmxNurbsBipar(const QORMathNurbsBipar& iOther) : QORMathNurbsBipar(iOther) {}
QORDmxNurbsBipar::QORDmxNurbsBipar(const QORDmxNurbsBipar& iOther) = default;
QORDmxNurbsBipar& QORDmxNurbsBipar::operator=(const QORDmxNurbsBipar& iOther) = default;
QORDmxNurbsBipar::~QORDmxNurbsBipar() = default;
