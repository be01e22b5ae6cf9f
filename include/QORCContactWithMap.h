#pragma once
#include <memory>

#include "QORCContactDerivative.h"
#include "QORMorvaneExport.h"

class QORCrvParam;
class QORCurve;
class QOREdgeCurve;
class QORMapX;
class QORMathFunctionX;
class QORPCurve;
class QORSoftwareConfiguration;
class QORTolerance;

/// A curve contact between two curves of one edge: the contact parameter is that of the
/// first curve, and a parameter map gives the corresponding parameter on the other.
/// The map's derivative comes from a cubic interpolation of 101 samples of the map, or
/// of the arc-length correspondence when the map's samples are not strictly monotone.
class QOR_MORVANE_API QORCContactWithMap : public QORCContactDerivative {
 public:
  /// Stores the curves (no reference taken: the derived class takes them) and the
  /// tolerance, which must outlive the contact.
  QORCContactWithMap(QORPCurve* iPCurve1, QORPCurve* iPCurve2, const QORTolerance& iTol);
  /// A copy shares nothing: it has no map until it builds one.
  QORCContactWithMap(const QORCContactWithMap& iOther);

 protected:
  ~QORCContactWithMap() override;

  /// Builds the map from the first curve through the edge curve's map to the second
  /// curve (or to the edge's reference curve without one): adjusted so that the ends
  /// correspond (iAdjusted 1), then sampled into an interpolation (iMode 1), with the
  /// arc-length fallback for any mode other than 0. The map outlives the edge curve.
  virtual void BuildMap(QOREdgeCurve* iECurve, const QORCrvParam& iStart1, const QORCrvParam& iEnd1,
                        const QORCrvParam& iStart2, const QORCrvParam& iEnd2,
                        unsigned char iAdjusted, int iMode, unsigned char iExact,
                        QORSoftwareConfiguration* iConfig);
  /// The same from a raw map already taken from the edge (taken over).
  void BuildMapFrom(std::unique_ptr<QORMapX> iRawMap, const QORCrvParam& iStart1,
                    const QORCrvParam& iEnd1, const QORCrvParam& iStart2, const QORCrvParam& iEnd2,
                    unsigned char iAdjusted, int iMode, unsigned char iExact,
                    QORSoftwareConfiguration* iConfig);
  /// The parameter on the other curve that corresponds to iParam.
  virtual double EvalMap(double iParam) const;
  /// The derivative of that correspondence.
  virtual double FirstDerivativeMap(double iParam) const;
  /// A check hook called once an interpolation is built; it does nothing.
  virtual void VerifDeriv(int iNb, double* iFrom, double* iTo) const;

  QORPCurve* _PCurve1 = nullptr;
  QORPCurve* _PCurve2 = nullptr;
  const QORCurve* _RefCurve = nullptr;
  std::unique_ptr<QORMapX> _RawMapX;  // declared first: the adjusted map borrows it
  std::unique_ptr<QORMapX> _MapX;
  std::unique_ptr<QORMathFunctionX> _FunctionX;
  unsigned char _ExactMap = 0;
  const QORTolerance* _Tolerance = nullptr;

 private:
  std::unique_ptr<QORMapX> RawMap(const QOREdgeCurve& iECurve);
  bool InterpolateIfMonotone(const double* iFrom, const double* iTo);
  void SampleMap(const QORCrvParam& iStart1, const QORCrvParam& iEnd1, double* oFrom,
                 double* oTo) const;
  void SampleArcLength(const QORCrvParam& iStart1, const QORCrvParam& iEnd1,
                       const QORCrvParam& iStart2, const QORCrvParam& iEnd2,
                       QORSoftwareConfiguration* iConfig, double* oFrom, double* oTo) const;
};
