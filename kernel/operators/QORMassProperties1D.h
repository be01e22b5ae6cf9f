#pragma once
#include <vector>

#include "geometry/QORCurve.h"
#include "system/QORExport.h"

class QORSoftwareConfiguration;

/// Lengths along a curve, measured in space (also on a curve on a surface).
///
/// The length is ∫|C'(t)| dt by adaptive Gauss-Legendre quadrature, to about 1e-14 of
/// the length. Lengths are signed: from a to b with b < a the length is negative, and
/// GetParamFromLength, its inverse, takes the same signs.
class QOR_KERNEL_API QORMassProperties1D {
 public:
  /// The configuration may be null. @throws QORMathInputError on a null curve.
  QORMassProperties1D(QORSoftwareConfiguration* iConfiguration, const QORCurve* iCurve);
  virtual ~QORMassProperties1D();
  QORMassProperties1D(const QORMassProperties1D&) = delete;
  QORMassProperties1D& operator=(const QORMassProperties1D&) = delete;

  /// The length over the curve's limits.
  double GetLength() const;
  /// The signed length from iFrom to iTo; negative when iTo < iFrom.
  double GetLengthFromParams(const QORCrvParam& iFrom, const QORCrvParam& iTo) const;
  double GetLengthFromParams(double iFrom, double iTo) const;
  /// The parameter t with GetLengthFromParams(iFrom, t) = iLength (signed; beyond the
  /// limits the curve's extension is measured).
  /// @throws QORMathInputError on a curve with no length where a non-zero length is asked.
  QORCrvParam GetParamFromLength(const QORCrvParam& iFrom, double iLength) const;
  double GetParamFromLength(double iFrom, double iLength) const;

 private:
  /// The integral over a partial piece of the table, kept for the bound and the piece it
  /// was made for.
  struct PartialPiece {
    double bound = 0.0;
    int piece = -1;
    double value = 0.0;
    template <class F>
    double Get(double iBound, int iPiece, const F& iIntegrate) {
      if (iPiece != piece || iBound != bound) bound = iBound, piece = iPiece, value = iIntegrate();
      return value;
    }
  };
  /// The two partial pieces of the lengths measured from one parameter.
  struct PartialPieces {
    PartialPiece head, tail;
  };
  /// GetLengthFromParams, reusing the partial pieces of an earlier call of ioPieces.
  double Length(double iFrom, double iTo, PartialPieces& ioPieces) const;
  double Integrate(double iLow, double iHigh) const;
  double Speed(double iT) const;
  const QORCurve* _Curve;
  double _Low = 0.0, _High = 0.0;
  std::vector<double> _Breaks;      // parameters of the pieces of the table
  std::vector<double> _Cumulative;  // length from _Low to each break
  double _Floor = 0.0;              // the least error asked of an integral, in model units
};
