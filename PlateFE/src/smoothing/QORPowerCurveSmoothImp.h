#pragma once
#include <memory>
#include <vector>

#include "QORPowerCurveSmooth.h"
#include "math/QORMathPoint.h"
#include "system/QORBaseUnknown.h"

class QORGeoObject;
class QORMathBeamFE;
class QORMathNurbsMultiForm;
class QORPowerCurveSmoothOutput;
class QORTolerance;

/// The curve smoothing as a deformation: a constant curve at the centroid G of the
/// points is deformed by the beam solver under one pinpoint P_i − G at the parameter t_i
/// of each point (1e-5 at a held end, the tolerance elsewhere) and one first-derivative
/// pinpoint per imposed end tangent. The result goes to the factory; its deviations are
/// point-to-curve distances.
class QORPowerCurveSmoothImp final : public QORPowerCurveSmooth {
 public:
  QORPowerCurveSmoothImp(QORGeoFactory* iFactory, QORMathSetOfPointsND* iPoints, double iTolerance,
                         int iDegree, int iNbMaxOfArcs, QORSoftwareConfiguration* iConfig);
  ~QORPowerCurveSmoothImp() override;
  QORPowerCurveSmoothImp(const QORPowerCurveSmoothImp&) = delete;
  QORPowerCurveSmoothImp& operator=(const QORPowerCurveSmoothImp&) = delete;

  void SetFreeExtremities(unsigned char iFirst, unsigned char iLast) override;
  void SetParameters(const double* iParameters) override;
  QORNurbsCurve* GetResult() override;
  double GetMaxDeviation() override { return _PCSMaxDeviation; }
  double GetMeanDeviation() override { return _PCSMeanDeviation; }
  double GetPercentOk() override { return _PCSPercentOk; }
  void GetMaxDeviationPoints(double oOnInput[3], double oOnResult[3]) override;
  void SetTangencyTolerance(double iDegrees) override { _PCSTangencyTolerance = iDegrees; }
  double GetMaxTangencyDeviation() override { return _PCSMaxTangencyDeviation; }

  const QORString* GetOperatorId() override { return &_PCSOperatorId; }
  QORSoftwareConfiguration* GetSoftwareConfiguration() const override { return _PCSConfig.get(); }

  // Record and replay.
  /// Both shorts 1; a new replay factory (one reference, the caller's).
  QORExtHYXReplay* IsRecordable(short& oRecordable, short& oSecond) override;
  void WriteInput(QORHYXStream& ioStream) override;
  void WriteOutput(QORHYXStream& ioStream) override;
  bool ValidateOutput(QORHYXStream& iReference, QORHYXOutput& oReport, int iMode) override;
  void Dump(QORHYXOutput& oOutput) override;
  void DumpOutput(QORHYXOutput& oOutput) override;
  void DumpOutput(QORHYXStream& iReference, QORHYXOutput& oOutput, int iMode) override;

  /// The replay loader gives the operator the point set it read, which must be the one
  /// the operator was made over.
  void TakeOwnershipOfPoints(std::unique_ptr<QORMathSetOfPointsND> iPoints) noexcept {
    _PCSOwnedPoints = std::move(iPoints);
  }

  /// |a − b| > iTolerance, or either value not a number, with one line " checkiing
  /// <label> delta : ..." on oReport; a null label answers true and prints nothing.
  static bool CompareValue(QORHYXOutput& oReport, const char* iLabel, double iA, double iB,
                           double iTolerance);

 protected:
  int RunOperator() override;

 private:
  // An imposed end tangent: its unit direction and the length it was given with (0 for
  // none).
  struct Tangent {
    QORMathVector unit;
    double norm = 0.0;
  };

  // The end tangents' angular tolerance when none is set, in degrees.
  static constexpr double kDefaultTangencyDegrees = 0.005;

  // Input and set-up.
  const QORTolerance& Tolerance() const;
  /// The end tangents' angular tolerance in degrees: the one set, else the default.
  double TangencyDegrees() const {
    return _PCSTangencyTolerance > 0.0 ? _PCSTangencyTolerance : kDefaultTangencyDegrees;
  }
  int InitInput();
  int ComputeChordParameters();
  int InitRunPoint();
  int AddTangentConstraint(int iPoint, int iNeighbour, const Tangent& iTangent,
                           double iAngleRadians);
  bool IsGiven(const Tangent& iTangent) const;
  // Result and deviations.
  int MakeResult();
  /// @return 0; 100 when the kernel refused a measure.
  int MeasureDeviations();
  void ForgetResult();
  // Record and replay.
  int BuildReplayObjects();
  void ClearReplayObjects();
  QORPowerCurveSmoothOutput CurrentOutput() const;
  /// The reference record; false (after QORHYXnull) when it holds no curve.
  bool ReadReference(QORHYXStream& iReference, QORPowerCurveSmoothOutput& oReference) const;
  void DumpSummary(QORHYXOutput& oOutput, const QORPowerCurveSmoothOutput& iMeasures,
                   const char* iTitle) const;

  // Input.
  QORMathSetOfPointsND* _PCSPoints = nullptr;
  std::unique_ptr<QORMathSetOfPointsND> _PCSOwnedPoints;  // set by the replay loader only
  int _PCSDimension = 0;
  int _PCSNbPoints = 0;
  double _PCSTolerance = 0.0;
  double _PCSTangencyTolerance = -1.0;  // degrees; unset below 0
  int _PCSDegree = 1;
  int _PCSNbMaxOfArcs = 1;
  bool _PCSFreeStart = false;
  bool _PCSFreeEnd = false;
  Tangent _PCSFirstTangent;
  Tangent _PCSLastTangent;
  std::vector<double> _PCSParameters;

  // Solve.
  std::unique_ptr<QORMathNurbsMultiForm> _PCSInitCurve;
  std::unique_ptr<QORMathBeamFE> _PCSBeam;

  // Result.
  QORNurbsCurve* _PCSResult = nullptr;
  double _PCSMaxDeviation = -1.0;
  double _PCSMeanDeviation = -1.0;
  double _PCSMaxTangencyDeviation = -1.0;
  double _PCSPercentOk = 0.0;
  QORMathPoint _PCSWorstInput;
  QORMathPoint _PCSWorstResult;

  QORHolder<QORSoftwareConfiguration> _PCSConfig;
  QORString _PCSOperatorId = "QORPowerCurveSmooth";
  std::vector<QORGeoObject*> _PCSReplayObjects;
};
