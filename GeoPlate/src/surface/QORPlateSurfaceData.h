#pragma once
#include "QORMorvaneExport.h"
#include "geometry/QORForeignSurfaceData.h"

class QORMathPlateFunction;
class QORSurface;

/// The analytic plate as a surface: S(u, v) + D(u, v), S the surface that was deformed and D
/// the plate's displacement; every derivative is the sum of the two of the same orders.
/// The kernel wraps it as a surface of a factory (QORGeoFactory::CreateForeignSurface),
/// evaluates, copies, moves and streams it (domain "AIXGEOPLATE"); the surface S travels as
/// the attribute's link.
///
/// D is evaluated through the tolerance form of the plate function, made for the
/// attribute's tolerance when it is above 0 (otherwise the function itself), except for the
/// third derivatives, which take the function itself.
class QOR_MORVANE_API QORPlateSurfaceData final : public QORForeignSurfaceData {
 public:
  /// Empty, for the attribute's factory: the kernel fills it by UnStream.
  QORPlateSurfaceData();
  /// Over [iLowU, iHighU] × [iLowV, iHighV]: iSurfInit (required, linked) displaced by the
  /// function that iPlateDeform (required) hands over to keep; its tolerance form for
  /// iTolerance > 0 evaluates.
  QORPlateSurfaceData(double iLowU, double iLowV, double iHighU, double iHighV,
                      QORSurface* iSurfInit, const QORMathPlateFunction* iPlateDeform,
                      double iTolerance);
  ~QORPlateSurfaceData() override;
  QORPlateSurfaceData(const QORPlateSurfaceData&) = delete;
  QORPlateSurfaceData& operator=(const QORPlateSurfaceData&) = delete;

  static QORHYXAttrId _UAID;
  static QORHYXAttributeDef* QORPlateSurfaceDataDef;
  /// Registers the identifier once (its parent's first). @return the remembered number.
  static short QORHYXAttrIdSecureInit();
  static const QORHYXAttrId* GetId() { return &_UAID; }
  const QORHYXAttrId* GetHYXAttrId() const override { return &_UAID; }
  const QORHYXAttributeDef* GetAttributeDef() const override { return QORPlateSurfaceDataDef; }

  /// The record: the four limits, the exported integers and doubles of the plate function
  /// (each with its count), the tolerance.
  void Stream(QORHYXStream& ioStream) const override;
  /// Reads the record back, the initial surface from the links.
  /// @throws QORError on a truncated or corrupt record (or no initial surface among the
  /// links); the attribute is then left as it was.
  void UnStream(QORHYXStream& ioStream) override;

  /// A new attribute on the same initial surface, with a copy of the plate function of
  /// its own; the manager is not consulted.
  QORForeignGeometryData* Clone(QORCloneManager& ioManager) const override;
  /// Moves the plate function alone by the manager's transformation.
  void Move3D(QORTransfoManager& ioManager) override;

  void EvalPoint(const QORSurParam& iParam, QORMathPoint& oPoint) const override;
  void EvalFirstDeriv(const QORSurParam& iParam, QORMathVector& oSu,
                      QORMathVector& oSv) const override;
  void EvalSecondDeriv(const QORSurParam& iParam, QORMathVector& oSuu, QORMathVector& oSuv,
                       QORMathVector& oSvv) const override;
  void EvalThirdDeriv(const QORSurParam& iParam, QORMathVector& oSuuu, QORMathVector& oSuuv,
                      QORMathVector& oSuvv, QORMathVector& oSvvv) const override;

  void SetLimits(const QORSurLimits& iLimits) override;
  void GetLimits(QORSurLimits& oLimits) const override;
  void GetMaxLimits(QORSurLimits& oLimits) const override { GetLimits(oLimits); }
  /// Never extrapolates: (0, 0) in oDone, when given, and false.
  unsigned char Extrapolate(const QORMathVector2D& iExtension, QORMathVector2D* oDone) override;
  void GetInternalMaxLimits(int, int, QORSurLimits& oLimits) const override {
    GetMaxLimits(oLimits);
  }
  const QORKnotVector* GetKnotVectorU() const override { return nullptr; }
  const QORKnotVector* GetKnotVectorV() const override { return nullptr; }
  /// Three new QORPlateSurfaceFunction, coordinates 1, 2 and 3 on the initial surface and
  /// the evaluation form; the caller owns them. The two integers are not used.
  void CreateLocalEquation(int, int, const QORMathFunctionXY*& oX, const QORMathFunctionXY*& oY,
                           const QORMathFunctionXY*& oZ) const override;
  unsigned char IsConfused(const QORMathTransformation&, const QORSurface*,
                           QORMathTransformation2D*) const override {
    return 0;
  }
  unsigned char IsPeriodicU() const override { return 0; }
  unsigned char IsPeriodicV() const override { return 0; }

  QORSurface* GetInitialSurface() const noexcept { return _SurfInit; }
  /// The displacement (null when none) and the form it is evaluated with.
  const QORMathPlateFunction* GetPlateFunction() const noexcept { return _PlateFunc; }
  const QORMathPlateFunction* GetEvaluationFunction() const noexcept { return _QPlateFunc; }
  double GetTolerance() const noexcept { return _Tolerance; }

 private:
  void SetEvaluationForm();
  void ReleaseFunctions() noexcept;
  // The displacement of orders (i, j) from the function that serves that order.
  QORMathVector Displacement(double iU, double iV, int iI, int iJ) const;
  // The point (order 0) or the iOrder + 1 derivatives of order iOrder, k-th of orders
  // (iOrder − k, k).
  void Evaluate(const QORSurParam& iParam, int iOrder, QORMathPoint* oPoint,
                QORMathVector* const* oDerivatives) const;

  double _LowU = 0.0, _LowV = 0.0, _HighU = 0.0, _HighV = 0.0;
  QORSurface* _SurfInit = nullptr;              // the link
  QORMathPlateFunction* _PlateFunc = nullptr;   // one reference held
  QORMathPlateFunction* _QPlateFunc = nullptr;  // its own reference when it is not _PlateFunc
  double _Tolerance = 0.0;
};
