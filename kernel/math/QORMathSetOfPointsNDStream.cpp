// Streaming of the N-dimensional point sets.
#include "math/QORMathSetOfPointsND.h"

#if __has_include("system/QORMathStream.h")
#error "write the streaming against QORMathStream"
#else
// Without the kernel's stream no QORMathStream object can exist, so these cannot run.
void QORMathSetOfPointsND::Stream(QORMathStream&) const {}
std::unique_ptr<QORMathSetOfPointsND> QORMathSetOfPointsND::UnStream(QORMathStream&) {
  return nullptr;
}
bool QORMathSetOfPointsND::ReadBody(QORMathStream&) {
  return false;
}
void QORMathSetOfPointsNDTwoTangents::Stream(QORMathStream&) const {}
std::unique_ptr<QORMathSetOfPointsNDTwoTangents> QORMathSetOfPointsNDTwoTangents::UnStream(
    QORMathStream&) {
  return nullptr;
}
#endif
