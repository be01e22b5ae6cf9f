#pragma once
#include <memory>

#include "QORGeoIsoMeshExtractor.h"

class QORHYXOutput;
class QORMathIsoMeshExtractor;

/// The iso-mesh extractor over the kernel's extractor: it chooses and normalises the
/// radial kernel, writes the debug files and the record, and forwards the rest.
class QORGeoIsoMeshExtractorImp : public QORGeoIsoMeshExtractor {
 public:
  /// Takes over iExtractor (may be null: every forwarded operation then answers 666).
  QORGeoIsoMeshExtractorImp(const QORTolerance* iTol, QORMathIsoMeshExtractor* iExtractor);
  ~QORGeoIsoMeshExtractorImp() override;

  int Run() override;
  int SetAnisotropy(double iA, double iB, double iAngle1, double iAngle2, double iAngle3,
                    double iX) override;
  int SetValueTolerance(double iTolerance) override;
  int SetDefaultOptions(const double& iCellSize, double iSecond, double iThird) override;
  int SetOptionB(double iValue) override;
  int SetOptionC(double iValue) override;
  int SetClosureMode(int iMode) override;
  int SetOptionD(unsigned char iValue) override;
  int Extract(double iIsoValue) override;
  int GetOutput(QORListValQORMathPoint& oVertices, QORRawCollint& oTriangles) override;
  int ExtractIsoThickness(const double iValues[2]) override;
  int SetThresholdLength(double iLength) override;
  int SetBox(const QORMathBox& iBox) override;
  int SetMixedKernel(double iRange) override;
  int SetAsymptoticKernel(double iRange, double iParameter) override;
  int SetKernelOrder(int iOrder) override;
  int ActivateOptionF(bool iOn) override;
  int ActivateOptionG(bool iOn) override;
  int GetSizeAndCenter(double& oSize, QORMathPoint& oCenter) override;
  int GetTransformation(QORMathTransformation& oTransformation) override;
  QORMathImplicit3DFunc* GetImplicitFunction() override;
  double GetValueTolerance() override;
  bool IsMixedKernel() override { return _KernelType == kMixed; }
  bool IsOptionH() override;
  void SetOptionI(int iValue) override;
  int GetOptionI() override;
  int Stream(QORMathStream& ioStream, unsigned char iFlag) override;

  /// Reads the record written by Stream. 0; 100 for another tag (the stream put back);
  /// 200 for another version.
  int Read(QORMathStream& ioStream);

  static constexpr const char* kRecordTag = "QORGeoIsoMeshExtractorImp";
  static constexpr short kRecordVersion = 0;

  // The kernel's kinds.
  static constexpr short kDefault = 0;
  static constexpr short kMixed = 1;
  static constexpr short kAsymptotic = 2;

 private:
  // The body of Run, which runs it under the error frame.
  int RunUnframed();
  int CreateKernel();
  int DebugDump();

  const QORTolerance* _Tolerance = nullptr;
  std::unique_ptr<QORMathIsoMeshExtractor> _Extractor;
  // Whether the last Run built the field: extraction, the output and the function need it.
  bool _RunSucceeded = false;
  double _KernelRange = 0.0;
  int _KernelOrder = 2;
  double _KernelParameter = 0.0;
  short _KernelType = kDefault;
  std::unique_ptr<QORHYXOutput> _DebugStream;     // open during one Run
  std::unique_ptr<QORHYXOutput> _DebugStreamBis;  // open until destruction
};
