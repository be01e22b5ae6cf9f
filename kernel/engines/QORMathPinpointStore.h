#pragma once
#include <vector>

// The storage shared by the pinpoint arrays of surfaces and curves: pinpoints from 0,
// a structure stamp moved by every replacement and a value stamp moved by target
// updates. Interface is the array's abstract class, Pinpoint its value type.
template <class Interface, class Pinpoint>
class QORMathPinpointStore : public Interface {
 public:
  explicit QORMathPinpointStore(int iCount) : _Pinpoints(iCount) {}

  int GetNumberOfPinpointConstraints(int& oCount) const override {
    oCount = static_cast<int>(_Pinpoints.size());
    return 0;
  }
  int GetPinpointConstraint(int i, const Pinpoint*& oPPC) const override {
    oPPC = IsIndex(i) ? &_Pinpoints[i] : nullptr;
    return oPPC ? 0 : 1;
  }
  int GetValueStamp(int& oStamp) const override {
    oStamp = _ValueStamp;
    return 0;
  }
  int GetStructureStamp(int& oStamp) const override {
    oStamp = _StructureStamp;
    return 0;
  }
  int SetPinpointConstraint(int i, const Pinpoint& iPPC) override {
    if (!IsIndex(i)) return 1;
    _Pinpoints[i] = iPPC;
    ++_StructureStamp;
    return 0;
  }

 protected:
  bool IsIndex(int i) const noexcept { return i >= 0 && i < static_cast<int>(_Pinpoints.size()); }

  std::vector<Pinpoint> _Pinpoints;
  int _ValueStamp = 0;
  int _StructureStamp = 0;
};
