/*
 * Runs one curve approximation with fixed degree, arc limit and mode, and returns its deviation
 * and a multi-form of the result.
 */
#include <new>

#include "QORApproxCurve.h"
#include "geometry/QORNurbsCurve.h"
#include "math/QORTolerance.h"
#include "nurbs/QORDmxNurbsMultiForm.h"

namespace {
constexpr int kDegree = 5;
constexpr int kMaxArcs = 100;
constexpr int kMode = 1;
}  // namespace

void RunApproxCurve(QORGeoFactory* iFactory, QORCurve* iCurve, double iTolerance,
                    double* oMaxDeviation, QORMathNurbsMultiForm** oResult) {
  // Cleared first, so every early exit leaves the caller with null.
  if (oResult != nullptr) *oResult = nullptr;
  QORApproxCurve* MyApprox = CreateApproxCurve(iFactory, iCurve, QORSkillRunByCaller);
  if (MyApprox == nullptr) return;  // out of memory: no result
  MyApprox->SetTolerance(iTolerance);
  // Degree 5 is the lowest that the operator's initial continuity of 2 accepts.
  MyApprox->SetDegree(kDegree, kMaxArcs, kMode);
  MyApprox->Run();
  // Written even without a curve, so a deviation of 0 does not prove success.
  if (oMaxDeviation != nullptr) *oMaxDeviation = MyApprox->GetMaxDeviation();
  QORNurbsCurve* curve = MyApprox->GetResult();
  // No multi-form is built over a missing curve: the caller then receives null.
  if (curve != nullptr && oResult != nullptr)
    *oResult = new (std::nothrow) QORDmxNurbsMultiForm(&curve, 1, QORGetDefaultTolerance());
  Remove(MyApprox);
}
