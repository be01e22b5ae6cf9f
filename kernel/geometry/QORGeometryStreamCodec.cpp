/*
 * Turns points, lines and NURBS curves into blocks that open with a kind number, and rebuilds them
 * from such blocks. Write picks the layout from the object's dynamic type; Read takes the kind and
 * hands over to ReadBody, which must consume the fields in exactly the order Write emits them.
 * Objects are made in the stream's factory when it has one, and with plain new otherwise. Install
 * registers the one shared instance with the streams.
 */
#include "geometry/QORGeometryStreamCodec.h"

#include <cmath>
#include <vector>

#include "geometry/QORGeoFactory.h"
#include "geometry/QORLine.h"
#include "geometry/QORNurbsCurve.h"
#include "geometry/QORPoint.h"
#include "nurbs/QORKnotVector.h"
#include "system/QORError.h"

namespace {

// These numbers go into the stream, so changing one makes existing records unreadable or read as
// another kind.
enum Kind : std::int32_t { kPoint = 1, kLine = 2, kNurbsCurve = 3 };
// Also keeps 3 * poles, computed as a 32-bit integer in ReadBody, in range: 3 * 16777216 =
// 50331648.
constexpr std::int32_t kMaxCount = 1 << 24;

void WritePoint(QORHYXStream& s, const QORMathPoint& p) {
  s.WriteDouble(p.GetX()), s.WriteDouble(p.GetY()), s.WriteDouble(p.GetZ());
}

bool ReadPoint(QORHYXStream& s, QORMathPoint& p) {
  double xyz[3];
  if (!s.ReadDouble(xyz, 3)) return false;
  p.SetCoord(xyz);
  return true;
}

// A count of items of iItemBytes each that the rest of the stream can hold, checked
// before anything is allocated for them.
bool ReadCount(QORHYXStream& s, std::int32_t& n, std::size_t iItemBytes) {
  // Dividing the bytes left, rather than multiplying n, cannot overflow. With 100 bytes left and
  // items of 24 bytes, n may be at most 4.
  return s.ReadLong(n) && n >= 0 && n <= kMaxCount &&
         static_cast<std::size_t>(n) <= s.GetBytesLeft() / iItemBytes;
}

template <class T, class... Args>
T* MakeIn(QORGeoFactory* f, Args&&... args) {
  return f ? f->Create<T>(std::forward<Args>(args)...) : new T(std::forward<Args>(args)...);
}

// Answers null on short data or an unknown kind, and lets a QORError from the constructors through
// to Read. It may stop in the middle of a block; Read does the rewinding.
QORGeoObject* ReadBody(QORHYXStream& s, std::int32_t kind) {
  QORGeoFactory* factory = s.GetFactory();
  if (kind == kPoint) {
    QORMathPoint p;
    return ReadPoint(s, p) ? MakeIn<QORPoint>(factory, p) : nullptr;
  }
  if (kind == kLine) {
    QORMathPoint a, b;
    double limits[2];
    if (!ReadPoint(s, a) || !ReadPoint(s, b) || !s.ReadDouble(limits, 2)) return nullptr;
    return MakeIn<QORLine>(factory, a, b, QORCrvLimits(limits[0], limits[1]));
  }
  if (kind != kNurbsCurve) return nullptr;
  std::int32_t degree = 0, periodic = 0, knots = 0, rational = 0, poles = 0;
  // A knot takes a value and a multiplicity, 12 bytes with an 8-byte double, so this one check
  // covers both arrays allocated below.
  if (!s.ReadLong(degree) || !s.ReadLong(periodic) ||
      !ReadCount(s, knots, sizeof(double) + sizeof(std::int32_t)))
    return nullptr;
  std::vector<double> values(knots);
  std::vector<std::int32_t> mults(knots);
  if (!s.ReadDouble(values.data(), knots) || !s.ReadLong(mults.data(), knots)) return nullptr;
  if (!s.ReadLong(rational) || !ReadCount(s, poles, 3 * sizeof(double))) return nullptr;
  std::vector<double> xyz(3 * static_cast<std::size_t>(poles)), weights(rational ? poles : 0);
  double limits[2];
  if (!s.ReadDouble(xyz.data(), 3 * poles) ||
      !s.ReadDouble(weights.data(), static_cast<int>(weights.size())) || !s.ReadDouble(limits, 2))
    return nullptr;
  const std::vector<int> multiplicities(mults.begin(), mults.end());
  const QORKnotVector kv(degree, periodic, knots, values.data(), multiplicities.data(), 0);
  // The form reads as many poles as the knots call for: the record must hold that many.
  if (kv.GetNumberOfVertices() != poles) return nullptr;
  const QORMathNurbsMultiForm form(kv, 3, 1, xyz.data(), rational ? weights.data() : nullptr);
  QORNurbsCurve* curve = MakeIn<QORNurbsCurve>(factory, form);
  // The constructor took its limits from the form; the limits stored in the record replace them in
  // both the curve and its form.
  curve->SetLimits(QORCrvLimits(limits[0], limits[1]));
  return curve;
}

}  // namespace

// The kind is written only once the type is known, so an object of another type, a circle for
// instance, returns false with nothing written.
bool QORGeometryStreamCodec::Write(QORHYXStream& s, const QORGeoObject& iObject) const {
  if (const auto* line = dynamic_cast<const QORLine*>(&iObject)) {
    s.WriteLong(kLine);
    WritePoint(s, line->GetOrigin()), WritePoint(s, line->GetEnd());
    s.WriteDouble(line->GetLimits().GetStartParam().GetParam());
    s.WriteDouble(line->GetLimits().GetEndParam().GetParam());
    return true;
  }
  if (const auto* point = dynamic_cast<const QORPoint*>(&iObject)) {
    s.WriteLong(kPoint);
    WritePoint(s, point->GetCoordinates());
    return true;
  }
  const auto* curve = dynamic_cast<const QORNurbsCurve*>(&iObject);
  if (!curve) return false;
  const QORDmxNurbsMultiForm& form = curve->GetForm();
  const QORKnotVector& kv = *form.GetKnotVector();
  s.WriteLong(kNurbsCurve);
  s.WriteLong(kv.GetDegree()), s.WriteLong(kv.IsPeriodic()), s.WriteLong(kv.GetNumberOfKnots());
  s.WriteDouble(kv.GetKnots(), kv.GetNumberOfKnots());
  // GetKnotMultiplicity counts from 1, whereas the array from GetKnots starts at 0.
  for (int i = 1; i <= kv.GetNumberOfKnots(); ++i) s.WriteLong(kv.GetKnotMultiplicity(i));
  const int poles = form.GetNumberOfControlPoints();
  s.WriteLong(form.IsRational()), s.WriteLong(poles);
  s.WriteDouble(form.GetControlPoints(), 3 * poles);
  if (form.IsRational()) s.WriteDouble(const_cast<QORDmxNurbsMultiForm&>(form).GetWeights(), poles);
  s.WriteDouble(curve->GetLimits().GetLow().GetParam());
  s.WriteDouble(curve->GetLimits().GetHigh().GetParam());
  return true;
}

QORGeoObject* QORGeometryStreamCodec::Read(QORHYXStream& s) const {
  const std::size_t start = s.Tell();
  std::int32_t kind = 0;
  QORGeoObject* object = nullptr;
  try {
    if (s.ReadLong(kind)) object = ReadBody(s, kind);
  } catch (const QORError&) {
    object = nullptr;  // a refused block: nothing is made
  }
  if (!object) {
    // Goes back to the offset taken on entry, however much of the block ReadBody consumed.
    s.Reset();
    s.Advance(start);
  }
  return object;
}

const QORGeometryStreamCodec& QORGeometryStreamCodec::Instance() {
  // Built on the first call and kept until the program ends, so the pointer Install hands to the
  // streams stays valid.
  static const QORGeometryStreamCodec codec;
  return codec;
}

void QORGeometryStreamCodec::Install() {
  if (!QORHYXStream::GetGeometryCodec()) QORHYXStream::SetGeometryCodec(&Instance());
}
