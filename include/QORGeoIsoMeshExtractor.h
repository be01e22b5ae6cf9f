#pragma once
#include "QORMorvaneExport.h"
#include "math/QORMathPoint.h"
#include "system/QORList.h"

class QORMathBox;
class QORMathImplicit3DFunc;
class QORMathStream;
class QORMathTransformation;
class QORTolerance;

/// Iso-surface meshes of an implicit field fitted to scattered values.
///
///   QORGeoIsoMeshExtractor* x = QORGeoIsoMeshExtractor::GeoIsoMeshExtractor(points, values, n,
///   tol); x->SetKernelOrder(3); if (x->Run() == 0 && x->Extract(0.0) == 0) x->GetOutput(vertices,
///   triangles); delete x;
///
/// The kernel is -r (order 2) or r^3 (order 3) unless a mixed or an asymptotic kernel of
/// a range is chosen. Options B, C, D, F, G, I and the threshold length are kept but have
/// no effect on the mesh; option A (SetDefaultOptions) is the cell size when positive.
/// See QORMathIsoMeshExtractor for the field, the mesh and their limits.
///
/// Codes: 0 success; 100 a refused order; 666 without a kernel extractor (a record
/// that could not be read) or when the mixed kernel cannot be built; the kernel
/// extractor's codes otherwise.
class QOR_MORVANE_API QORGeoIsoMeshExtractor {
 public:
  /// A new extractor over copies of the iNb points and values; null only when it cannot
  /// be allocated. The tolerance is not owned and must outlive the extractor.
  static QORGeoIsoMeshExtractor* GeoIsoMeshExtractor(QORMathPoint* iPoints, double* iValues,
                                                     int iNb, const QORTolerance* iTol);
  /// Re-creates an extractor from a record written by Stream: null when the stream holds
  /// no record of this class; an extractor without kernel extractor (answering 666)
  /// when the record's content cannot be read.
  static QORGeoIsoMeshExtractor* CreateGeoIsoMeshExtractor(QORMathStream& ioStream);

  virtual ~QORGeoIsoMeshExtractor();
  QORGeoIsoMeshExtractor(const QORGeoIsoMeshExtractor&) = default;
  QORGeoIsoMeshExtractor& operator=(const QORGeoIsoMeshExtractor&) = default;

  /// Builds the kernel of the chosen kind and fits the field.
  virtual int Run() = 0;
  /// Scales by iB / iA (1 when iA <= 0) and iB across the directions of the angles.
  virtual int SetAnisotropy(double iA, double iB, double iAngle1, double iAngle2, double iAngle3,
                            double iX) = 0;
  virtual int SetValueTolerance(double iTolerance) = 0;
  /// Option A (the cell size when positive) and option B = 0.1.
  virtual int SetDefaultOptions(const double& iCellSize, double iSecond = 0.0,
                                double iThird = 0.0) = 0;
  virtual int SetOptionB(double iValue) = 0;
  virtual int SetOptionC(double iValue) = 0;
  /// 0 open at the box; -1 caps the region above the level; 1 the region below.
  virtual int SetClosureMode(int iMode) = 0;
  /// Always 0.
  virtual int SetOptionD(unsigned char iValue) = 0;
  /// Meshes the level iIsoValue.
  virtual int Extract(double iIsoValue) = 0;
  /// The last mesh: vertices and three 1-based vertex indices per triangle.
  virtual int GetOutput(QORListValQORMathPoint& oVertices, QORRawCollint& oTriangles) = 0;
  /// Meshes the shell between the two levels.
  virtual int ExtractIsoThickness(const double iValues[2]) = 0;
  virtual int SetThresholdLength(double iLength) = 0;
  virtual int SetBox(const QORMathBox& iBox) = 0;
  /// The mixed kernel of range iRange (distances are divided by it).
  virtual int SetMixedKernel(double iRange) = 0;
  /// The asymptotic kernel (1 - e^(-kρ)) / (kρ) - 1 of range iRange, k = iParameter when
  /// positive, else sqrt(50).
  virtual int SetAsymptoticKernel(double iRange, double iParameter) = 0;
  /// 2 or 3; 100 otherwise.
  virtual int SetKernelOrder(int iOrder) = 0;
  virtual int ActivateOptionF(bool iOn) = 0;
  /// Always 0.
  virtual int ActivateOptionG(bool iOn) = 0;
  virtual int GetSizeAndCenter(double& oSize, QORMathPoint& oCenter) = 0;
  virtual int GetTransformation(QORMathTransformation& oTransformation) = 0;
  /// The fitted field with its last mesh, as a new reference that the caller releases.
  virtual QORMathImplicit3DFunc* GetImplicitFunction() = 0;
  virtual double GetValueTolerance() = 0;
  virtual bool IsMixedKernel() = 0;
  virtual bool IsOptionH() = 0;
  virtual void SetOptionI(int iValue) = 0;
  virtual int GetOptionI() = 0;
  /// Writes the record: the class tag, version 0 and the kernel extractor's record.
  virtual int Stream(QORMathStream& ioStream, unsigned char iFlag) = 0;

 protected:
  QORGeoIsoMeshExtractor() = default;
};
