#pragma once
// A builder's services as plain values, and curve constraints made of a curve on a
// neighbouring support (the contact) and a curve on the surface to deform (the location),
// for the checker's tests.
#include <cmath>
#include <memory>
#include <vector>

#include "GeoPlate/src/checker/QORBuildPlateDeformControl.h"
#include "GeoPlate/src/constraints/QORCurveConstraint.h"
#include "QORCContactLocation.h"
#include "QORContactCreators.h"
#include "QORICContact.h"
#include "geometry/QORGeoFactory.h"
#include "geometry/QORPCurve.h"
#include "geometry/QORPlane.h"
#include "geometry/QORSurface.h"

namespace qortest {

/// The builder's side, as fields the tests set and read.
class FakeBuilder final : public QORBuildPlateDeformServices {
 public:
  QORCurveConstraintList list;
  QORSurface* surface = nullptr;
  int handedOut = 0;  ///< calls of GetInitialSurface
  double uvBoxSize = 20.0;
  int level = 1;
  unsigned char closedCheck = 1, intersectionSearch = 1, chainingEndTest = 0, singular = 0;
  int maxOrder = 2, inactive = 0;
  double g0Bound = 0.01;
  bool tables = true;
  std::vector<double> start[3];
  int severalClosed = 0;
  double chainingGap = -1.0, ratioMax = -1.0;
  int nbIncompatibilities = -1, nbG0G0 = -1, nbG0G1 = -1, nbG1G1 = -1;
  unsigned char fitCheck = 1;

  /// The start tables sized for the list, at iValue.
  void SizeTables(double iG0 = 0.0, double iG1 = 0.0, double iG2 = 0.0) {
    const double v[3] = {iG0, iG1, iG2};
    for (int k = 0; k < 3; ++k) start[k].assign(static_cast<std::size_t>(list.Size()), v[k]);
  }

  QORSurface* GetInitialSurface() override { return ++handedOut, surface; }
  QORSurface* GetSurfInit() const override { return surface; }
  double ComputeUVBoxSize() override { return uvBoxSize; }
  int GetLevel() override { return level; }
  unsigned char IsClosedBoundaryCheckOn() override { return closedCheck; }
  unsigned char GetIntersectionSearch() override { return intersectionSearch; }
  unsigned char GetChainingEndTest() override { return chainingEndTest; }
  unsigned char GetSingularContactMode() override { return singular; }
  int GetMaxContactOrder() override { return maxOrder; }
  int GetNbInactiveConstraints() override { return inactive; }
  double GetG0Bound() override { return g0Bound; }
  /// The linear correspondence of the contact's range and the location curve's limits.
  double mapx(int iMode, int iIndex, double iParam, unsigned char iSameSense,
              unsigned char /*iFlag*/) override {
    QORCurveConstraint* c = list[iIndex];
    QORPCurve* pcurve = nullptr;
    QORCrvLimits lim;
    c->GetLocation()->GetPCurve(&pcurve, &lim);
    double a = 0.0, b = 0.0;
    c->GetContact()->GetParamLimits(&a, &b);
    double c0 = lim.GetStartParam().GetParam(), c1 = lim.GetEndParam().GetParam();
    if (!iSameSense) std::swap(c0, c1);
    if (iMode == 1) return c0 + (iParam - a) / (b - a) * (c1 - c0);
    return a + (iParam - c0) / (c1 - c0) * (b - a);
  }
  int IsContactOrderAvailable(QORICContact* iContact, short iOrder,
                              unsigned char* oAvailable) override {
    iContact->IsOrderAvailable(iOrder, oAvailable);
    if (level > 9 && maxOrder < iOrder) *oAvailable = 0;
    return 0;
  }
  double* GetInitialG0Measures() override { return Table(0); }
  double* GetInitialG1Measures() override { return Table(1); }
  double* GetInitialG2Measures() override { return Table(2); }
  void MarkSeveralClosedBoundaries() override { severalClosed = 1; }
  void SetChainingGap(const double& iGap) override { chainingGap = iGap; }
  void SetNbIncompatibilities(const int& iNb) override { nbIncompatibilities = iNb; }
  void SetNbG0G0Incompatibilities(const int& iNb) override { nbG0G0 = iNb; }
  void SetNbG0G1Incompatibilities(const int& iNb) override { nbG0G1 = iNb; }
  void SetNbG1G1Incompatibilities(const int& iNb) override { nbG1G1 = iNb; }
  void SetRatioMax(double iRatio) override { ratioMax = iRatio > 0.0 ? iRatio : 0.0; }
  void SetInitialFitCheck(unsigned char iFlag) override { fitCheck = iFlag; }

 private:
  double* Table(int k) { return tables && !start[k].empty() ? start[k].data() : nullptr; }
};

/// One curve constraint: a contact along iContactCurve (its support is the neighbour)
/// and a location along iOnSurface (a curve on the surface to deform), both over their
/// own limits.
struct Constraint {
  QORHolder<QORCContactLocation> location;
  QORHolder<QORICContact> contact;
  QORHolder<QORICContact> initial;
  std::unique_ptr<QORCurveConstraint> constraint;

  Constraint(QORPCurve* iContactCurve, QORPCurve* iOnSurface, short iOrder, double iTolG0 = 0.001,
             double iTolG1 = 0.5, double iTolG2 = 0.01, unsigned char iBound = 1) {
    const QORCrvLimits contactLimits = iContactCurve->GetLimits();
    const QORCrvLimits locationLimits = iOnSurface->GetLimits();
    location = QORHolder<QORCContactLocation>::Adopt(CreateCContactLocation());
    location->SetPCurve(iOnSurface, &locationLimits);
    location->SetIsBound(&iBound);
    contact = QORHolder<QORICContact>::Adopt(
        CreateContact(iContactCurve, &contactLimits, iOrder, iBound, iTolG0, iTolG1, iTolG2));
    constraint = std::make_unique<QORCurveConstraint>(location.get(), contact.get(), nullptr,
                                                      nullptr, nullptr);
    constraint->_IsBound = iBound;
  }
  /// A space curve (G0) located on the surface to deform.
  Constraint(QORCurve* iSpaceCurve, QORPCurve* iOnSurface, double iTolG0 = 0.001,
             unsigned char iBound = 1) {
    const QORCrvLimits contactLimits = iSpaceCurve->GetLimits();
    const QORCrvLimits locationLimits = iOnSurface->GetLimits();
    location = QORHolder<QORCContactLocation>::Adopt(CreateCContactLocation());
    location->SetPCurve(iOnSurface, &locationLimits);
    location->SetIsBound(&iBound);
    contact = QORHolder<QORICContact>::Adopt(CreateContact(iSpaceCurve, &contactLimits, iTolG0));
    constraint = std::make_unique<QORCurveConstraint>(location.get(), contact.get(), nullptr,
                                                      nullptr, nullptr);
    constraint->_IsBound = iBound;
  }
  QORCurveConstraint* get() const { return constraint.get(); }
};

/// A circle arc in the (u, v) plane of a surface: (u, v)(t) = c + r (cos t, sin t).
class PArc final : public QORPCurve {
 public:
  PArc(QORSurface* iSupport, QORMathPoint2D iCentre, double iRadius, const QORCrvLimits& iLimits)
      : QORPCurve(iSupport, iLimits), _C(iCentre), _R(iRadius) {}
  void EvalUVAt(double t, int iOrder, QORMathPoint2D& oUV, QORMathVector2D* oFirst,
                QORMathVector2D* oSecond) const override {
    oUV = {_C.GetX() + _R * std::cos(t), _C.GetY() + _R * std::sin(t)};
    if (iOrder >= 1 && oFirst) *oFirst = {-_R * std::sin(t), _R * std::cos(t)};
    if (iOrder >= 2 && oSecond) *oSecond = {-_R * std::cos(t), -_R * std::sin(t)};
  }

 private:
  QORMathPoint2D _C;
  double _R;
};

/// The plane z = iHeight with (u, v) = (x, y).
inline QORPlane* HorizontalPlane(QORGeoFactory& f, double iHeight = 0.0, double iHalf = 100.0) {
  return f.CreatePlane({0, 0, iHeight}, {1, 0, 0}, {0, 1, 0},
                       QORSurLimits({-iHalf, -iHalf}, {iHalf, iHalf}));
}

}  // namespace qortest

namespace qortest {
/// A circle arc of space: centre + r (cos(t) e1 + sin(t) e2), e1 and e2 orthonormal.
class SpaceArc final : public QORCurve {
 public:
  SpaceArc(QORMathPoint iCentre, QORMathVector iE1, QORMathVector iE2, double iRadius,
           const QORCrvLimits& iLimits)
      : QORCurve(iLimits), _C(iCentre), _E1(iE1), _E2(iE2), _R(iRadius) {}
  void EvalAt(double t, int iOrder, QORMathPoint& oPoint, QORMathVector* oFirst,
              QORMathVector* oSecond) const override {
    const double c = std::cos(t), s = std::sin(t);
    oPoint = _C + _R * (c * _E1 + s * _E2);
    if (iOrder >= 1 && oFirst) *oFirst = _R * (-s * _E1 + c * _E2);
    if (iOrder >= 2 && oSecond) *oSecond = _R * (-c * _E1 - s * _E2);
  }

 private:
  QORMathPoint _C;
  QORMathVector _E1, _E2;
  double _R;
};
}  // namespace qortest
