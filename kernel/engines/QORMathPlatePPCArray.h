#pragma once
#include "math/QORMathPoint.h"
#include "system/QORBaseUnknown.h"
#include "system/QORExport.h"

/// A pinpoint constraint of a surface: the derivative of orders (order in u, order in v) of
/// the surface at (u, v), in user parameters, must equal the target. It holds no tolerance.
class QOR_KERNEL_API QORMathPlatePinpointConstraint {
 public:
  QORMathPlatePinpointConstraint() = default;
  QORMathPlatePinpointConstraint(const QORMathPoint2D& iUV, const QORMathVector& iTarget,
                                 int iOrderU, int iOrderV) noexcept
      : _Target(iTarget), _UV(iUV), _OrderU(iOrderU), _OrderV(iOrderV) {}

  const QORMathVector& GetTarget() const noexcept { return _Target; }
  void SetTarget(const QORMathVector& iTarget) noexcept { _Target = iTarget; }
  const QORMathPoint2D& GetUV() const noexcept { return _UV; }
  void SetUV(const QORMathPoint2D& iUV) noexcept { _UV = iUV; }
  int GetOrderU() const noexcept { return _OrderU; }
  int GetOrderV() const noexcept { return _OrderV; }
  int GetTotalOrder() const noexcept { return _OrderU + _OrderV; }
  void SetOrders(int iOrderU, int iOrderV) noexcept { _OrderU = iOrderU, _OrderV = iOrderV; }

  friend bool operator==(const QORMathPlatePinpointConstraint&,
                         const QORMathPlatePinpointConstraint&) = default;

 private:
  QORMathVector _Target;
  QORMathPoint2D _UV;
  int _OrderU = 0;
  int _OrderV = 0;
};

/// A counted array of surface pinpoints, from 0. Tolerances travel beside it.
///
/// Stamps are counters that callers only compare for equality: replacing a pinpoint moves
/// the structure stamp alone; changing targets moves the value stamp alone.
class QOR_KERNEL_API QORIMathPlatePPCArray : public QORBaseUnknown {
 public:
  /// @return 0.
  virtual int GetNumberOfPinpointConstraints(int& oCount) const = 0;
  /// The array's own pinpoint i, or null when absent. No reference is given.
  /// @return 0, or 1 when absent.
  virtual int GetPinpointConstraint(int i, const QORMathPlatePinpointConstraint*& oPPC) const = 0;
  /// @return 0.
  virtual int GetValueStamp(int& oStamp) const = 0;
  /// @return 0.
  virtual int GetStructureStamp(int& oStamp) const = 0;
  /// Copies iPPC into place i.
  /// @return 0, or 1 when i is out of range.
  virtual int SetPinpointConstraint(int i, const QORMathPlatePinpointConstraint& iPPC) = 0;
  /// Changes the target of pinpoint i in place.
  /// @return 0, or 1 when i is out of range.
  virtual int SetTarget(int i, const QORMathVector& iTarget) = 0;

  const char* IsA() const override { return "QORIMathPlatePPCArray"; }
  unsigned char IsAKindOf(const char* iClassName) const override;

 protected:
  ~QORIMathPlatePPCArray() override;
};

/// A new array of iCount default pinpoints (to be set), with its creator's reference; null
/// for a negative count.
QOR_KERNEL_API QORIMathPlatePPCArray* CreatePPCArray(int iCount);
