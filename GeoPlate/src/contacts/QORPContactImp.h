#pragma once
// The point contacts of orders 0, 1 and 2: immutable values.
#include <array>

#include "QORIPContact.h"
#include "math/QORMathPoint.h"

/// What a point contact holds: the point, up to five vectors (Su, Sv, Suu, Svv, Suv) and
/// the tolerances of the orders 0 to 2.
struct QORPointContactRecord {
  QORMathPoint point;
  std::array<QORMathVector, 5> vectors{};
  std::array<double, 3> tolerances{};

  /// The point, then the first and the second derivatives as held; code 0.
  short D0(QORMathPoint& oPoint) const;
  short D1(QORMathPoint& oPoint, QORMathVector& oV1, QORMathVector& oV2) const;
  short D2(QORMathPoint& oPoint, QORMathVector& oV1, QORMathVector& oV2, QORMathVector& oV3,
           QORMathVector& oV4, QORMathVector& oV5) const;
};

class QORPContactG0Imp final : public QORIPContact {
 public:
  QORPContactG0Imp(const QORMathPoint& iPoint, double iTolG0);
  short IsOrderAvailable(short iOrder, unsigned char* oAvailable) override;
  /// 1 for any order.
  short GetOrderFlag(short iOrder, unsigned char* oFlag) override;
  short GetMode() override { return 0; }
  short D0(QORMathPoint& oPoint) override;
  short D1(QORMathPoint&, QORMathVector&, QORMathVector&) override;
  short D2(QORMathPoint&, QORMathVector&, QORMathVector&, QORMathVector&, QORMathVector&,
           QORMathVector&) override;
  short GetToleranceG0(double* oTol) override;
  short GetToleranceG1(double* oTol) override;
  short GetToleranceG2(double* oTol) override;

 private:
  ~QORPContactG0Imp() override = default;
  QORPointContactRecord _Data;
};

/// Position (when imposed) and tangent plane. The order-1 flag is 1 when the two
/// vectors were made from a normal and stand for the plane they span.
class QORPContactG1Imp final : public QORIPContact {
 public:
  QORPContactG1Imp(const QORMathPoint& iPoint, const QORMathVector& iV1, const QORMathVector& iV2,
                   unsigned char iOrder1Flag, unsigned char iG0Imposed, double iTolG0,
                   double iTolG1);
  short IsOrderAvailable(short iOrder, unsigned char* oAvailable) override;
  short GetOrderFlag(short iOrder, unsigned char* oFlag) override;
  short GetMode() override { return 0; }
  short D0(QORMathPoint& oPoint) override;
  short D1(QORMathPoint& oPoint, QORMathVector& oV1, QORMathVector& oV2) override;
  short D2(QORMathPoint&, QORMathVector&, QORMathVector&, QORMathVector&, QORMathVector&,
           QORMathVector&) override;
  short GetToleranceG0(double* oTol) override;
  short GetToleranceG1(double* oTol) override;
  short GetToleranceG2(double* oTol) override;

 private:
  ~QORPContactG1Imp() override = default;
  QORPointContactRecord _Data;
  unsigned char _Order1Flag = 0;
  unsigned char _G0Imposed = 0;
};

/// Second derivatives, always imposed; the not-imposed mask drops the position (bit 0)
/// and the first order (bit 1). The flag mask holds the order-1 (bit 0) and order-2
/// (bit 1) flags.
class QORPContactG2Imp final : public QORIPContact {
 public:
  QORPContactG2Imp(const QORMathPoint& iPoint, const QORMathVector& iV1, const QORMathVector& iV2,
                   const QORMathVector& iV3, const QORMathVector& iV4, const QORMathVector& iV5,
                   short iFlagMask, short iNotImposedMask, double iTolG0, double iTolG1,
                   double iTolG2, short iMode);
  short IsOrderAvailable(short iOrder, unsigned char* oAvailable) override;
  short GetOrderFlag(short iOrder, unsigned char* oFlag) override;
  short GetMode() override { return _Mode; }
  short D0(QORMathPoint& oPoint) override;
  short D1(QORMathPoint& oPoint, QORMathVector& oV1, QORMathVector& oV2) override;
  short D2(QORMathPoint& oPoint, QORMathVector& oV1, QORMathVector& oV2, QORMathVector& oV3,
           QORMathVector& oV4, QORMathVector& oV5) override;
  short GetToleranceG0(double* oTol) override;
  short GetToleranceG1(double* oTol) override;
  short GetToleranceG2(double* oTol) override;

 private:
  ~QORPContactG2Imp() override = default;
  QORPointContactRecord _Data;
  short _FlagMask = 0;
  short _NotImposedMask = 0;
  short _Mode = 0;
};
