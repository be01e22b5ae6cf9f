#include "PlateFE/src/numerics/QORFEBandSymMatrix.h"

#include <new>

#include "QORSurfGeoErrorMessg.h"
#include "system/QORSourcePath.h"
#include "system/QORStatus.h"

// The coefficient count is the kernel matrix's packed length, ((2N − B + 1)·B)/2 while
// the band fits the size. Beyond (B > N, which the bases can give for a small curve), that
// formula undercounts and may even be 0, so that copies would come out empty and sums
// would skip coefficients: the band is then N wide, and the count N(N+1)/2.
QORFEBandSymMatrix::QORFEBandSymMatrix(int N, int B) {
  if (N < 1 || B < 1) {
    staticErrorPtrNULL(QOR_HERE, kFailure);
    return;
  }
  _Matrix = std::make_unique<QORMathNxNBandSymMatrix>(N, B, 0.0);
  _CoefCount = _Matrix->GetCoefCount();
}

QORFEBandSymMatrix::QORFEBandSymMatrix(const QORFEBandSymMatrix& iCopy) : QORFEMatrix(iCopy) {
  if (iCopy._Matrix && iCopy._CoefCount > 0) {
    _Matrix = std::make_unique<QORMathNxNBandSymMatrix>(*iCopy._Matrix);
    _CoefCount = iCopy._CoefCount;
  }
}

QORFEBandSymMatrix::~QORFEBandSymMatrix() = default;

QORFEMatrix* QORFEBandSymMatrix::Clone() {
  try {
    return new QORFEBandSymMatrix(*this);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

QORFEBandSymMatrix* QORFEBandSymMatrix::AsFilledBand(QORFEMatrix* iM) {
  if (!iM || iM->GetMatrixType() != 2) return nullptr;
  auto* band = static_cast<QORFEBandSymMatrix*>(iM);
  return band->_Matrix ? band : nullptr;
}

int QORFEBandSymMatrix::Multiply(QORFEMatrix* oM, double t) {
  QORFEBandSymMatrix* target = AsFilledBand(oM);
  if (!target || !_Matrix) return kFailure;
  *target->_Matrix = *_Matrix;
  target->_CoefCount = _CoefCount;
  *target->_Matrix *= t;
  return kSuccess;
}

int QORFEBandSymMatrix::Scale(double t) {
  if (!_Matrix) return kFailure;
  *_Matrix *= t;
  return kSuccess;
}

int QORFEBandSymMatrix::MultiplyVector(const double* x, double* y) {
  if (!_Matrix) return kFailure;
  if (!x || !y) return staticErrorPtrNULL(QOR_HERE, kFailure);
  _Matrix->Multiply(x, y);
  return kSuccess;
}

int QORFEBandSymMatrix::Add(QORFEMatrix* iM, double t) {
  QORFEBandSymMatrix* source = AsFilledBand(iM);
  if (!source || !_Matrix || source->_CoefCount != _CoefCount) return kFailure;
  double* to = _Matrix->GetBandSymCoef();
  const double* from = source->_Matrix->GetBandSymCoef();
  for (int k = 0; k < _CoefCount; ++k) to[k] += t * from[k];
  return kSuccess;
}

int QORFEBandSymMatrix::Add(QORFEMatrix* iM) {
  return Add(iM, 1.0);
}

double* QORFEBandSymMatrix::GetCoefficients() {
  return _Matrix ? _Matrix->GetBandSymCoef() : nullptr;
}

int QORFEBandSymMatrix::Reset() {
  if (!_Matrix) return kFailure;
  _Matrix->Reset();
  return kSuccess;
}

int QORFEBandSymMatrix::GetBandOfMatrix() {
  return _Matrix ? _Matrix->GetBandOfMatrix() : -1;
}

int QORFEBandSymMatrix::GetSizeOfMatrix() {
  return _Matrix ? _Matrix->GetSize() : -1;
}

void ReleaseFEWorkData(QORFEWorkData& ioData) noexcept {
  std::vector<double>().swap(ioData.values);
  ioData.first = nullptr;
  ioData.second = nullptr;
  ioData.auxiliary.reset();
}
