#pragma once
#include "system/QORExport.h"
#include "system/QORHYXVirtual.h"

class QORGeoObject;
class QORPCurve;
class QORSurParam;
class QORSurface;

/// Improves the connections of a fillet: a four-sided patch between two supports,
/// possibly chained to a previous and a next fillet, is deformed until its borders meet
/// the supports and its neighbours within the tolerances.
///
/// The direction d says which pair of opposite borders lies along the supports: with
/// d = 2 the borders of constant v (v low on support 0, v high on support 1) and the
/// connections are borders of constant u; with d = 1 the roles swap.
///
///   QORDmxImproveFilletSurfaces* op = QORCreateDmxFSImproveFilletSurfaces(factory, config);
///   op->SetInputs(floor, wall, fillet, 2, nullptr, -1, nullptr, -1);
///   QORSurface* improved = nullptr;
///   if (op->Run() == 1) op->GetResult(improved);
///   delete op;
///
/// The implementation is made by the surface-operator library.
class QOR_KERNEL_API QORDmxImproveFilletSurfaces : public QORHYXVirtual {
 public:
  QORDmxImproveFilletSurfaces() = default;
  ~QORDmxImproveFilletSurfaces() override;
  QORDmxImproveFilletSurfaces(const QORDmxImproveFilletSurfaces&) = delete;
  QORDmxImproveFilletSurfaces& operator=(const QORDmxImproveFilletSurfaces&) = delete;

  static const QORHYXVirtualMetaClass& ClassMetaClass();
  const QORHYXVirtualMetaClass& GetMetaClass() const override;

  /// The two supports, the fillet, the direction d (1 or 2), the previous connection (a
  /// surface, an edge curve or a curve on a surface; may be null) with its continuity, and
  /// the fillet's own border at the next connection (may be null) with its continuity.
  /// A continuity of -1 imposes nothing. Everything is borrowed; a previous connection
  /// discards an earlier SetSurParam.
  virtual void SetInputs(QORSurface* iSupport0, QORSurface* iSupport1, QORSurface* iFillet, int iD,
                         QORGeoObject* iPrevious, int iPreviousContinuity, QORPCurve* iNext,
                         int iNextContinuity) = 0;
  /// Continuity orders with support 0, with support 1 and at the previous connection.
  virtual void SetContinuities(int iSupport0, int iSupport1, int iPrevious) = 0;
  /// Tolerances of every contact: a distance, an angle in degrees, a curvature gap, and a
  /// fourth value that is kept.
  virtual void SetTolerances(double iG0, double iG1, double iG2, double iFourth) = 0;
  /// Orders (degree + 1) and numbers of spans of the plate in u and v; a non-zero
  /// iNoRetry forbids the second run with more spans.
  virtual void SetPlateParameters(int iOrderU, int iOrderV, int iSpansU, int iSpansV,
                                  int iNoRetry) = 0;
  /// Optional curves on support 0 and support 1 along which the fillet must connect.
  virtual void SetSupportTraces(QORPCurve* iTrace0, QORPCurve* iTrace1) = 0;
  /// The parameter of the previous surface that picks its isoparametric curve (copied).
  virtual void SetSurParam(const QORSurParam& iParam) = 0;
  /// 10 or more softens the plate's normalisation, 50 or more softens it again.
  virtual void SetPlateCoefficient(double iCoefficient) = 0;
  /// 0: contacts on the neighbour's curve; another value: contacts that map the fillet's
  /// border onto the neighbour's curve.
  virtual void SetMode(int iMode) = 0;
  /// @return 1 for an improved surface, and when there is nothing to improve (then no
  /// result); 0 for a missing input or a failed improvement.
  virtual int Run() = 0;
  /// oResult = the improved surface of the last run, null when none; it lives in the
  /// caller's factory and is the caller's. @return oResult.
  virtual QORSurface* GetResult(QORSurface*& oResult) = 0;
};
