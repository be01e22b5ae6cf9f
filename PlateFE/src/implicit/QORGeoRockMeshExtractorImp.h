#pragma once
#include <array>
#include <memory>
#include <vector>

#include "QORGeoRockMeshExtractor.h"
#include "QORListPOfGeoBorehole.h"
#include "math/QORMathBox.h"
#include "system/QORBaseUnknown.h"

class QORHYXOutput;
class QORMath3x3Matrix;
class QORMathIsoMeshExtractor;

/// The rock-mesh extractor: point generation from the boreholes, the kernel extractor's
/// fit and check, and refinement with the points found wrong.
class QORGeoRockMeshExtractorImp : public QORGeoRockMeshExtractor {
 public:
  explicit QORGeoRockMeshExtractorImp(const QORTolerance* iTol);
  ~QORGeoRockMeshExtractorImp() override;

  int Run() override;
  int SetAnisotropy(double iA, double iB, double iAngle1, double iAngle2, double iAngle3,
                    double iX) override;
  int SetAutoAnisotropy(double iMaxAnisotropy) override;
  int SetValueTolerance(double iTolerance) override;
  int SetClosureMode(int iMode) override;
  int ActivateOptionF(bool iOn) override;
  void SetOptionD(unsigned char iValue) override { _OptionD = iValue; }
  int ActivateOptionG(bool iOn) override;
  int Extract() override;
  int SetThresholdLength(double iLength) override;
  void SetOptionI(int iValue) override;
  int GetOptionI() override;
  int SetBox(const QORMathBox& iBox) override;
  int SetMixedKernel(double iRange) override;
  int SetKernelOrder(int iOrder) override;
  int GetSizeAndCenter(double& oSize, QORMathPoint& oCenter) override;
  int GetTransformation(QORMathTransformation& oTransformation) override;
  int GetAnisotropy(double& oA, double& oB, double& oAngle1, double& oAngle2, double& oAngle3,
                    double& oX) override;
  QORMathImplicit3DFunc* GetImplicitFunction() override;
  int GetEndPoints(QORListValQORMathPoint& oPoints) override;
  int GetOutPoints(QORListValQORMathPoint& oPoints) override;
  int GetInPoints(QORListValQORMathPoint& oPoints) override;
  int GetWrongPoints(QORListValQORMathPoint& oPoints) override;
  int AddBorehole(const QORMathPoint* iPoints, QORUnicodeString* iRockNames, int iNb,
                  short iFirstClosed, short iLastClosed, bool iCheck) override;
  int SetRocksToExtract(QORUnicodeString* iNames, int iNb) override;
  int SelectPoints(double iMaxAnisotropy) override;
  int SetRatioForSpacingDistance(double iRatio) override;

  // The geometric half: contacts, distances, generated points and the check.
  int ComputeCharacteristicLength();
  int GeneratePoints();
  /// The number of wrong points (and the kernel's evaluation codes).
  int CheckInterpolation();
  double DistanceToInSegments(const QORMathPoint& iPoint) const;
  void AddInPointsOnSegment(int iNb, const QORMathPoint& iA, const QORMathPoint& iB, bool iClosedA,
                            bool iClosedB, QORListValQORMathPoint& ioPoints,
                            QORRawColldouble& ioValues) const;
  static void SelectSpreadPoints(const QORListValQORMathPoint& iPoints, QORRawCollint& oIndices,
                                 int iNb);
  int EstimateAnisotropy(double iMaxAnisotropy);

  double GetCharacteristicLength() const noexcept { return _CharacteristicLength; }
  const QORMathTransformation* GetInverseAnisotropy() const noexcept {
    return _InverseAnisotropy.get();
  }
  int GetNbMaxIter() const noexcept { return _NbMaxIter; }
  double GetRatioForSpacingDistance() const noexcept { return _RatioForSpacingDistance; }

 private:
  // The bodies of the exported operations, which run them under the error frame.
  int RunUnframed();
  int SelectPointsUnframed(double iMaxAnisotropy);
  void AddInsidePoints(int iNbP);
  void AddOutsideCandidates(int& ioSkipped, int& ioLowered);
  void AddSpreadSamples();
  /// The closed contacts; oOpen counts the open ones.
  QORListValQORMathPoint ClosedContacts(int& oOpen) const;
  int AddWorstSamples(const QORRawColldouble& iValues, double iTol);
  int ContactInertia(QORMath3x3Matrix& oInertia) const;
  int FitFirst();
  void AddWrongPoints();
  int Refine(int iWrong);
  int AssembleAndCreate(const char* iPrefix);
  int SetUpKernel();
  int SetMixedKernelUp();
  int DebugDump();
  bool HasAnisotropy() const { return _ParameterAnisotropy || _AutoAnisotropy; }
  double LengthEpsilon() const;
  int NbPointsPerSegment() const;
  std::vector<int> RockIdsToExtract() const;

  const QORTolerance* _Tolerance = nullptr;
  std::unique_ptr<QORMathIsoMeshExtractor> _Extractor;
  // Contacts of the chosen rocks (value 0, 1 closed or 0 open), inside and outside points.
  QORListValQORMathPoint _EndPoints;
  QORRawColldouble _EndValues;
  QORRawCollint _EndClosed;
  QORListValQORMathPoint _InPoints;
  QORRawColldouble _InValues;
  QORListValQORMathPoint _OutPoints;
  QORRawColldouble _OutValues;
  QORRawCollint _SampleCounts;
  QORListValQORMathPoint _SamplePoints;
  QORListValQORMathPoint _CandidateInPoints;
  QORRawColldouble _CandidateInValues;
  QORRawCollint _WrongCandidates;
  QORListValQORMathPoint _WrongPoints;
  QORListValQORUnicodeString _RocksToExtract;
  double _CharacteristicLength = -100.0;
  QORListPOfGeoBorehole _Boreholes;
  QORListValQORUnicodeString _RockNames;
  // Kernel and anisotropy.
  double _MixedRange = 0.0;
  bool _MixedKernelSet = false;
  int _KernelOrder = 2;
  double _AnisotropyA = 1.0, _AnisotropyRatio = 1.0, _AnisotropyB = 1.0;
  std::array<double, 3> _AnisotropyAngles{};
  double _AnisotropyX = 0.0;
  bool _ParameterAnisotropy = false, _AutoAnisotropy = false;
  double _MaxAnisotropy = 0.0;
  bool _PointsSelected = false;
  std::unique_ptr<QORMathTransformation> _InverseAnisotropy;
  // The function of the last Run, and every one handed out (kept until destruction).
  QORMathImplicit3DFunc* _ImplicitFunction = nullptr;
  bool _ImplicitFunctionCurrent = false;
  // Whether the last Run built the field: Extract and the function need it.
  bool _RunSucceeded = false;
  std::vector<QORHolder<QORMathImplicit3DFunc>> _HandedOut;
  // Options passed to the kernel extractor when set.
  double _ValueTolerance = 0.0;
  bool _ValueToleranceSet = false;
  double _OptionC = 0.0;
  bool _OptionCSet = false;
  double _ThresholdLength = 0.0;
  bool _ThresholdLengthSet = false;
  int _OptionI = 0;
  int _ClosureMode = 0;
  bool _ClosureModeSet = false;
  bool _OptionF = false, _OptionG = false;
  QORMathBox _Box;
  bool _BoxSet = false;
  unsigned char _OptionD = 0;
  // Point generation.
  // Always on: distances are taken through the anisotropy (its switch only traces).
  bool _DistanceWithAnisotropy = true;
  double _RatioForSpacingDistance = 1.0;
  double _MinimalLength = 0.0;
  double _SpacingStep = 0.0;
  int _NbMaxIter = 5;
};
