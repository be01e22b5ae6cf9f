#pragma once
#include <memory>
#include <vector>

#include "math/QORMathFunctionX.h"
#include "math/QORMathFunctionXY.h"
#include "nurbs/QORKnotVector.h"

/// The data of the coordinate functions of one curve: its knots and homogeneous poles
/// (x, y, z, then w when rational), copied from the form so that the functions outlive
/// it, and the last evaluation, which the three coordinates share.
struct QORNurbsCurveData {
  QORKnotVector knots;
  bool rational = false;
  std::vector<double> poles;  // 4 per pole
  mutable double lastT = 0.0;
  mutable int lastOrder = -1;  // -1: nothing cached
  mutable double frame[4][3] = {};

  /// The frame up to iOrder at iT, from the cache when it holds it.
  const double (&Frame(double iT, int iOrder) const)[4][3];
};

/// One coordinate of a curve form as a function of its parameter.
class QORNurbsCurveFunction final : public QORMathFunctionX {
 public:
  QORNurbsCurveFunction(std::shared_ptr<const QORNurbsCurveData> iData, int iCoordinate)
      : _Data(std::move(iData)), _Coordinate(iCoordinate) {}
  double Eval(const double& iX) const override { return Get(iX, 0); }
  double EvalFirstDeriv(const double& iX) const override { return Get(iX, 1); }
  double EvalSecondDeriv(const double& iX) const override { return Get(iX, 2); }
  double EvalThirdDeriv(const double& iX) const override { return Get(iX, 3); }
  void EvalUpTo(const double& iX, int iMaxOrder, double* oValues) const override;

 private:
  double Get(double iX, int iOrder) const { return _Data->Frame(iX, iOrder)[iOrder][_Coordinate]; }
  std::shared_ptr<const QORNurbsCurveData> _Data;
  int _Coordinate;
};

/// The data of the coordinate functions of one surface, as for curves; the frame holds
/// the ten derivatives of total order up to 3 in the order of
/// QORMathFunctionXY::EvalOption.
struct QORNurbsSurfaceData {
  QORKnotVector knotsU;
  QORKnotVector knotsV;
  bool rational = false;
  std::vector<double> poles;  // 4 per pole, pole (i, j) at i·nV + j
  mutable double lastU = 0.0;
  mutable double lastV = 0.0;
  mutable int lastOrder = -1;
  mutable double frame[10][3] = {};

  const double (&Frame(double iU, double iV, int iOrder) const)[10][3];
};

/// One coordinate of a surface form as a function of (u, v). The three coordinates of
/// one surface share their data and the cache of the last evaluation.
class QORNurbsSurfaceFunction final : public QORMathFunctionXY {
 public:
  QORNurbsSurfaceFunction(std::shared_ptr<const QORNurbsSurfaceData> iData, int iCoordinate)
      : _Data(std::move(iData)), _Coordinate(iCoordinate) {}

  double Eval(const double& iX, const double& iY) const override { return Get(iX, iY, 0, 0); }
  double EvalFirstDerivX(const double& iX, const double& iY) const override {
    return Get(iX, iY, 1, 0);
  }
  double EvalFirstDerivY(const double& iX, const double& iY) const override {
    return Get(iX, iY, 0, 1);
  }
  double EvalSecondDerivX2(const double& iX, const double& iY) const override {
    return Get(iX, iY, 2, 0);
  }
  double EvalSecondDerivXY(const double& iX, const double& iY) const override {
    return Get(iX, iY, 1, 1);
  }
  double EvalSecondDerivY2(const double& iX, const double& iY) const override {
    return Get(iX, iY, 0, 2);
  }
  double EvalThirdDerivX3(const double& iX, const double& iY) const override {
    return Get(iX, iY, 3, 0);
  }
  double EvalThirdDerivX2Y(const double& iX, const double& iY) const override {
    return Get(iX, iY, 2, 1);
  }
  double EvalThirdDerivXY2(const double& iX, const double& iY) const override {
    return Get(iX, iY, 1, 2);
  }
  double EvalThirdDerivY3(const double& iX, const double& iY) const override {
    return Get(iX, iY, 0, 3);
  }
  void EvalAllThirdDerivs(const double& iX, const double& iY, double& oUUU, double& oUUV,
                          double& oUVV, double& oVVV) const override;
  void Eval(const double& iX, const double& iY, int iOption, double* oValues) const override;

  /// A copy with data of its own, so that its cache is its own too.
  QORMathFunctionXY* Duplicate() const override;
  const char* IsA() const override { return "QORNurbsSurfaceFunction"; }
  int IsAKindOf(const char* iClassName) const override;

 private:
  double Get(double iU, double iV, int iA, int iB) const;
  std::shared_ptr<const QORNurbsSurfaceData> _Data;
  int _Coordinate;
};
