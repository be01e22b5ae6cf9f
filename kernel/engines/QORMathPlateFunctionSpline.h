#pragma once
// The plate function that the solver makes: its centres and polynomial. Internal to the
// kernel's engines.
#include <vector>

#include "engines/QORMathPlateFunction.h"

/// The map of the user's (u, v) to the plate's scaled coordinates:
/// x = (u − u0)·su, y = (v − v0)·sv.
struct QORMathPlateScaling {
  double u0 = 0.0, v0 = 0.0;
  double su = 1.0, sv = 1.0;
};

/// One term of the spline: C · ∂x^a ∂y^b φ(x − x_c, y − y_c), in scaled coordinates.
struct QORMathPlateCentre {
  double x = 0.0, y = 0.0;
  int a = 0, b = 0;
  QORMathVector c;
};

/// D(u, v) = Σ_c C_c ∂^(a_c, b_c) φ(x − x_c, y − y_c) + Σ_q β_q x^p_q y^q_q, (x, y) the scaled
/// (u, v); a derivative in (u, v) of orders (i, j) is su^i sv^j times that in (x, y).
class QORMathPlateSpline final : public QORMathPlateFunction {
 public:
  /// The zero function.
  QORMathPlateSpline() = default;
  /// iPolynomial holds one vector per monomial of degree below iDegree.
  QORMathPlateSpline(int iDegree, const QORMathPlateScaling& iScaling,
                     std::vector<QORMathPlateCentre> iCentres,
                     std::vector<QORMathVector> iPolynomial);

  QORMathVector EvalValue(double iU, double iV) const override;
  QORMathVector EvalDerivative(double iU, double iV, int iI, int iJ) const override;
  void Export(std::vector<int>& oIntegers, std::vector<double>& oDoubles) const override;
  int Load(std::span<const int> iIntegers, std::span<const double> iDoubles) override;
  void Transform(const QORMathTransformation& iTransformation) override;
  QORMathPlateFunction* CreateToleranceForm(double iTolerance) const override;
  void HandOver(QORMathPlateFunction*& oFunction) const override;

  int GetDegree() const noexcept { return _Degree; }
  std::size_t GetNumberOfCentres() const noexcept { return _Centres.size(); }

 private:
  ~QORMathPlateSpline() override = default;
  // A copy with a count of its own.
  QORMathPlateSpline(const QORMathPlateSpline& iOther)
      : QORMathPlateFunction(),
        _Degree(iOther._Degree),
        _Scaling(iOther._Scaling),
        _Centres(iOther._Centres),
        _Polynomial(iOther._Polynomial) {}

  int _Degree = 0;  // 0: the zero function
  QORMathPlateScaling _Scaling;
  std::vector<QORMathPlateCentre> _Centres;
  std::vector<QORMathVector> _Polynomial;
};
