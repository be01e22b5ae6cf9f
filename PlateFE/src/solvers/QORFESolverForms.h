#pragma once
// The mechanics that the beam and the plate solvers share: the coupled band assembly,
// the saved copies of the deformation and the sum that makes the result. A solver
// differs from the other only in its form (a curve or a surface) and in which
// containers fill the scalar system.

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "PlateFE/src/numerics/QORFEBandSymMatrix.h"
#include "PlateFE/src/numerics/QORFEMatrix.h"
#include "math/QORMathNxNBandSymMatrix.h"
#include "math/QORMathPoint.h"
#include "nurbs/QORDmxHomogenization.h"
#include "nurbs/QORMathNurbsBipar.h"
#include "nurbs/QORMathNurbsMultiForm.h"
#include "system/QORStatus.h"

namespace QORFESolverForms {

/// The coupled band system ioM of 3n unknowns (x, y, z of vertex q at 3q + c) and its
/// interleaved second member ioRhs, from the terms that act alike on the three
/// coordinates and those that couple them:
/// 1. ioM is reset, ioRhs zeroed; iFillScalar(S, w) fills a scalar band matrix S of n
///    unknowns and band iBand and a scalar second member w of three blocks of n;
/// 2. w[c·n + q] goes to ioRhs[3q + c], and S(q, q') to the three diagonal entries
///    (3q + c, 3q' + c), over the band of S only (q' from max(0, q + 1 − iBand) to q);
/// 3. iFillCoupled(ioM, ioRhs) adds the coupled terms.
/// @return 1 when ioM is not a band matrix of a positive multiple of 3 unknowns; the
/// first non-zero code of the two fills; 0.
template <class FillScalar, class FillCoupled>
int AssembleCoupledBand(QORFEMatrix& ioM, double* ioRhs, int iBand, FillScalar iFillScalar,
                        FillCoupled iFillCoupled) {
  const int size = ioM.GetSizeOfMatrix();
  if (ioM.GetMatrixType() != 2 || size < 3 || size % 3 != 0) return kFailure;
  QORMathNxNBandSymMatrix* m = static_cast<QORFEBandSymMatrix&>(ioM).GetBandSymMatrix();
  if (!m || iBand < 1) return kFailure;
  ioM.Reset();
  const int n = size / 3;
  QORFEBandSymMatrix scalar(n, iBand);
  const QORMathNxNBandSymMatrix* s = scalar.GetBandSymMatrix();
  if (!s) return kFailure;
  std::vector<double> w(3 * static_cast<size_t>(n), 0.0);
  std::fill(ioRhs, ioRhs + size, 0.0);
  if (const int code = iFillScalar(scalar, w.data()); code != kSuccess) return code;
  for (int q = 0; q < n; ++q) {
    for (int c = 0; c < 3; ++c) ioRhs[3 * q + c] += w[c * static_cast<size_t>(n) + q];
  }
  for (int q = 0; q < n; ++q) {
    for (int p = std::max(0, q + 1 - iBand); p <= q; ++p) {
      const double v = s->GetCoef(q, p);
      if (v == 0.0) continue;
      for (int c = 0; c < 3; ++c)
        m->SetCoef(3 * q + c, 3 * p + c, m->GetCoef(3 * q + c, 3 * p + c) + v);
    }
  }
  return iFillCoupled(ioM, ioRhs);
}

/// The uniform share of a weight cutting once the errors are in: a uniform weight equal to
/// its total weight, at least 1e-9, so that at least half of the final weight is spread
/// evenly and a cutting never places its knots on nothing. Nothing without a cutting.
template <class Cutting>
void SpreadUniformShare(Cutting* ioCut) {
  constexpr double kMinimalUniformWeight = 1e-9;
  if (ioCut) ioCut->AddUniformWeight(std::max(kMinimalUniformWeight, ioCut->GetTotalWeight()));
}

/// ioCopy := a copy of iForm, or nothing without one.
template <class Form, class Stored>
void KeepCopy(std::unique_ptr<Stored>& ioCopy, const Form* iForm) {
  ioCopy = iForm ? std::make_unique<Stored>(*iForm) : nullptr;
}

/// Where the deformation in user parameters is made anew from (the call-back's sources).
enum class DeltaSource { kSolution = 1, kCutU, kCutV, kMean, kSavedBest, kSavedCurrent };

/// The copies of the deformation that a solver keeps, in user parameters; a direction
/// that a solver does not have stays empty.
template <class Form>
struct SavedDeltas {
  std::unique_ptr<Form> cutU;     // whose knots the U cutting compares
  std::unique_ptr<Form> cutV;     // the same for V
  std::unique_ptr<Form> best;     // the best solution so far
  std::unique_ptr<Form> current;  // the solution of the current pass
};

/// oDelta made anew from iSource: from the solution by iFromSolution(oDelta); a copy of a
/// cut copy; iMean(oDelta) for their mean; the saved best or current moved in (consumed;
/// the best falls back on the solution). @return 0; 1 for a missing source or one outside
/// 1..6.
template <class Form, class FromSolution, class Mean>
int SelectDelta(int iSource, std::unique_ptr<Form>& oDelta, SavedDeltas<Form>& ioSaved,
                FromSolution iFromSolution, Mean iMean) {
  oDelta.reset();
  auto copyOf = [&oDelta](const std::unique_ptr<Form>& iCopy) {
    if (!iCopy) return kFailure;
    oDelta = std::make_unique<Form>(*iCopy);
    return kSuccess;
  };
  switch (static_cast<DeltaSource>(iSource)) {
    case DeltaSource::kSolution:
      return iFromSolution(oDelta);
    case DeltaSource::kCutU:
      return copyOf(ioSaved.cutU);
    case DeltaSource::kCutV:
      return copyOf(ioSaved.cutV);
    case DeltaSource::kMean:
      if (!ioSaved.cutU || !ioSaved.cutV) return kFailure;
      return iMean(oDelta);
    case DeltaSource::kSavedBest:
      if (!ioSaved.best) return iFromSolution(oDelta);
      oDelta = std::move(ioSaved.best);
      return kSuccess;
    case DeltaSource::kSavedCurrent:
      if (!ioSaved.current) return kFailure;
      oDelta = std::move(ioSaved.current);
      return kSuccess;
  }
  return kFailure;
}

/// Brings two forms exactly to the same degrees and knots. @return 0; 1.
inline int MakeCompatible(QORMathNurbsMultiForm& ioA, QORMathNurbsMultiForm& ioB) {
  return QORDmxHomogenization(&ioA, &ioB);
}
inline int MakeCompatible(QORMathNurbsBipar& ioA, QORMathNurbsBipar& ioB) {
  if (QORDmxHomogenization(&ioA, &ioB, 1) != 0) return kFailure;
  return QORDmxHomogenization(&ioA, &ioB, 2);
}

/// ioOut's poles := a·P(iA) + b·P(iB), pole by pole (compatible forms of one count).
inline int CombinePoles(double a, const QORMathNurbsMultiForm& iA, double b,
                        const QORMathNurbsMultiForm& iB, QORMathNurbsMultiForm& ioOut) {
  const int n = ioOut.GetNumberOfControlPoints();
  if (iA.GetNumberOfControlPoints() != n || iB.GetNumberOfControlPoints() != n)
    return kNotAvailable;
  for (int i = 1; i <= n; ++i) {
    const QORMathPoint p = iA.GetOneControlPoint(i), q = iB.GetOneControlPoint(i);
    ioOut.SetOneControlPoint(i,
                             QORMathPoint(a * p.GetX() + b * q.GetX(), a * p.GetY() + b * q.GetY(),
                                          a * p.GetZ() + b * q.GetZ()));
  }
  return kSuccess;
}
inline int CombinePoles(double a, const QORMathNurbsBipar& iA, double b,
                        const QORMathNurbsBipar& iB, QORMathNurbsBipar& ioOut) {
  const int nU = ioOut.GetNumberOfCPsU(), nV = ioOut.GetNumberOfCPsV();
  if (iA.GetNumberOfCPsU() != nU || iA.GetNumberOfCPsV() != nV || iB.GetNumberOfCPsU() != nU ||
      iB.GetNumberOfCPsV() != nV)
    return kNotAvailable;
  const QORMathPoint* p = iA.GetControlPoints();
  const QORMathPoint* q = iB.GetControlPoints();
  QORMathPoint* out = ioOut.GetControlPoints();
  for (size_t k = 0; k < static_cast<size_t>(nU) * static_cast<size_t>(nV); ++k) {
    out[k] = QORMathPoint(a * p[k].GetX() + b * q[k].GetX(), a * p[k].GetY() + b * q[k].GetY(),
                          a * p[k].GetZ() + b * q[k].GetZ());
  }
  return kSuccess;
}

/// The result: a new form iBase + iDelta, both copied and made compatible first.
/// @return it; null when the two cannot be made compatible.
template <class Stored, class Form>
std::unique_ptr<Stored> SumOf(const Form& iBase, const Form& iDelta) {
  Stored base(iBase);
  auto sum = std::make_unique<Stored>(iDelta);
  if (MakeCompatible(base, *sum) != kSuccess) return nullptr;
  if (CombinePoles(1.0, base, 1.0, *sum, *sum) != kSuccess) return nullptr;
  return sum;
}

}  // namespace QORFESolverForms
