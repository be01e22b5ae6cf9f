/*
 * Lets the filling operations be called through an interface object that holds no filling data of
 * its own. Each method wraps one call in a lambda and gives it to the base's Forward, which
 * fetches the operator from the internal data and runs the lambda on it. Settings, constraints and
 * results therefore stay in the operator, where its other interfaces reach them too. Without an
 * operator, Forward calls the missing-object handler and returns zero or null.
 */
#pragma once
#include "QORGeoFilling.h"
#include "QORHYXOperatorItfImpl.h"

/// The filling's operations, forwarded unchanged to the filling behind the interface Itf
/// (either filling interface: they differ only in the order of their operations).
template <class Derived, class Itf>
class QORGeoFillingItfImpl : public QORHYXOperatorItfImpl<Derived, Itf, QORGeoFilling> {
  using Base = QORHYXOperatorItfImpl<Derived, Itf, QORGeoFilling>;
  using Op = QORGeoFilling;

 public:
  using Base::Base;

  int AddConstraint(const QORPoint* iPoint, double iTolG0) override {
    // The base depends on the template parameters, so an unqualified Forward would not be found;
    // this-> delays the lookup until instantiation.
    return this->Forward([&](Op& op) { return op.AddConstraint(iPoint, iTolG0); });
  }
  // Without an operator the answer is 0, which is neither an index (they count from 1) nor one of
  // the negative codes.
  int AddConstraint(const QORPCurve* iPCurve, const QORCrvLimits& iLimits, short iOrder,
                    unsigned char iIsBound, double iTolG0, double iTolG1, double iTolG2) override {
    // Capturing by reference is enough because Forward runs the lambda before it returns; a
    // deferred call would need copies.
    return this->Forward([&](Op& op) {
      return op.AddConstraint(iPCurve, iLimits, iOrder, iIsBound, iTolG0, iTolG1, iTolG2);
    });
  }
  int AddConstraint(const QORCurve* iCurve, const QORCrvLimits& iLimits, unsigned char iIsBound,
                    double iTolG0) override {
    return this->Forward(
        [&](Op& op) { return op.AddConstraint(iCurve, iLimits, iIsBound, iTolG0); });
  }
  void SetMaxNumberOfSpans(int iNbSpans) override {
    this->Forward([&](Op& op) { op.SetMaxNumberOfSpans(iNbSpans); });
  }
  void SetContinuity(int iContinuity) override {
    this->Forward([&](Op& op) { op.SetContinuity(iContinuity); });
  }
  void SetLevel(int iLevel) override {
    this->Forward([&](Op& op) { op.SetLevel(iLevel); });
  }
  void SetC2CuttingsForNotClosedBoundaries() override {
    this->Forward([](Op& op) { op.SetC2CuttingsForNotClosedBoundaries(); });
  }
  // The outputs are written only by the operator, so without one they keep the caller's values and
  // the answer 0 reads as a steep plane.
  int IsInitialPlaneAcceptable(QORPlane*& oPlane, double& oAnglePoints,
                               double& oAngleNormals) override {
    return this->Forward(
        [&](Op& op) { return op.IsInitialPlaneAcceptable(oPlane, oAnglePoints, oAngleNormals); });
  }
  int Link(int i, const QORPCurve* iPCurve) override {
    return this->Forward([&](Op& op) { return op.Link(i, iPCurve); });
  }
  // The const covers the interface alone: Forward is const but hands out a non-const operator,
  // whose own method is not const.
  int GetNumberOfIncompatibilities() const override {
    return this->Forward([](Op& op) { return op.GetNumberOfIncompatibilities(); });
  }
  void BeginningIncompatibility() override {
    this->Forward([](Op& op) { op.BeginningIncompatibility(); });
  }
  // The cursor is not kept here, so two interfaces on one operator advance the same one.
  unsigned char GetNextIncompatibility(int& oIndex1, int& oIndex2, double& oParam1, double& oParam2,
                                       FillingIncompatibilityType& oType, double& oValue) override {
    return this->Forward([&](Op& op) {
      return op.GetNextIncompatibility(oIndex1, oIndex2, oParam1, oParam2, oType, oValue);
    });
  }
  QORNurbsSurface* GetSurface() const override {
    return this->Forward([](Op& op) { return op.GetSurface(); });
  }
  QORPCurve* GetPCurve(int i) override {
    return this->Forward([&](Op& op) { return op.GetPCurve(i); });
  }
  QORPointOnSurface* GetPointOnSurface(int i) override {
    return this->Forward([&](Op& op) { return op.GetPointOnSurface(i); });
  }
  // Without an operator this gives 0.0, the same value as a perfect fit.
  double GetG0MaxDeviation(int i) const override {
    return this->Forward([&](Op& op) { return op.GetG0MaxDeviation(i); });
  }
  double GetG0MaxDeviation() const override {
    return this->Forward([](Op& op) { return op.GetG0MaxDeviation(); });
  }
  double GetG1MaxDeviation(int i) const override {
    return this->Forward([&](Op& op) { return op.GetG1MaxDeviation(i); });
  }
  double GetG1MaxDeviation() const override {
    return this->Forward([](Op& op) { return op.GetG1MaxDeviation(); });
  }
  double GetG2MaxDeviation(int i) const override {
    return this->Forward([&](Op& op) { return op.GetG2MaxDeviation(i); });
  }
  double GetG2MaxDeviation() const override {
    return this->Forward([](Op& op) { return op.GetG2MaxDeviation(); });
  }
  void SetOrientation(unsigned char iOrientation) override {
    this->Forward([&](Op& op) { op.SetOrientation(iOrientation); });
  }
  // Here too 0 has two readings: G2 loaded, or no operator.
  int G2ConstraintsLoaded() override {
    return this->Forward([](Op& op) { return op.G2ConstraintsLoaded(); });
  }
};
