#pragma once
#include <vector>

#include "system/QORExport.h"

/// A radial kernel f(ρ) given piecewise by polynomials: on arc a (knots t[a-1]..t[a]),
/// f(ρ) = Σ_k c[a][k] (ρ - shift[a])^k, k = 0..degree; beyond the last knot f keeps its
/// value there. The element is counted: its count starts at 0, AddRef takes a reference
/// and the Release that brings the count to 0 or below deletes it.
class QOR_KERNEL_API QORMathMarshExternSolElem {
 public:
  /// The energy that produced the element (0 to 16); 16 is the mixed kernel of orders 1
  /// and 2 that the extractors install.
  enum TypeEnergy : int { TypeEnergyNone = 0, TypeEnergyMixed12 = 16 };
  static constexpr int kTypeEnergyCount = 17;

  QORMathMarshExternSolElem(int iDegree, int iNbArcs, int iMinEnergyOrder);
  QORMathMarshExternSolElem(const QORMathMarshExternSolElem&) = delete;
  QORMathMarshExternSolElem& operator=(const QORMathMarshExternSolElem&) = delete;

  /// @return the new count.
  int AddRef() noexcept { return ++_RefCount; }
  /// @return the new count; at 0 or below the element is gone.
  int Release() noexcept;
  int GetRefCount() const noexcept { return _RefCount; }

  TypeEnergy GetTypeEnergy() const noexcept { return _Type; }
  void SetTypeEnergy(TypeEnergy iType) noexcept { _Type = iType; }

  int GetDegree() const noexcept { return _Degree; }
  int GetNbArcs() const noexcept { return _NbArcs; }
  int GetMinEnergyOrder() const noexcept { return _MinEnergyOrder; }

  double* Knots() noexcept { return _Knots.data(); }
  double* CoefPol() noexcept { return _CoefPol.data(); }
  double* ShiftPol() noexcept { return _ShiftPol.data(); }
  const double* Knots() const noexcept { return _Knots.data(); }
  const double* CoefPol() const noexcept { return _CoefPol.data(); }
  const double* ShiftPol() const noexcept { return _ShiftPol.data(); }

  /// f(ρ); below the first knot the first arc's polynomial, beyond the last knot the
  /// value at the last knot.
  double Eval(double iRho) const noexcept;

 private:
  ~QORMathMarshExternSolElem();

  int _RefCount = 0;
  TypeEnergy _Type = TypeEnergyNone;
  int _Degree;
  int _NbArcs;
  int _MinEnergyOrder;
  std::vector<double> _Knots;     // arcs + 1, increasing
  std::vector<double> _CoefPol;   // (degree + 1) per arc, increasing powers
  std::vector<double> _ShiftPol;  // one per arc
};

/// A new element with count 0, its knots 0, 1, ..., arcs and all coefficients 0; null
/// when the degree is negative or there is no arc.
QOR_KERNEL_API QORMathMarshExternSolElem* CreateQORMathMarshExternSolElemPWP(int iDegree,
                                                                             int iNbArcs,
                                                                             int iMinEnergyOrder);
/// The element's writable arrays: arcs + 1 knots; (degree + 1) coefficients per arc, arc
/// after arc; one shift per arc. Null for a null element.
QOR_KERNEL_API double* GetKnotsQORMathMarshExternSolElemPWP(QORMathMarshExternSolElem* iElem);
QOR_KERNEL_API double* GetCoefPolQORMathMarshExternSolElemPWP(QORMathMarshExternSolElem* iElem);
QOR_KERNEL_API double* GetShiftPolQORMathMarshExternSolElemPWP(QORMathMarshExternSolElem* iElem);
