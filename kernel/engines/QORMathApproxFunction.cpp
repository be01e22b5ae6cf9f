/*
 * Defines virtual destructors out of line and a default side ratio of 0, which sets no bound.
 */
#include "engines/QORMathApproxFunction.h"

#include "engines/QORMathApproxCriterion.h"

QORMathApproxFunctionX::~QORMathApproxFunctionX() = default;
QORMathApproxFunctionXY::~QORMathApproxFunctionXY() = default;
QORMathApproxCriterion::~QORMathApproxCriterion() = default;
double QORMathApproxCriterion::GetUVMaxRatioValue() {
  return 0.0;
}
