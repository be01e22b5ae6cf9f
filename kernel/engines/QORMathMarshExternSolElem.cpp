/*
 * Evaluates a radial function stored as polynomial arcs in flat arrays, and counts the references
 * to it. A creator fills the arrays through the pointers handed out below, and Eval reads them as
 * they stand, so the knots must be in increasing order before it is called. A new element has
 * count 0, so a holder calls AddRef before it calls Release.
 */
#include "engines/QORMathMarshExternSolElem.h"

#include <algorithm>

QORMathMarshExternSolElem::QORMathMarshExternSolElem(int iDegree, int iNbArcs, int iMinEnergyOrder)
    : _Degree(iDegree),
      _NbArcs(iNbArcs),
      _MinEnergyOrder(iMinEnergyOrder),
      _Knots(iNbArcs + 1),
      _CoefPol(static_cast<std::size_t>(iDegree + 1) * iNbArcs, 0.0),
      _ShiftPol(iNbArcs, 0.0) {
  for (int i = 0; i <= iNbArcs; ++i) _Knots[i] = i;
}

QORMathMarshExternSolElem::~QORMathMarshExternSolElem() = default;

int QORMathMarshExternSolElem::Release() noexcept {
  // The local copy is what can still be returned once delete has taken the member away.
  const int count = --_RefCount;
  if (count <= 0) delete this;
  return count;
}

double QORMathMarshExternSolElem::Eval(double iRho) const noexcept {
  const double last = _Knots.back();
  const double rho = std::min(iRho, last);
  // The arc whose end is the first knot above rho; the last arc holds the last knot.
  const auto above = std::upper_bound(_Knots.begin() + 1, _Knots.end() - 1, rho);
  // With knots 0, 1, 2, 3, a rho of 1 gives arc 1, because an inner knot belongs to the arc it
  // starts, and 3 gives arc 2.
  const int arc = static_cast<int>(above - (_Knots.begin() + 1));
  const double* c = _CoefPol.data() + static_cast<std::size_t>(arc) * (_Degree + 1);
  const double s = rho - _ShiftPol[arc];
  double value = 0.0;
  // Horner's scheme from the highest power: coefficients 1, 2, 3 at s = 2 give 3, 8, then 17.
  for (int k = _Degree; k >= 0; --k) value = value * s + c[k];
  return value;
}

QORMathMarshExternSolElem* CreateQORMathMarshExternSolElemPWP(int iDegree, int iNbArcs,
                                                              int iMinEnergyOrder) {
  // The constructor sizes its vectors from these numbers without checking them.
  if (iDegree < 0 || iNbArcs < 1) return nullptr;
  return new QORMathMarshExternSolElem(iDegree, iNbArcs, iMinEnergyOrder);
}

double* GetKnotsQORMathMarshExternSolElemPWP(QORMathMarshExternSolElem* iElem) {
  return iElem ? iElem->Knots() : nullptr;
}
double* GetCoefPolQORMathMarshExternSolElemPWP(QORMathMarshExternSolElem* iElem) {
  return iElem ? iElem->CoefPol() : nullptr;
}
double* GetShiftPolQORMathMarshExternSolElemPWP(QORMathMarshExternSolElem* iElem) {
  return iElem ? iElem->ShiftPol() : nullptr;
}
