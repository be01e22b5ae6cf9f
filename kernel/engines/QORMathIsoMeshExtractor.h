#pragma once
#include <array>
#include <memory>
#include <vector>

#include "math/QORMathBox.h"
#include "math/QORMathPoint.h"
#include "system/QORBaseUnknown.h"
#include "system/QORExport.h"
#include "system/QORList.h"

class QORHYXOutput;
class QORMathImplicit3DFunc;
class QORMathIsoField;
class QORMathMarshExternSolElem;
class QORMathStream;
class QORMathTransformation;
struct QORMathIsoFrame;
struct QORMathIsoGrid;
struct QORMathIsoMesh;

/// Fits an implicit field to scattered values and meshes its levels.
///
/// The field is F = Σ λ_i φ(|y - y_i|) + a linear polynomial in the normalised
/// coordinates y (see GetTransformation), with λ orthogonal to the polynomial terms and
/// F = v_i at the data. Coincident points are one centre; polynomial terms that the data
/// cannot determine (collinear or coplanar points) are dropped. The fit is dense: it is
/// good for a few thousand centres (2,000 are fitted and meshed in well under a second
/// and 70 MB), its time grows as the cube of their number and its memory as the square,
/// and Run refuses more than kMaxDenseCentres (8,000, QORMathIsoField.h) distinct centres.
///
/// The radial function is -r (order 2, the default) or r^3 (order 3); a kernel installed
/// with SetKernel wins over the order. φ is divided by |φ(1)|.
///
/// Meshing samples F on a grid over the box and marches over tetrahedra; the mesh is
/// closed, with caps on the box, when the closure mode asks for it, and its triangles
/// face lower F.
///
/// Options without effect: the threshold length, the last anisotropy argument and the
/// options B, C, D, F, G, I, J and K are stored, dumped and recorded only; option A is
/// the cell size when positive (automatic otherwise). IsOptionH is false.
///
/// Codes: 0 success, 1 a refused input or a failed fit.
class QOR_KERNEL_API QORMathIsoMeshExtractor {
 public:
  /// A new extractor over copies of the iNb points and values (iNb = 0 is accepted); null
  /// for a negative count or missing arrays.
  static QORMathIsoMeshExtractor* MathIsoMeshExtractor(const QORMathPoint* iPoints,
                                                       const double* iValues, int iNb);
  /// Reads a record written by Stream and fits again when the extractor had run; null
  /// on a record cut short, of another tag or version, or with counts beyond its bytes.
  static QORMathIsoMeshExtractor* CreateMathIsoMeshExtractor(QORMathStream& ioStream);

  virtual ~QORMathIsoMeshExtractor();
  QORMathIsoMeshExtractor(const QORMathIsoMeshExtractor&) = delete;
  QORMathIsoMeshExtractor& operator=(const QORMathIsoMeshExtractor&) = delete;

  /// 0 open at the box; -1 caps the region F > level; 1 caps F < level.
  virtual int SetClosureMode(int iMode);
  virtual int ActivateOptionF(bool iOn);
  virtual int ActivateOptionG(bool iOn);
  /// Meshes the level iIsoValue; an empty mesh is a success. 1 before a successful Run.
  virtual int Extract(double iIsoValue);
  /// Meshes the shell between the two levels: the level 0 of min(F - low, high - F).
  virtual int ExtractIsoThickness(const double iValues[2]);
  virtual int SetThresholdLength(double iLength);
  virtual int SetOptionD(unsigned char iValue);
  virtual void SetOptionI(int iValue);
  virtual int GetOptionI() const;
  virtual int GetClosureMode() const;
  /// The residual Run accepts: the value set, else 1e-6 of the largest |value|.
  virtual double GetValueTolerance() const;
  virtual bool IsOptionH() const;
  /// The last mesh: its vertices, and three 1-based vertex indices per triangle.
  /// 0; 1 when nothing was extracted.
  virtual int GetOutput(QORListValQORMathPoint& oVertices, QORRawCollint& oTriangles,
                        int iReserved = 0) const;
  /// Fits the field. 1 for no point, a zero size, a value or point not finite, too many
  /// centres, a singular system or a residual above the value tolerance; also when
  /// memory runs out.
  virtual int Run();
  /// The cell size of the meshing grid when positive (at most 256 cells a side are
  /// made); otherwise the characteristic length, or 1/48 of the diagonal, brought to 16
  /// to 96 cells on the longest side. The second and third values are stored only.
  virtual int SetOptionA(const double& iCellSize, double iSecond = 0.0, double iThird = 0.0);
  /// The meshing domain; by default the points' box grown by a quarter of its diagonal
  /// on each side. An empty box restores the default.
  virtual int SetBox(const QORMathBox& iBox);
  /// M = R diag(iA, iB, 1), R the rotation of the angles in degrees (Rz Ry Rx, as
  /// QORMathTransformation::FromEulerAngles). iA or iB <= 0 is refused.
  virtual int SetAnisotropy(double iA, double iB, double iAngle1, double iAngle2, double iAngle3,
                            double iX);
  /// 2 (-r) or 3 (r^3).
  virtual int SetKernelOrder(int iOrder);
  /// A positive residual bound.
  virtual int SetValueTolerance(double iTolerance);
  virtual int SetOptionB(double iValue);
  virtual int SetOptionC(double iValue);
  /// The field of the last successful Run with its last mesh, as a new reference that the
  /// caller releases; null before.
  virtual QORMathImplicit3DFunc* GetImplicitFunction();
  /// Installs the radial function f(iCf r) of iElement (a reference of its own is taken),
  /// or for a null element the asymptotic kernel (1 - e^(-kρ)) / (kρ) - 1, ρ = iCf r,
  /// k = iParameter when positive, else sqrt(50). r is the normalised distance, so iCf =
  /// size / range makes ρ the distance over the range. iCf must be positive.
  virtual int SetKernel(QORMathMarshExternSolElem* iElement, double iCf, double iParameter);
  /// The diagonal and the centre of the points' box. 1 without a point.
  virtual int GetSizeAndCenter(double& oSize, QORMathPoint& oCenter) const;
  /// T(y) = M y + (I - M) Z, Z the centre of the points; the field works on
  /// y = (T^-1 x - Z) / size. 1 without a point.
  virtual int GetTransformation(QORMathTransformation& oTransformation) const;
  /// Writes the record: version, data, options, kernel and whether it had run.
  virtual int Stream(QORMathStream& ioStream, unsigned char iFlag);
  /// The data and options as text; the points and values too when iFull.
  virtual void Dump(QORHYXOutput& ioOutput, bool iFull) const;
  /// The cell size when option A is not positive, clamped to 16 to 96 cells.
  virtual int SetCharacteristicLength(double iLength);
  virtual int SetOptionJ(int iValue);
  virtual int SetOptionK(int iValue);
  /// The number of distinct centres of the fitted field; 0 before.
  virtual int GetResultCount() const;
  /// F at each point (oValues[i] for iPoints[i], 1-based). 1 before a successful Run.
  virtual int EvalValues(const QORListValQORMathPoint& iPoints, QORRawColldouble& oValues) const;

  /// T(y) = M y + (I - M) Z with M = R diag(iA, iB, 1), R the rotation of the angles in
  /// degrees (Rz Ry Rx): the anisotropy that scales about Z = iCentre. GetTransformation
  /// gives it about the centre of the points.
  static QORMathTransformation AnisotropyTransformation(double iA, double iB,
                                                        const std::array<double, 3>& iAnglesDeg,
                                                        const QORMathPoint& iCentre);

  /// The record's version.
  static constexpr short kRecordVersion = 1;

 protected:
  QORMathIsoMeshExtractor();

 private:
  struct Options;
  struct Kernel;

  int StoreOnly(double iValue, double& oSlot);
  bool Frame(QORMathIsoFrame& oFrame) const;
  QORMathIsoGrid Grid() const;
  int MeshLevel(int iClosure, double iLow, double iHigh, bool iShell);
  struct RecordOptions;
  bool ReadRecord(QORMathStream& ioStream);
  bool ReadPoints(QORMathStream& ioStream);
  static bool ReadOptions(QORMathStream& ioStream, RecordOptions& oRead);
  bool ApplyOptions(const RecordOptions& iRead);
  bool ReadKernel(QORMathStream& ioStream);
  /// The options' doubles in the order of the record, shared by its writer and its reader.
  static std::array<double*, 13> RecordedDoubles(Options& ioOptions);

  std::vector<QORMathPoint> _Points;
  std::vector<double> _Values;
  std::unique_ptr<Options> _Options;
  std::unique_ptr<Kernel> _Kernel;
  std::shared_ptr<const QORMathIsoField> _Field;
  std::shared_ptr<const QORMathIsoMesh> _Mesh;
  QORHolder<QORMathImplicit3DFunc> _Function;
};
