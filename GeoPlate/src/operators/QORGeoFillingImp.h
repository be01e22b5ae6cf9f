#pragma once
#include "QORGeoFilling.h"
#include "system/QORBaseUnknown.h"

class QORBuildPlateDeform;
class QORICContact;
class QORSoftwareConfiguration;

/// The filling over one plate-deformation builder: each call becomes contacts and builder
/// calls, and the level becomes builder settings before the builder runs.
class QORGeoFillingImp final : public QORGeoFilling {
 public:
  QORGeoFillingImp(QORGeoFactory* iFactory, QORSurface* iInitSurface);
  ~QORGeoFillingImp() override;
  QORGeoFillingImp(const QORGeoFillingImp&) = delete;
  QORGeoFillingImp& operator=(const QORGeoFillingImp&) = delete;

  int Run() override;
  int AddConstraint(const QORPoint* iPoint, double iTolG0) override;
  int AddConstraint(const QORPCurve* iPCurve, const QORCrvLimits& iLimits, short iOrder,
                    unsigned char iIsBound, double iTolG0, double iTolG1, double iTolG2) override;
  int AddConstraint(const QORCurve* iCurve, const QORCrvLimits& iLimits, unsigned char iIsBound,
                    double iTolG0) override;
  void SetMaxNumberOfSpans(int iNbSpans) override { _FillMaxNbSpans = iNbSpans; }
  void SetContinuity(int iContinuity) override { _FillContinuity = iContinuity; }
  void SetLevel(int iLevel) override;
  void SetC2CuttingsForNotClosedBoundaries() override { _FillC2Cuttings = 1; }
  int IsInitialPlaneAcceptable(QORPlane*& oPlane, double& oAnglePoints,
                               double& oAngleNormals) override;
  int Link(int i, const QORPCurve* iPCurve) override;
  int GetNumberOfIncompatibilities() override;
  void BeginningIncompatibility() override;
  unsigned char GetNextIncompatibility(int& oIndex1, int& oIndex2, double& oParam1, double& oParam2,
                                       FillingIncompatibilityType& oType, double& oValue) override;
  QORNurbsSurface* GetSurface() override;
  QORPCurve* GetPCurve(int i) override;
  QORPointOnSurface* GetPointOnSurface(int i) override;
  double GetG0MaxDeviation(int i) override;
  double GetG0MaxDeviation() override;
  double GetG1MaxDeviation(int i) override;
  double GetG1MaxDeviation() override;
  double GetG2MaxDeviation(int i) override;
  double GetG2MaxDeviation() override;
  void SetOrientation(unsigned char iOrientation) override;
  int G2ConstraintsLoaded() override;

  /// The builder it drives; never null.
  QORBuildPlateDeform* GetBuilder() const { return _Builder; }

 private:
  // The bodies of the exported operations, which run them under the error frame.
  int AddConstraintUnframed(const QORPoint* iPoint, double iTolG0);
  int AddConstraintUnframed(const QORPCurve* iPCurve, const QORCrvLimits& iLimits, short iOrder,
                            unsigned char iIsBound, double iTolG0, double iTolG1, double iTolG2);
  int AddConstraintUnframed(const QORCurve* iCurve, const QORCrvLimits& iLimits,
                            unsigned char iIsBound, double iTolG0);
  int IsInitialPlaneAcceptableUnframed(QORPlane*& oPlane, double& oAnglePoints,
                                       double& oAngleNormals);
  int LinkUnframed(int i, const QORPCurve* iPCurve);
  int RunUnframed();
  QORNurbsSurface* GetSurfaceUnframed();
  QORPointOnSurface* GetPointOnSurfaceUnframed(int i);
  /// Levels 4 and 5 refuse curves that are not C2 (unless a debug switch forces level 4).
  bool IsRefusedAtLevel4() const;
  /// The G0 tolerance to use: iTol, or the factory's default when not positive.
  double G0Tolerance(double iTol);
  /// Hands the builder iContact (null allowed) at a location on iCurve.
  /// @return the builder's code.
  int AddCurveContact(QORCurve* iCurve, const QORCrvLimits& iLimits, unsigned char iIsBound,
                      const QORHolder<QORICContact>& iContact);
  void DumpInputs();
  void MeasureNurbsOfResult();
  /// Removes the conversion of the last run unless GetSurface handed it out.
  void ForgetNurbsOfResult();

  QORBuildPlateDeform* _Builder = nullptr;
  QORSurface* _FillInitSurface = nullptr;  ///< not owned
  QORSoftwareConfiguration* _FillConfig = nullptr;
  /// NURBS conversion of a result that is not one, made once per run and handed out.
  QORNurbsSurface* _FillNurbsOfResult = nullptr;
  bool _FillNurbsOfResultTaken = false;  ///< handed out: the caller's to remove
  int _FillLevel = 0;
  int _FillContinuity = 2;
  int _FillMaxNbSpans = 256;
  int _FillNbPoints = 0, _FillNbCurves = 0;
  int _FillNbRuns = 0;
  double _FillMaxTolerance = -1.0;
  unsigned char _FillG2Added = 0;
  unsigned char _FillAllC2 = 1;
  int _FillBoundAdded = 0;
  unsigned char _FillC2Cuttings = 0;
  int _FillForceLevel4 = 0;
};
