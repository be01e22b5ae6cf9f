// Support conversion to NURBS and the cut of a NURBS form to the constraints' box.
#include <algorithm>
#include <cmath>
#include <vector>

#include "QORGeoPlateUtilities.h"
#include "QORSurfGeoErrorMessg.h"
#include "geometry/QORGeoFactory.h"
#include "geometry/QORNurbsSurface.h"
#include "nurbs/QORDmxNurbsBipar.h"
#include "nurbs/QORDmxNurbsMultiForm.h"
#include "nurbs/QORKnotVector.h"
#include "operators/QORDmxApproxSurface.h"
#include "system/QORError.h"
#include "system/QORHYXOutput.h"
#include "system/QORStatus.h"

namespace {
constexpr int kMinConversionDegree = 5;
constexpr int kMinSpansPerArcMode2 = 3;
constexpr double kMarginOfRange = 0.01;      // of the knot range, unless exact
constexpr double kEndKnotCloseness = 0.001;  // of the knot range: a knot to merge
constexpr int kDirU = 1, kDirV = 2;

struct Spans {
  int u, v;
};

// The first spans: a square cutting of iMaxSpans, or a whole number of spans per arc of
// the support's own knot vectors.
Spans FirstSpans(int iMaxSpans, const QORSurface& iSupport, int iKnotMode) {
  // Rounding down keeps the product within the limit: iMaxSpans = 20 gives k = 4 and 4 × 5 spans,
  // 7 gives 2 × 3.
  const int k =
      std::max(1, static_cast<int>(std::floor(std::sqrt(static_cast<double>(iMaxSpans)))));
  Spans spans{k, iMaxSpans / k};
  const QORKnotVector* knotsU = iSupport.GetKnotVectorU();
  const QORKnotVector* knotsV = iSupport.GetKnotVectorV();
  if (iKnotMode != 0 && knotsU && knotsV) {
    const int aU = knotsU->GetNumberOfArcs(), aV = knotsV->GetNumberOfArcs();
    // Arcs 3 × 2 with iMaxSpans = 50 give 8 spans per arc, m = 2 and 6 × 4 spans. Mode 2 raises m
    // to 3, which gives 9 × 6 = 54, above the limit; ConvertSupportToNurbs then makes no second
    // run.
    const int spansPerArc = iMaxSpans / (aU * aV);  // a whole quotient
    int m = static_cast<int>(std::floor(std::sqrt(static_cast<double>(spansPerArc))));
    m = std::max(m, iKnotMode == 2 ? kMinSpansPerArcMode2 : 1);
    spans = {m * aU, m * aV};
  }
  return spans;
}

// The spans of a second run, when the first result used fewer arcs in one direction
// than asked while using all of them in the other. In knot mode 2 the second rule is
// tried only when the first did not apply. @return whether a rule applied.
bool SecondSpans(const QORSurface& iResult, int iMaxSpans, int iKnotMode, Spans& ioSpans) {
  const QORKnotVector* knotsU = iResult.GetKnotVectorU();
  const QORKnotVector* knotsV = iResult.GetKnotVectorV();
  // Without a knot vector the asked number stands, so that direction counts as fully used.
  const int nu = knotsU ? knotsU->GetNumberOfArcs() : ioSpans.u;
  const int nv = knotsV ? knotsV->GetNumberOfArcs() : ioSpans.v;
  bool applied = false;
  if (nu < ioSpans.u && nv == ioSpans.v) {
    ioSpans = {nu, iMaxSpans / nu};
    applied = true;
  }
  // Asked for 4 × 5 with iMaxSpans = 20, a result of 4 × 2 arcs moves the unused spans to u: 20 /
  // 2 = 10, so 10 × 2.
  if ((iKnotMode != 2 || !applied) && nv < ioSpans.v && nu == ioSpans.u) {
    ioSpans = {iMaxSpans / nv, nv};
    applied = true;
  }
  return applied;
}

struct Approximation {
  bool made = false;  // the operator could be made
  QORSurface* result = nullptr;
  double maxError = 0.0;
};

Approximation Approximate(QORGeoFactory* iFactory, QORSoftwareConfiguration* iConfig,
                          QORSurface* iSupport, const QORSurLimits& iLimits, double iResolution,
                          int iDegU, int iDegV, const Spans& iSpans) {
  Approximation run;
  // Degrees and spans must be set before Run, and the result and error read after it. The operator
  // is destroyed on return, while the surface pointer lives on in the returned value.
  std::unique_ptr<QORDmxApproxSurface> approx(QORCreateDmxApproxSurface(
      iFactory, iConfig, iSupport, iLimits, iResolution, QORSkillRunByCaller));
  if (!approx) return run;
  run.made = true;
  approx->SetDegrees(iDegU, iDegV, true);
  approx->SetSpans(iSpans.u, iSpans.v);
  approx->Run();
  run.result = approx->GetResult();
  run.maxError = approx->GetMaxError();
  QORHYXOutput::GetOut() << "erreur d'approx lors de la conversion " << run.maxError << "\n";
  return run;
}

// Cuts ioForm at iValue in iDirection and keeps the piece above (iKeepAbove) or below.
// @return false when the cut gave no such piece (ioForm then unchanged).
bool Cut(std::unique_ptr<QORDmxNurbsBipar>& ioForm, double iValue, int iDirection,
         bool iKeepAbove) {
  auto pieces = ioForm->Explode(&iValue, 1, iDirection);
  if (pieces.size() != 2) return false;
  auto& kept = pieces[iKeepAbove ? 1 : 0];
  // The piece stays owned by pieces until the cast is known to have worked, so a failed cast leaks
  // nothing and leaves ioForm as it was.
  auto* form = dynamic_cast<QORDmxNurbsBipar*>(kept.get());
  if (!form) return false;
  ioForm.reset(form);
  // Without this release the piece would be deleted twice, by pieces and by ioForm.
  static_cast<void>(kept.release());  // now held by ioForm
  return true;
}

// Both ends of one direction. @return false when a cut failed.
bool CorrectDirection(QORSoftwareConfiguration* iConfig, std::unique_ptr<QORDmxNurbsBipar>& ioForm,
                      int iDirection, double iFirst, double iLast, double iMin, double iMax,
                      double iMargin, int& ioMerges) {
  constexpr const char* kOutside = "BuildPlate Deform : Correction Exterieur !!";
  QORHYXOutput& out = QORHYXOutput::GetOut();
  const int dirU = iDirection == kDirU ? 1 : 0;
  // With ends 0 and 10 and a margin of 0.1, iMin = 2 cuts there, 0.05 leaves the end alone, and -1
  // only prints the message: the form is never extended. A cut close to a knot leaves a very short
  // end arc, which MergeEndKnots then removes.
  if (iMin > iFirst + iMargin) {
    if (!Cut(ioForm, iMin, iDirection, true)) return false;
    ioMerges += QORGeoPlateUtilities::MergeEndKnots(iConfig, 1, dirU, ioForm.get());
  } else if (iMin < iFirst - iMargin) {
    out << kOutside << "\n";
  }
  // iLast is still the end of the form here, since the first cut moved only the lower end.
  if (iMax < iLast - iMargin) {
    if (!Cut(ioForm, iMax, iDirection, false)) return false;
    ioMerges += QORGeoPlateUtilities::MergeEndKnots(iConfig, 0, dirU, ioForm.get());
  } else if (iMax > iLast + iMargin) {
    out << kOutside << "\n";
  }
  return true;
}
}  // namespace

// Approximates the support, and may run again with redistributed spans when the first error
// exceeds the resolution. kSuccess does not promise a surface: oNurbs is null when the operator
// ran without a result.
int QORGeoPlateUtilities::ConvertSupportToNurbs(int iDegU, int iDegV, int iMaxSpans,
                                                const QORSurLimits& iLimits, QORSurface* iSupport,
                                                int iKnotMode, QORGeoFactory* iFactory,
                                                QORSoftwareConfiguration* iConfig,
                                                QORSurface*& oNurbs) {
  if (!iFactory || !iSupport) return staticErrorPtrNULL(QOR_HERE, kFailure);
  const int degU = std::max(kMinConversionDegree, iDegU);
  const int degV = std::max(kMinConversionDegree, iDegV);
  const double resolution = iFactory->GetResolution(0);
  Spans spans = FirstSpans(iMaxSpans, *iSupport, iKnotMode);
  const Approximation first =
      Approximate(iFactory, iConfig, iSupport, iLimits, resolution, degU, degV, spans);
  if (!first.made) return staticErrorPtrNULL(QOR_HERE, kFailure);
  oNurbs = first.result;
  // The last test stops here when the knot modes already asked for more spans than allowed.
  if (!oNurbs || first.maxError <= resolution || spans.u * spans.v > iMaxSpans) return kSuccess;
  if (!SecondSpans(*oNurbs, iMaxSpans, iKnotMode, spans)) return kSuccess;
  const Approximation second =
      Approximate(iFactory, iConfig, iSupport, iLimits, resolution, degU, degV, spans);
  if (!second.made) return staticErrorPtrNULL(QOR_HERE, kFailure);
  // The second surface replaces the first without comparing their errors; when there is none, the
  // first is kept. Only the surface given up is removed from the factory.
  if (second.result) {
    iFactory->Remove(oNurbs);
    oNurbs = second.result;
  }
  return kSuccess;
}

std::unique_ptr<QORDmxNurbsBipar> QORGeoPlateUtilities::ExteriorCorrection(
    QORSoftwareConfiguration* iConfig, QORNurbsSurface* iSurface, double uMin, double uMax,
    double vMin, double vMax, int& oNbMerges, const unsigned char& iExactMargin,
    const QORTolerance* iTol) {
  if (!iSurface) return nullptr;
  oNbMerges = 0;
  const QORGeoFactory* factory = iSurface->GetFactory();
  const QORTolerance* formTol = factory ? &factory->GetTolerance() : QORGetDefaultTolerance();
  auto form = std::make_unique<QORDmxNurbsBipar>(iConfig, iSurface, nullptr, formTol);
  const QORKnotVector& knotsU = *form->GetKnotVectorU();
  const QORKnotVector& knotsV = *form->GetKnotVectorV();
  // The end knots are copied as numbers because Cut replaces the form, after which knotsU and
  // knotsV must no longer be read.
  const double uFirst = knotsU.GetKnots()[0],
               uLast = knotsU.GetKnots()[knotsU.GetNumberOfKnots() - 1];
  const double vFirst = knotsV.GetKnots()[0],
               vLast = knotsV.GetKnots()[knotsV.GetNumberOfKnots() - 1];
  const QORTolerance& tol = iTol ? *iTol : *QORGetDefaultTolerance();
  // A range of 0 to 50 gives 0.5; the exact margin does not depend on the range.
  auto margin = [&](double first, double last) {
    return iExactMargin ? std::sqrt(tol.GetLengthEpsilon())
                        : std::fabs(last - first) * kMarginOfRange;
  };
  // A failed cut in u skips v. The form is returned all the same, with the cuts made until then.
  if (CorrectDirection(iConfig, form, kDirU, uFirst, uLast, uMin, uMax, margin(uFirst, uLast),
                       oNbMerges))
    CorrectDirection(iConfig, form, kDirV, vFirst, vLast, vMin, vMax, margin(vFirst, vLast),
                     oNbMerges);
  return form;
}

// Removes the knot next to an end when it lies closer to it than a thousandth of the range, and
// returns the number removed, 0 or 1. Knots 0, 0.004, 5, 10 have the threshold 0.01, so a call at
// the start leaves 0, 5, 10.
int QORGeoPlateUtilities::MergeEndKnots(QORSoftwareConfiguration* iConfig, int iAtStart, int iDirU,
                                        QORMathNurbsBipar* ioBipar) {
  if (!ioBipar) return 0;
  const QORTolerance* tol = ioBipar->GetTolerance();
  const int direction = iDirU ? kDirU : kDirV;
  const QORKnotVector& knots = iDirU ? *ioBipar->GetKnotVectorU() : *ioBipar->GetKnotVectorV();
  const int n = knots.GetNumberOfKnots();
  const double* values = knots.GetKnots();
  const double threshold = std::fabs(values[n - 1] - values[0]) * kEndKnotCloseness;
  const int dropped = iAtStart ? 1 : n - 2;  // from 0
  if (n < 3 || std::fabs(values[dropped] - values[iAtStart ? 0 : n - 1]) >= threshold) return 0;
  std::vector<double> newValues;
  std::vector<int> newMults;
  for (int k = 0; k < n; ++k) {
    if (k == dropped) continue;
    newValues.push_back(values[k]);
    // Multiplicities are asked for from 1, while values count from 0. The dropped knot's
    // multiplicity goes with it.
    newMults.push_back(knots.GetKnotMultiplicity(k + 1));
  }
  std::unique_ptr<QORError> error;
  const QORKnotVector shorter(error, tol->GetLengthEpsilon(), knots.GetDegree(), 0, n - 1,
                              newValues.data(), newMults.data());
  if (error) error->Throw(QOR_HERE);
  // family takes the form in one direction and receives the shorter knot vector before SetGlobal
  // puts it back into ioBipar. knots and values come from ioBipar, so they must not be read after
  // that.
  QORDmxNurbsMultiForm family(iConfig, ioBipar, direction, tol);
  family.ChangeKnotVector(&shorter, 0, 0);
  ioBipar->SetGlobal(family, direction);
  return 1;
}
