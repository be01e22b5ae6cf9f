#pragma once
#include <array>
#include <memory>
#include <vector>

#include "engines/QORMathMarshExternSolElem.h"
#include "math/QORMathPoint.h"

/// The frame of an implicit field. Z and S are the centre and the diagonal of the data's
/// box; the anisotropy T(y) = M y + (I - M) Z with M = R diag(a, b, 1) scales about Z.
/// The field works on y = (T^-1 x - Z) / S = M^-1 (x - Z) / S.
struct QORMathIsoFrame {
  std::array<double, 3> centre{};
  double size = 0.0;
  std::array<double, 9> matrix{1, 0, 0, 0, 1, 0, 0, 0, 1};   // M, row-major
  std::array<double, 9> inverse{1, 0, 0, 0, 1, 0, 0, 0, 1};  // M^-1

  /// The normalised coordinates y of a point x.
  void Normalise(const double iX[3], double oY[3]) const noexcept;
};

/// R diag(a, b, 1) for the angles in degrees: R = Rz(angle1) Ry(angle2) Rx(angle3).
std::array<double, 9> QORMathIsoAnisotropyMatrix(double iA, double iB,
                                                 const std::array<double, 3>& iAnglesDeg);
/// The inverse of a 3 x 3 matrix; false when it is singular.
bool QORMathIsoInvert(const std::array<double, 9>& iM, std::array<double, 9>& oInverse);

/// The radial function φ(r) of a normalised distance r, divided by |φ(1)|.
class QORMathIsoRadial {
 public:
  enum class Kind { MinusR, Cubic, Element, Asymptotic };

  QORMathIsoRadial() = default;
  /// -r (order 2) or r^3 (order 3).
  static QORMathIsoRadial Polyharmonic(int iOrder);
  /// f(Cf r) of an element (its reference is shared) or, for a null element,
  /// (1 - e^(-kρ)) / (kρ) - 1 with ρ = Cf r and k the parameter, or sqrt(50) when the
  /// parameter is not positive.
  static QORMathIsoRadial Installed(QORMathMarshExternSolElem* iElement, double iCf,
                                    double iParameter);

  Kind GetKind() const noexcept { return _Kind; }
  double Eval(double iR) const noexcept { return _Scale * Raw(iR); }
  double GetScale() const noexcept { return _Scale; }

 private:
  double Raw(double iR) const noexcept;
  void Normalise();

  Kind _Kind = Kind::MinusR;
  std::shared_ptr<const QORMathMarshExternSolElem> _Element;
  double _Cf = 1.0;
  double _K = 1.0;
  double _Scale = 1.0;
};

/// F(x) = Σ λ_i φ(|y - y_i|) + c0 + c·y, the fitted field.
class QORMathIsoField {
 public:
  QORMathIsoFrame frame;
  QORMathIsoRadial radial;
  std::vector<double> cx, cy, cz, lambda;  // the centres, normalised
  std::array<double, 4> poly{};            // c0, then the terms in y

  int CentreCount() const noexcept { return static_cast<int>(lambda.size()); }
  double Eval(const QORMathPoint& iX) const noexcept;
  /// The field at a normalised point.
  double EvalNormalised(const double iY[3]) const noexcept;
};

/// What a fit needs: the data, the frame, the radial function and the accepted residual.
struct QORMathIsoFitInput {
  const QORMathPoint* points = nullptr;
  const double* values = nullptr;
  int count = 0;
  QORMathIsoFrame frame;
  QORMathIsoRadial radial;
  double valueTolerance = 0.0;  // the largest residual accepted at the data
};

/// The largest number of distinct centres that the dense fit takes: its matrix then holds
/// about 0.5 GB, and the factorisation a copy of it.
inline constexpr int kMaxDenseCentres = 8000;

/// Fits the field: merges coincident points, drops dependent polynomial terms and solves
/// [A P; P^T 0] [λ; c] = [v; 0] by LU.
/// @return 0; or 1 for no point, a non-finite value, too many centres, a singular system
/// or a residual above the tolerance.
int QORMathIsoFit(const QORMathIsoFitInput& iInput, QORMathIsoField& oField);
