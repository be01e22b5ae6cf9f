#pragma once
#include "QORMorvaneExport.h"
#include "math/QORMathPoint.h"
#include "system/QORList.h"

class QORMathBox;
class QORMathImplicit3DFunc;
class QORMathTransformation;
class QORTolerance;

/// The boundary surface of rocks met by boreholes.
///
///   QORGeoRockMeshExtractor* x = QORGeoRockMeshExtractor::GeoRockMeshExtractor(tol);
///   x->AddBorehole(points, rockNames, n, 1, 1, true);  // for each borehole
///   x->SetRocksToExtract(&granite, 1);
///   if (x->Run() == 0 && x->Extract() == 0)
///     x->GetImplicitFunction()->GetMesh(vertices, triangles);
///   delete x;
///
/// The contacts of the chosen rocks get the value 0, points inside them positive values
/// and points outside negative ones, close to a signed distance; the field is fitted and
/// checked at control points, and refined with the points found wrong. The mesh is the
/// zero level, its triangles facing out of the rock.
///
/// Codes: 0 success; 1 a bad closure mode; 100 a bad order or ratio, no inside point or
/// a failed anisotropy estimate; 111 an invalid borehole (or one of more than 32767
/// points); 666 no kernel extractor or no memory; the kernel extractor's codes.
class QOR_MORVANE_API QORGeoRockMeshExtractor {
 public:
  /// A new extractor; the tolerance is not owned (null: the kernel's default).
  static QORGeoRockMeshExtractor* GeoRockMeshExtractor(const QORTolerance* iTol);

  virtual ~QORGeoRockMeshExtractor();
  QORGeoRockMeshExtractor(const QORGeoRockMeshExtractor&) = default;
  QORGeoRockMeshExtractor& operator=(const QORGeoRockMeshExtractor&) = default;

  virtual int Run() = 0;
  /// Scales by iB / iA and iB across the directions of the angles (degrees).
  virtual int SetAnisotropy(double iA, double iB, double iAngle1, double iAngle2, double iAngle3,
                            double iX) = 0;
  /// Estimates the anisotropy from the contacts, each ratio at most iMaxAnisotropy; a set
  /// anisotropy wins.
  virtual int SetAutoAnisotropy(double iMaxAnisotropy) = 0;
  virtual int SetValueTolerance(double iTolerance) = 0;
  /// 0 open at the box, 1 closed with caps on the box.
  virtual int SetClosureMode(int iMode) = 0;
  virtual int ActivateOptionF(bool iOn) = 0;
  virtual void SetOptionD(unsigned char iValue) = 0;
  virtual int ActivateOptionG(bool iOn) = 0;
  /// Meshes the rock's boundary, the zero level.
  virtual int Extract() = 0;
  virtual int SetThresholdLength(double iLength) = 0;
  virtual void SetOptionI(int iValue) = 0;
  virtual int GetOptionI() = 0;
  virtual int SetBox(const QORMathBox& iBox) = 0;
  virtual int SetMixedKernel(double iRange) = 0;
  /// 2 or 3; 100 otherwise.
  virtual int SetKernelOrder(int iOrder) = 0;
  virtual int GetSizeAndCenter(double& oSize, QORMathPoint& oCenter) = 0;
  /// The anisotropy in force; before Run it is filled from the settings and 666 is
  /// returned all the same.
  virtual int GetTransformation(QORMathTransformation& oTransformation) = 0;
  virtual int GetAnisotropy(double& oA, double& oB, double& oAngle1, double& oAngle2,
                            double& oAngle3, double& oX) = 0;
  /// The field of the last Run with its last mesh, named after the first rock to extract;
  /// it stays the extractor's (alive until the extractor is deleted). Null before.
  virtual QORMathImplicit3DFunc* GetImplicitFunction() = 0;
  virtual int GetEndPoints(QORListValQORMathPoint& oPoints) = 0;
  virtual int GetOutPoints(QORListValQORMathPoint& oPoints) = 0;
  virtual int GetInPoints(QORListValQORMathPoint& oPoints) = 0;
  virtual int GetWrongPoints(QORListValQORMathPoint& oPoints) = 0;
  /// A borehole of iNb points, point i carrying the rock met from it on. iFirstClosed,
  /// iLastClosed: 0 when that end is not a real contact. With iCheck an invalid borehole
  /// (a rock met twice) is refused with 111.
  virtual int AddBorehole(const QORMathPoint* iPoints, QORUnicodeString* iRockNames, int iNb,
                          short iFirstClosed, short iLastClosed, bool iCheck) = 0;
  virtual int SetRocksToExtract(QORUnicodeString* iNames, int iNb) = 0;
  virtual int SelectPoints(double iMaxAnisotropy) = 0;
  /// 0 to 1: the part of the straight distance in the distance to a rock's segments.
  virtual int SetRatioForSpacingDistance(double iRatio) = 0;

 protected:
  QORGeoRockMeshExtractor() = default;
};
