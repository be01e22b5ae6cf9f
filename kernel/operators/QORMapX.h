#pragma once
#include "geometry/QORCurve.h"
#include "math/QORMathFunctionX.h"

/// A correspondence between the parameters of two curves that follow one another, such
/// as a curve and its projection. It converges to machine precision and extends
/// smoothly beyond the ends (it never clamps).
class QOR_KERNEL_API QORMapX {
 public:
  QORMapX(const QORCurve* iFirst, const QORCurve* iSecond) noexcept : _Curves{iFirst, iSecond} {}
  virtual ~QORMapX();
  QORMapX(const QORMapX&) = delete;
  QORMapX& operator=(const QORMapX&) = delete;

  const QORCurve* GetFirstCurve() const noexcept { return _Curves[0]; }
  const QORCurve* GetSecondCurve() const noexcept { return _Curves[1]; }

  /// The parameter on the other curve of the point at iParam of iFrom (one of the two).
  /// iOption is 1. @return 0; kFailure when iFrom is neither curve.
  virtual int GetEquivalentParam(const QORCurve* iFrom, const QORCrvParam& iParam,
                                 QORCrvParam& oParam, int iOption = 1) const = 0;
  /// A new function s(t) of the first curve's parameter with two derivatives, which the
  /// caller deletes; null on failure. iKind is 1; the other arguments are unused.
  virtual QORMathFunctionX* CreateFunctionX(int iKind = 1, int iUnused = 0,
                                            void* iUnusedData = nullptr) const = 0;

 private:
  const QORCurve* _Curves[2];
};

/// The map s = a t + b (a ≠ 0) between two curves: the identity when a = 1, b = 0.
class QOR_KERNEL_API QORAffineMapX final : public QORMapX {
 public:
  QORAffineMapX(const QORCurve* iFirst, const QORCurve* iSecond, double iScale = 1.0,
                double iOffset = 0.0);
  int GetEquivalentParam(const QORCurve* iFrom, const QORCrvParam& iParam, QORCrvParam& oParam,
                         int iOption = 1) const override;
  QORMathFunctionX* CreateFunctionX(int iKind = 1, int iUnused = 0,
                                    void* iUnusedData = nullptr) const override;

 private:
  double _Scale, _Offset;
};

/// A raw map corrected by a linear term so that start 1 goes to start 2 and end 1 to
/// end 2: s(t) = m(t) + c0 + c1 t. The raw map is borrowed and must outlive this one.
/// Start 2 may exceed end 2.
class QOR_KERNEL_API QORAdjustedMapX final : public QORMapX {
 public:
  /// @throws QORMathInputError on a null map or start 1 = end 1.
  QORAdjustedMapX(const QORMapX* iMap, double iStart1, double iEnd1, double iStart2, double iEnd2);
  int GetEquivalentParam(const QORCurve* iFrom, const QORCrvParam& iParam, QORCrvParam& oParam,
                         int iOption = 1) const override;
  QORMathFunctionX* CreateFunctionX(int iKind = 1, int iUnused = 0,
                                    void* iUnusedData = nullptr) const override;

 private:
  double Forward(double iT) const;
  const QORMapX* _Map;
  double _C0 = 0.0, _C1 = 0.0;
};
