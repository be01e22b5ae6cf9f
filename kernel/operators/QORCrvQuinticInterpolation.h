#pragma once
#include <memory>
#include <vector>

#include "math/QORMathSetOfPointsND.h"
#include "nurbs/QORDmxNurbsMultiForm.h"
#include "operators/QORHYXOperator.h"

/// A C2 quintic curve through points at given parameters. At a point with condition 3
/// the first and second derivatives given are imposed; at a point with condition 0 they
/// are those of the not-a-knot cubic spline through the points. The result is a NURBS
/// form of degree 5 with triple inner knots (C2), of the points' dimension.
class QOR_KERNEL_API QORCrvQuinticInterpolation : public QORHYXOperator {
 public:
  /// The sets have one point per parameter; iFirst and iSecond may be null where no
  /// condition is 3. iUnused is 1.
  /// @throws QORMathInputError on fewer than two points, parameters that do not increase,
  /// a condition other than 0 or 3, or derivatives missing where imposed.
  QORCrvQuinticInterpolation(QORGeoFactory* iFactory, QORSoftwareConfiguration* iConfiguration,
                             const QORMathSetOfPointsND& iPoints, const double* iParameters,
                             const QORMathSetOfPointsND* iFirst,
                             const QORMathSetOfPointsND* iSecond, const int* iConditions,
                             int iUnused);
  ~QORCrvQuinticInterpolation() override;

  /// The result after Run: iKind 2 (a curve form), iIndex 1; null before or otherwise.
  /// The operator keeps it.
  const QORMathNurbsMultiForm* GetResult(int iKind = 2, int iIndex = 1) const;

 protected:
  /// Run: 0; kFailure when the spline of the free derivatives cannot be made.
  int RunOperator() override;

 private:
  int _Dimension, _Count;
  std::vector<double> _Params, _Points, _D1, _D2;
  std::vector<int> _Conditions;
  std::unique_ptr<QORDmxNurbsMultiForm> _Result;
};

/// The interpolation operator, the caller's.
QOR_KERNEL_API QORCrvQuinticInterpolation* QORCreateCrvQuinticInterpolation(
    QORGeoFactory* iFactory, QORSoftwareConfiguration* iConfiguration,
    const QORMathSetOfPointsND& iPoints, const double* iParameters,
    const QORMathSetOfPointsND* iFirst, const QORMathSetOfPointsND* iSecond, const int* iConditions,
    int iUnused);
