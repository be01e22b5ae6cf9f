#pragma once
#include <memory>
#include <vector>

#include "QORMorvaneExport.h"
#include "engines/QORMathMarshExternSolElem.h"

class QORKnotVector;
class QORMathNurbsMultiForm;
class QORMathNxNBandSymMatrix;
class QORSingleVarBB;
class QORSoftwareConfiguration;
class QORTolerance;

/// A radial kernel computed numerically: the B-spline f(r) on [0, MaxRadius] that
/// minimises a weighted sum of radial derivative energies of orders 0 to 4, with
/// constraints on its first coefficients at r = 0 and on its derivatives at MaxRadius.
///
///   QORMarshmallowSolElem e(3, -99, 2000.0, 0.125, 0.01, nullptr);  // graded knots
///   e.SetNormalizationCoeff(50.0);
///   e.AddEnergy(1, 1.0), e.AddEnergy(2, 1.0);
///   e.SolveWithMonomialConstraints(1, -1, 0, -1.0);  // f ~ -1/r at MaxRadius
///   QORMathMarshExternSolElem* kernel = e.GetSol();  // one reference, the caller's
///
/// Codes: 0 success, 1 failure.
class QOR_MORVANE_API QORMarshmallowSolElem {
 public:
  /// Degree 2 to 15 (others build nothing). iNbKnots < 1 grades the knots from
  /// iMaxRadius down to 0, each gap iRatio (at most 0.98) times its knot while both stay
  /// above iMinStep; iNbKnots >= 1 makes them grow by iRatio (above 1.001) from 0. A
  /// last step that would need more than 1e7 knots builds nothing.
  QORMarshmallowSolElem(int iDegree, int iNbKnots, double iMaxRadius, double iRatio,
                        double iMinStep, const QORTolerance* iTol);
  ~QORMarshmallowSolElem();
  QORMarshmallowSolElem(const QORMarshmallowSolElem&) = delete;
  QORMarshmallowSolElem& operator=(const QORMarshmallowSolElem&) = delete;

  /// Adds the energy of order iOrder (0 to 4, at most the degree), its weight scaled by
  /// c^(1 - order). 0; 1 when refused.
  int AddEnergy(int iOrder, double iWeight);
  /// c, which scales the energies added after it.
  void SetNormalizationCoeff(double iCoeff) { _NormalizationCoeff = iCoeff; }
  /// Raise the orders to iOrder; never lower them.
  void SetZeroConstraintOrder(int iOrder);
  void SetRMaxConstraintOrder(int iOrder);
  /// The derivative of order iOrder (0 to 3) at MaxRadius; other orders are ignored.
  void SetRMaxConstraintValue(int iOrder, double iValue);
  /// 0 when a solution exists afterwards; 1 otherwise, also for constraint orders that
  /// the basis cannot carry (an R-max order above the degree, or held coefficients
  /// beyond the last).
  int Solve();
  /// The constraints at MaxRadius of the monomial iCoef r^iPower, to order iRMaxOrder,
  /// then Solve.
  int SolveWithMonomialConstraints(int iRMaxOrder, int iPower, int iZeroOrder, double iCoef);
  int IsSolOK() const { return _Sol.empty() ? 0 : 1; }
  /// The degree; -999 without basis.
  int DegreeSol() const;
  /// The number of arcs; 0 without basis.
  int NbArcsSol() const;
  /// ½ xᵀ M x of the solution; -999.0 without it.
  double GetEnergy() const;
  /// oCoefs = the solution (null without); oKnotVector = its knot vector. 0; 1 without.
  int GetSol(QORKnotVector& oKnotVector, const double*& oCoefs) const;
  /// The solution as a piecewise-polynomial element with one reference; null without.
  QORMathMarshExternSolElem* GetSol() const;

  /// The knots, for inspection: 0 first, MaxRadius last.
  const std::vector<double>& GetKnots() const noexcept { return _Knots; }

 private:
  bool BuildKnots(int iNbKnots, double iRatio, double iMinStep);
  bool BuildBasis();
  bool BuildKnotVector();
  int AddEnergy0(double w);
  int AddEnergy1(double w);
  int AddEnergy2(double w);
  int AddEnergy3(double w);
  int AddEnergy4(double w);
  int AddOneTermOfEnergy(int iK1, int iK2, int iPower, double iWeight);
  bool SetRMaxConstraints(std::vector<int>& ioFree);
  int GetSol(double* oKnots, double* oCoefPol, double* oShiftPol) const;

  const QORTolerance* _Tolerance = nullptr;
  int _ZeroConstraintOrder = 0;
  int _RMaxConstraintOrder = 0;
  double _RMaxConstraintValue[4] = {0.0, 0.0, 0.0, 0.0};
  std::unique_ptr<QORKnotVector> _KnotVector;
  std::unique_ptr<QORSingleVarBB> _BasisBB;
  std::unique_ptr<QORMathNxNBandSymMatrix> _EnergyMatrix;
  std::vector<double> _Sol;  // empty: no solution
  std::vector<double> _Knots;
  int _Degree = 0;
  double _MaxRadius = 0.0;
  double _NormalizationCoeff = 1.0;
  short _MinEnergyOrder = 100;
  short _MaxEnergyOrder = 0;
};

/// The kernels of the implicit extractors.
class QOR_MORVANE_API QORMarshmallowMixedEnergy {
 public:
  /// The kernel of energy type iType (2 to 16; others give null without a message), its
  /// energies scaled by iNormalization, on graded knots up to iMaxRadius; with oForm, the
  /// kernel's graph x = 1000 r, y = 0, z = f(r) as a new curve too (or null). The element
  /// carries one reference, the caller's; null when the solve fails.
  static QORMathMarshExternSolElem* GetExternSolElem(QORSoftwareConfiguration* iConfig,
                                                     QORMathMarshExternSolElem::TypeEnergy iType,
                                                     double iNormalization,
                                                     QORMathNurbsMultiForm** oForm,
                                                     const QORTolerance* iTol, int iDegree,
                                                     double iMaxRadius);
};
