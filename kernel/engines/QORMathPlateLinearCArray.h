#pragma once
#include <vector>

#include "system/QORBaseUnknown.h"

/// The shared mechanics of the linear-constraint arrays: constraint k is a pinpoint array
/// (one reference held) with its coefficients (a grid Γ or a matrix λ), one column per
/// pinpoint. Internal to the kernel's engines.
template <class Interface, class PPCArray, class Coefficients>
class QORMathPlateLinearCArray : public Interface {
 public:
  QORMathPlateLinearCArray() = default;

  int GetNumberOfConstraints(int& oCount) const override {
    oCount = static_cast<int>(_Constraints.size());
    return 0;
  }
  int GetPPCArray(int k, PPCArray*& oArray) const override {
    oArray = IsIndex(k) ? _Constraints[k].array.get() : nullptr;
    return oArray ? 0 : 1;
  }
  int GetStamp(int& oStamp) const override {
    oStamp = _Stamp;
    return 0;
  }

 protected:
  ~QORMathPlateLinearCArray() override = default;

  const Coefficients* CoefficientsOf(int k) const {
    return IsIndex(k) ? &_Constraints[k].coefficients : nullptr;
  }
  int Append(PPCArray* iArray, const Coefficients& iCoefficients, int iColumns) {
    if (!iArray) return 1;
    int count = 0;
    iArray->GetNumberOfPinpointConstraints(count);
    if (iColumns != count) return 1;
    _Constraints.push_back({QORHolder<PPCArray>::Share(iArray), iCoefficients});
    ++_Stamp;
    return 0;
  }

 private:
  struct Constraint {
    QORHolder<PPCArray> array;
    Coefficients coefficients;
  };
  bool IsIndex(int k) const noexcept { return k >= 0 && k < static_cast<int>(_Constraints.size()); }

  std::vector<Constraint> _Constraints;
  int _Stamp = 0;
};
