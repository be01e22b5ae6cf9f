#pragma once
#include "system/QORExport.h"

/// The settings a plate-deformation builder hands to its finite-element plate: energy
/// weights per derivative order, the normalisation of the parameter ranges, the code
/// level, the iteration counts of the four solve steps and a few switches of the knot
/// placement. A value class, embedded in the builder and changed in place by its callers.
class QOR_KERNEL_API QOROptionPlateFE {
 public:
  static constexpr int kNbEnergyOrders = 10;

  /// Weight of derivative order iOrder (0 to 9); negative: unset, the solver's own.
  double EnergyCoefficient(int iOrder) const {
    return IsOrder(iOrder) ? _EnergyCoefficients[iOrder] : -1.0;
  }
  void SetEnergyCoefficient(int iOrder, double iValue) {
    if (IsOrder(iOrder)) _EnergyCoefficients[iOrder] = iValue;
  }
  double NormalizationCoefficient() const { return _NormalizationCoefficient; }
  void SetNormalizationCoefficient(double iValue) { _NormalizationCoefficient = iValue; }
  /// The solver's code level; negative: unset (the builder then asks 4).
  int CodeLevel() const { return _CodeLevel; }
  void SetCodeLevel(int iLevel) { _CodeLevel = iLevel; }

  int IterationsOfStep1() const { return _Iterations[0]; }
  /// Negative: derived from the number of spans by the builder.
  int IterationsOfStep2() const { return _Iterations[1]; }
  int IterationsOfStep3() const { return _Iterations[2]; }
  int IterationsOfStep4() const { return _Iterations[3]; }
  void SetIterationsOfStep1(int iCount) { _Iterations[0] = iCount; }
  void SetIterationsOfStep2(int iCount) { _Iterations[1] = iCount; }
  void SetIterationsOfStep3(int iCount) { _Iterations[2] = iCount; }
  void SetIterationsOfStep4(int iCount) { _Iterations[3] = iCount; }

  /// Lowest continuities of the deformation at its knots.
  void GetMinimalContinuities(int& oU, int& oV) const {
    oU = _MinimalContinuity[0], oV = _MinimalContinuity[1];
  }
  void SetMinimalContinuities(int iU, int iV) {
    _MinimalContinuity[0] = iU, _MinimalContinuity[1] = iV;
  }
  /// Highest continuity imposed at the knots; -1 for none.
  int GetMaxContinuity() const { return _MaxContinuity; }
  void SetMaxContinuity(int iContinuity) { _MaxContinuity = iContinuity; }

  unsigned char GetFilterOfCuttingByRatio() const { return _FilterOfCuttingByRatio; }
  void SetFilterOfCuttingByRatio(unsigned char iOn) { _FilterOfCuttingByRatio = iOn; }
  unsigned char IsQTargetMode() const { return _QTargetMode; }
  void SetQTargetMode(unsigned char iOn) { _QTargetMode = iOn; }
  unsigned char BegingWith1() const { return _BeginWith1; }
  void SetBegingWith1(unsigned char iOn) { _BeginWith1 = iOn; }
  /// The knots of the surface to deform define the first knots of the deformation.
  unsigned char DefineInit() const { return _DefineInit; }
  void SetDefineInit(unsigned char iOn) { _DefineInit = iOn; }
  /// The constraint weight is applied to the energy instead.
  unsigned char WeightOnEnergy() const { return _WeightOnEnergy; }
  void SetWeightOnEnergy(unsigned char iOn) { _WeightOnEnergy = iOn; }
  /// Computed knots snap onto the imposed values.
  unsigned char ImposedCutting() const { return _ImposedCutting; }
  void SetImposedCutting(unsigned char iOn) { _ImposedCutting = iOn; }

 private:
  static constexpr bool IsOrder(int iOrder) { return iOrder >= 0 && iOrder < kNbEnergyOrders; }

  double _EnergyCoefficients[kNbEnergyOrders] = {-1.0, -1.0, -1.0, -1.0, -1.0,
                                                 -1.0, -1.0, -1.0, -1.0, -1.0};
  double _NormalizationCoefficient = 1.0;
  int _CodeLevel = -1;
  int _Iterations[4] = {5, 4, 9, 0};
  int _MinimalContinuity[2] = {2, 2};
  int _MaxContinuity = -1;
  unsigned char _FilterOfCuttingByRatio = 0;
  unsigned char _QTargetMode = 0;
  unsigned char _BeginWith1 = 0;
  unsigned char _DefineInit = 0;
  unsigned char _WeightOnEnergy = 0;
  unsigned char _ImposedCutting = 0;
};
