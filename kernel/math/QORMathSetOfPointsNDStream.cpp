// The stream form of the N-dimensional point sets:
//   long dimension (1 to 3), long count, count × dimension doubles point after point,
// and for a set with two tangents the first then the last tangent, three doubles each.
#include <cstdint>

#include "math/QORMathSetOfPointsND.h"
#include "system/QORMathStream.h"

namespace {

constexpr std::size_t kDoubleBytes = 8;

// Puts the read position back where a failed read began.
void Rewind(QORMathStream& ioStream, std::size_t iPosition) {
  ioStream.Reset();
  ioStream.Advance(iPosition);
}

bool ReadVector(QORMathStream& ioStream, QORMathVector& oVector) {
  double xyz[3] = {0.0, 0.0, 0.0};
  for (double& c : xyz)
    if (!ioStream.ReadDouble(c, "")) return false;
  oVector.SetCoord(xyz);
  return true;
}

void WriteVector(QORMathStream& ioStream, const QORMathVector& iVector) {
  for (int c = 0; c < 3; ++c) ioStream.WriteDouble(iVector[c], "");
}

}  // namespace

void QORMathSetOfPointsND::Stream(QORMathStream& ioStream) const {
  ioStream.WriteLong(_Dimension, "");
  ioStream.WriteLong(_Count, "");
  for (double c : _Coords) ioStream.WriteDouble(c, "");
}

bool QORMathSetOfPointsND::ReadBody(QORMathStream& ioStream) {
  std::int32_t dimension = 0, count = -1;
  if (!ioStream.ReadLong(dimension, "") || !ioStream.ReadLong(count, "")) return false;
  if (dimension < 1 || dimension > 3 || count < 0) return false;
  // The count is checked against the bytes left before anything is allocated.
  const std::size_t values = static_cast<std::size_t>(count) * static_cast<std::size_t>(dimension);
  if (values > ioStream.GetBytesLeft() / kDoubleBytes) return false;
  std::vector<double> coords(values);
  for (double& c : coords)
    if (!ioStream.ReadDouble(c, "")) return false;
  _Dimension = dimension;
  _Count = count;
  _Coords = std::move(coords);
  return true;
}

std::unique_ptr<QORMathSetOfPointsND> QORMathSetOfPointsND::UnStream(QORMathStream& ioStream) {
  const std::size_t start = ioStream.Tell();
  auto set = std::make_unique<QORMathSetOfPointsND>(1, 0);
  if (set->ReadBody(ioStream)) return set;
  Rewind(ioStream, start);
  return nullptr;
}

void QORMathSetOfPointsNDTwoTangents::Stream(QORMathStream& ioStream) const {
  QORMathSetOfPointsND::Stream(ioStream);
  WriteVector(ioStream, _First);
  WriteVector(ioStream, _Last);
}

std::unique_ptr<QORMathSetOfPointsNDTwoTangents> QORMathSetOfPointsNDTwoTangents::UnStream(
    QORMathStream& ioStream) {
  const std::size_t start = ioStream.Tell();
  auto set = std::make_unique<QORMathSetOfPointsNDTwoTangents>(1, 0);
  if (set->ReadBody(ioStream) && ReadVector(ioStream, set->_First) &&
      ReadVector(ioStream, set->_Last))
    return set;
  Rewind(ioStream, start);
  return nullptr;
}
