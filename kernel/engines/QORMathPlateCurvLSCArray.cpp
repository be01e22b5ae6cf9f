/*
 * Holds constraints that each join a pinpoint array to a tolerance and a grid of gammas, in
 * storage inherited from a base template. AddConstraint checks the array's dimension against the
 * one fixed at creation, then hands everything to Append; the getters find an entry again through
 * CoefficientsOf.
 */
#include "engines/QORMathPlateCurvLSCArray.h"

#include <cstring>
#include <vector>

#include "engines/QORMathPlateLinearCArray.h"

namespace {

// AddConstraint fills this by position with braces, so the order of the fields matters there.
struct CurvCoefficients {
  double tolerance = 0.0;
  QORMathGridOfPoints gammas{0, 0};
};

class QORMathPlateCurvLSCArrayImpl final
    : public QORMathPlateLinearCArray<QORIMathPlateCurvLSCArray, QORIMathPlateCurvPPCArray,
                                      CurvCoefficients> {
 public:
  explicit QORMathPlateCurvLSCArrayImpl(int iDimension) : _Dimension(iDimension) {}

  int GetConstraint(int k, QORMathPlateCurvLSCRecord& oRecord) const override {
    const CurvCoefficients* coefficients = CoefficientsOf(k);
    // Without coefficients for k, the record is left as it was, whereas GetGammas sets its output
    // to null.
    if (!coefficients) return 1;
    oRecord.tolerance = coefficients->tolerance;
    GetPPCArray(k, oRecord.pinpoints);
    // The record points at the stored grid and holds no copy, so it must not outlive the entry.
    oRecord.gammas = &coefficients->gammas;
    return 0;
  }
  int GetGammas(int k, const QORMathGridOfPoints*& oGammas) const override {
    const CurvCoefficients* coefficients = CoefficientsOf(k);
    oGammas = coefficients ? &coefficients->gammas : nullptr;
    return oGammas ? 0 : 1;
  }
  int GetDimension() const override { return _Dimension; }
  int AddConstraint(double iTolerance, QORIMathPlateCurvPPCArray* iArray,
                    const QORMathGridOfPoints& iGammas) override {
    // An array of dimension 2 is refused by a set created for 3, before anything is appended.
    if (!iArray || iArray->GetDimension() != _Dimension) return 1;
    return Append(iArray, {iTolerance, iGammas}, iGammas.GetNumberOfColumn());
  }

 private:
  int _Dimension;
};

}  // namespace

QORIMathPlateCurvLSCArray::~QORIMathPlateCurvLSCArray() = default;

unsigned char QORIMathPlateCurvLSCArray::IsAKindOf(const char* iClassName) const {
  // The null test comes first because strcmp needs a real string; other names go to the base.
  if (iClassName && std::strcmp(iClassName, "QORIMathPlateCurvLSCArray") == 0) return 1;
  return QORBaseUnknown::IsAKindOf(iClassName);
}

QORIMathPlateCurvLSCArray* CreateCurvLSCArray(int iDimension) {
  // The dimension has no setter, so this check bounds it for the object's whole life.
  if (iDimension < 1 || iDimension > 3) return nullptr;
  return new QORMathPlateCurvLSCArrayImpl(iDimension);
}
