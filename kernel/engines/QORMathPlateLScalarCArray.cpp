/*
 * Implements the linear-scalar constraint array on the shared template, which stores the
 * constraints, checks them and moves the stamp. The class here only supplies the typed access to
 * the grid and its column count.
 */
#include "engines/QORMathPlateLScalarCArray.h"

#include <cstring>

#include "engines/QORMathPlateLinearCArray.h"

namespace {

class QORMathPlateLScalarCArrayImpl final
    : public QORMathPlateLinearCArray<QORIMathPlateLScalarCArray, QORIMathPlatePPCArray,
                                      QORMathGridOfPoints> {
 public:
  int GetGammas(int k, const QORMathGridOfPoints*& oGammas) const override {
    oGammas = CoefficientsOf(k);
    return oGammas ? 0 : 1;
  }
  int AddConstraint(QORIMathPlatePPCArray* iArray, const QORMathGridOfPoints& iGammas) override {
    // The column count is passed separately because the two coefficient types name it differently;
    // Append rejects the grid unless it equals the pinpoint count.
    return Append(iArray, iGammas, iGammas.GetNumberOfColumn());
  }
};

}  // namespace

QORIMathPlateLScalarCArray::~QORIMathPlateLScalarCArray() = default;

unsigned char QORIMathPlateLScalarCArray::IsAKindOf(const char* iClassName) const {
  if (iClassName && std::strcmp(iClassName, "QORIMathPlateLScalarCArray") == 0) return 1;
  return QORBaseUnknown::IsAKindOf(iClassName);
}

QORIMathPlateLScalarCArray* CreateLScalarCArray() {
  return new QORMathPlateLScalarCArrayImpl;
}
