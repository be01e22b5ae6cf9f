#pragma once
#include "QORApproxSurface.h"

class QORGeoFactoryProtected;
class QORMathApproxXY;

/// The surface approximation operator over the kernel's engine of two variables.
class QORApproxSurfaceCx2 final : public QORApproxSurface {
 public:
  QORApproxSurfaceCx2(QORGeoFactory* iFactory, QORSurface* iSurface);
  ~QORApproxSurfaceCx2() override;

  const QORHYXVirtualMetaClass& GetMetaClass() const override;
  /// @return 33 without surface, factory or protected factory; 1 for degenerate limits;
  /// 3 when the function or the engine cannot be made; 2 for a failed engine or an empty
  /// result; otherwise the engine's code (0, or non-zero with a usable result).
  int Run() override;

  int SetTolerance(double iTolerance) override;
  int SetContinuity(int iContinuityU, int iContinuityV) override;
  int SetDegree(int iDegreeU, int iDegreeV, int iMaxArcs, int iMode, int iCount) override;
  QORNurbsSurface* GetResult() override { return _Result; }
  double GetMaxDeviation() override { return _MaxDeviation; }
  int SetLimits(QORSurLimits* iLimits) override;
  void SetCriterion(QORMathApproxCriterion* iCriterion) override { _Criterion = iCriterion; }
  void SetCuttings(QORMathApproxCutting* iCuttingU, QORMathApproxCutting* iCuttingV) override;
  unsigned char GetApproxFlag() override { return _ApproxFlag; }
  double GetApproxError() override { return _MaxDeviation; }
  double GetCriterionError() override { return _CriterionError; }
  /// Measures each patch on its own grid only, not at least as densely as its share of a
  /// grid over the whole domain: for the builder's approximations of its own smooth
  /// results, whose deviations it measures on the surface it hands out.
  void MeasureEachPatchOnItsOwnGrid() { _SamplingOverWholeDomain = false; }

 private:
  // The body of Run, which runs it under the error frame.
  int RunUnframed();
  void ConfigureEngine(QORMathApproxXY& ioEngine, QORMathApproxCutting* iCutU,
                       QORMathApproxCutting* iCutV) const;
  bool MakeResult(QORMathApproxXY& iEngine, QORGeoFactoryProtected& iFactory, double iResolution);

  QORSurface* _Surface;
  QORSurLimits* _Limits = nullptr;
  double _Tolerance = 0.001;
  int _ContinuityU = 2;
  int _ContinuityV = 2;
  int _DegreeU = 8;
  int _DegreeV = 8;
  int _MaxArcs = 64;
  int _EngineCount = 1;
  int _Mode = 1;
  double _MaxDeviation = 0.0;
  QORMathApproxCriterion* _Criterion = nullptr;
  QORMathApproxCutting* _CuttingU = nullptr;
  QORMathApproxCutting* _CuttingV = nullptr;
  double _CriterionError = 0.0;
  unsigned char _ApproxFlag = 0;
  bool _SamplingOverWholeDomain = true;
  QORNurbsSurface* _Result = nullptr;
};
