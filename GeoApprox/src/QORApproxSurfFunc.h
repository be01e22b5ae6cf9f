#pragma once
#include <vector>

#include "engines/QORMathApproxFunction.h"

class QORSoftwareConfiguration;
class QORSurface;

/// The surface as the approximation engine sees it: points and derivatives along
/// iso-parameter lines, up to ∂⁴/∂u²∂v².
class QORApproxSurfFunc final : public QORMathApproxFunctionXY {
 public:
  /// Takes a use of the surface, given back by the destructor.
  QORApproxSurfFunc(QORSoftwareConfiguration* iConfiguration, QORSurface* iSurface);
  ~QORApproxSurfFunc() override;
  QORApproxSurfFunc(const QORApproxSurfFunc&) = delete;
  QORApproxSurfFunc& operator=(const QORApproxSurfFunc&) = delete;

  int GetEvaluationKind() override { return 1; }
  int Eval(const double* iIntervalU, const double* iIntervalV, int iDirection, double iIso,
           int iNbParams, const double* iParams, int iOrderU, int iOrderV,
           double* oValues) override;
  /// The derivative of orders (iOrderU, iOrderV) along u = iIso (iDirection 1) or
  /// v = iIso, with copy iCopy. @return 0; 1 for a missing copy or parameters, an iso
  /// value or a parameter outside its interval (bounds inside; nothing written), or
  /// orders that are not given: above 2 in one direction, or a total of 4 other than (2, 2).
  int EvalWithCopy(int iCopy, const double* iIntervalU, const double* iIntervalV, int iDirection,
                   double iIso, int iNbParams, const double* iParams, int iOrderU, int iOrderV,
                   double* oValues) override;
  int GetDimension() override { return 3; }
  bool IsDimensionValid(int iDimension) override { return iDimension == 3; }
  bool HasEvaluationCopies() override { return true; }
  /// Makes iNb evaluation copies: clones of the surface in its factory, each with a use,
  /// and the surface itself last. A count not above the current one changes nothing.
  /// @return 0; 1 for a negative count ("Invalid number of thread"), without surface, or
  /// for a surface that cannot be cloned (the copies then stay as they were).
  int SetNumberOfEvaluationCopies(int iNb) override;

 private:
  void ReleaseClones() noexcept;

  QORSoftwareConfiguration* _Configuration;
  QORSurface* _Surface;
  // The evaluation copies: clones, then the surface itself.
  std::vector<QORSurface*> _Copies;
};
