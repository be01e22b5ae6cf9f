/*
 * Implements the linear-XYZ constraint array on the shared template, with a scalar matrix as
 * coefficients in place of a grid of vectors. Storage, reference holding and stamps are the
 * template's.
 */
#include "engines/QORMathPlateLXYZCArray.h"

#include <cstring>

#include "engines/QORMathPlateLinearCArray.h"

namespace {

class QORMathPlateLXYZCArrayImpl final
    : public QORMathPlateLinearCArray<QORIMathPlateLXYZCArray, QORIMathPlatePPCArray,
                                      QORMathMxNMatrix> {
 public:
  int GetCoefficientMatrix(int k, const QORMathMxNMatrix*& oLambda) const override {
    // Null for an index out of range; otherwise a pointer into the array's storage, which a later
    // AddConstraint may move.
    oLambda = CoefficientsOf(k);
    return oLambda ? 0 : 1;
  }
  int AddConstraint(QORIMathPlatePPCArray* iArray, const QORMathMxNMatrix& iLambda) override {
    return Append(iArray, iLambda, iLambda.GetNumberOfColumns());
  }
};

}  // namespace

QORIMathPlateLXYZCArray::~QORIMathPlateLXYZCArray() = default;

unsigned char QORIMathPlateLXYZCArray::IsAKindOf(const char* iClassName) const {
  if (iClassName && std::strcmp(iClassName, "QORIMathPlateLXYZCArray") == 0) return 1;
  return QORBaseUnknown::IsAKindOf(iClassName);
}

QORIMathPlateLXYZCArray* CreateLXYZCArray() {
  return new QORMathPlateLXYZCArrayImpl;
}
