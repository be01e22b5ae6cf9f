/*
 * Defines a surface as an initial surface S plus a displacement D given by a plate function, both
 * evaluated at the same (u, v). The public evaluators all pass through Evaluate, which adds the
 * derivatives of S and D order by order. Two pointers share the plate function's role: _PlateFunc
 * is the function that is stored, copied and transformed, and _QPlateFunc is the form used for
 * evaluation, which is either the same object or a tolerance form made from it. Stream and
 * UnStream must keep the same field order, and UnStream rebuilds the evaluation form instead of
 * reading it.
 */
#include "QORPlateSurfaceData.h"

#include <array>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "GeoPlate/src/surface/QORPlateSurfaceFunction.h"
#include "GeoPlate/src/utilities/QORPrecondition.h"
#include "engines/QORMathPlateFunction.h"
#include "geometry/QORCloneManager.h"
#include "geometry/QORSurface.h"
#include "system/QORError.h"
#include "system/QORHYXStream.h"

QORHYXAttrId QORPlateSurfaceData::_UAID;
QORHYXAttributeDef* QORPlateSurfaceData::QORPlateSurfaceDataDef = nullptr;

// The parent class is initialised first because its _UAID is passed on as the base of this one. A
// nonzero result is remembered, so later calls return before registering again; a zero result
// would let the next call repeat the work.
short QORPlateSurfaceData::QORHYXAttrIdSecureInit() {
  static short remembered = 0;
  if (remembered != 0) return remembered;
  remembered = QORForeignSurfaceData::QORHYXAttrIdSecureInit();
  _UAID.SecureInit(
      "QORPlateSurfaceData", "AIXGEOPLATE", QORForeignSurfaceData::_UAID, 1,
      [] { return static_cast<QORHYXStreamAttribute*>(new QORPlateSurfaceData()); }, 0,
      QORPlateSurfaceDataDef);
  return remembered;
}

// Gives the streaming factory an attribute without functions; UnStream has to fill it before it
// can be evaluated.
QORPlateSurfaceData::QORPlateSurfaceData() = default;

QORPlateSurfaceData::QORPlateSurfaceData(double iLowU, double iLowV, double iHighU, double iHighV,
                                         QORSurface* iSurfInit,
                                         const QORMathPlateFunction* iPlateDeform,
                                         double iTolerance)
    : _LowU(iLowU), _LowV(iLowV), _HighU(iHighU), _HighV(iHighV), _Tolerance(iTolerance) {
  // Both pointers are mandatory, and the surface is checked before it is linked.
  QOR_REQUIRE_NOT_NULL(iSurfInit);
  _SurfInit = iSurfInit;
  // The link is what lets UnStream find the initial surface again, as the record itself does not
  // contain it.
  AddLink(iSurfInit);
  QOR_REQUIRE_NOT_NULL(iPlateDeform);
  // The copy handed over comes with the one reference that the attribute holds.
  iPlateDeform->HandOver(_PlateFunc);
  if (_PlateFunc) SetEvaluationForm();
}

QORPlateSurfaceData::~QORPlateSurfaceData() {
  ReleaseFunctions();
}

// The tolerance form comes with its own reference, which the attribute holds.
void QORPlateSurfaceData::SetEvaluationForm() {
  // With a tolerance of 0 or less both pointers name one object under a single reference. The old
  // value of _QPlateFunc is overwritten without a release, so a caller replacing functions must
  // run ReleaseFunctions first.
  _QPlateFunc = _Tolerance > 0.0 ? _PlateFunc->CreateToleranceForm(_Tolerance) : _PlateFunc;
}

void QORPlateSurfaceData::ReleaseFunctions() noexcept {
  // When both pointers name the same object, only one reference is held, and releasing through
  // each would give it back twice.
  if (_QPlateFunc && _QPlateFunc != _PlateFunc) _QPlateFunc->Release();
  if (_PlateFunc) _PlateFunc->Release();
  _QPlateFunc = _PlateFunc = nullptr;
}

// Record order: the four limits, the integer count and integers, the double count and doubles,
// then the tolerance. Without a plate function both counts are written as 0.
void QORPlateSurfaceData::Stream(QORHYXStream& ioStream) const {
  for (double limit : {_LowU, _LowV, _HighU, _HighV}) ioStream.WriteDouble(limit, "");
  std::vector<int> integers;
  std::vector<double> doubles;
  if (_PlateFunc) _PlateFunc->Export(integers, doubles);
  // The integers are copied to a fixed 32-bit type, the one that ReadArray reads back.
  const std::vector<std::int32_t> longs(integers.begin(), integers.end());
  ioStream.WriteLong(static_cast<std::int32_t>(longs.size()), "");
  ioStream.WriteLong(longs.data(), static_cast<int>(longs.size()), "");
  ioStream.WriteLong(static_cast<std::int32_t>(doubles.size()), "");
  ioStream.WriteDouble(doubles.data(), static_cast<int>(doubles.size()), "");
  ioStream.WriteDouble(_Tolerance, "");
}

namespace {

// Throws, so the readers need no return path after calling it.
[[noreturn]] void Refuse(const char* iWhat) {
  QORError(std::string("QORPlateSurfaceData: ") + iWhat).Throw(QOR_HERE);
}

// An array after its count. A count beyond what the stream holds is refused before
// anything is allocated for it.
template <class T>
std::vector<T> ReadArray(QORHYXStream& ioStream, const char* iWhat) {
  std::int32_t count = 0;
  // The division avoids multiplying an unchecked count: with 72 bytes left, 72/8 = 9 doubles fit
  // and a count of 10 is refused. The sign is tested before the cast, which would turn a negative
  // count into a huge one.
  if (!ioStream.ReadLong(count, "") || count < 0 ||
      static_cast<std::size_t>(count) > ioStream.GetBytesLeft() / sizeof(T))
    Refuse(iWhat);
  std::vector<T> values(static_cast<std::size_t>(count));
  bool read = true;
  if constexpr (std::is_same_v<T, double>)
    read = count == 0 || ioStream.ReadDouble(values.data(), count, "");
  else
    read = count == 0 || ioStream.ReadLong(values.data(), count, "");
  if (!read) Refuse(iWhat);
  return values;
}

}  // namespace

// Everything is read and checked before the attribute changes, so a refused record leaves
// it whole.
void QORPlateSurfaceData::UnStream(QORHYXStream& ioStream) {
  // The current surface is only a fallback: any surface among the links replaces it, and with
  // several the last one wins.
  QORSurface* surface = _SurfInit;
  for (QORGeoObject* link : GetLinks())
    if (auto* s = dynamic_cast<QORSurface*>(link)) surface = s;
  if (!surface) Refuse("no initial surface among the links");
  double limits[4];
  for (double& limit : limits)
    if (!ioStream.ReadDouble(limit, "")) Refuse("truncated limits");
  const std::vector<std::int32_t> longs = ReadArray<std::int32_t>(ioStream, "truncated integers");
  const std::vector<double> doubles = ReadArray<double>(ioStream, "truncated doubles");
  double tolerance = 0.0;
  if (!ioStream.ReadDouble(tolerance, "")) Refuse("truncated tolerance");

  // An existing plate function is reloaded in place under a second reference; otherwise a new one
  // is created and the holder owns its first reference. Either way a refusal below lets the holder
  // drop its own reference.
  QORHolder<QORMathPlateFunction> function =
      _PlateFunc ? QORHolder<QORMathPlateFunction>::Share(_PlateFunc)
                 : QORHolder<QORMathPlateFunction>::Adopt(CreateQORMathPlateFunction());
  QOR_REQUIRE_NOT_NULL(function.get());
  const std::vector<int> integers(longs.begin(), longs.end());
  if (function->Load(integers, doubles) != 0) Refuse("corrupt plate function");

  // The holder's reference keeps a reused function alive through this release. It then passes to
  // _PlateFunc by release(), so the count stays balanced.
  ReleaseFunctions();
  _SurfInit = surface;
  _LowU = limits[0], _LowV = limits[1], _HighU = limits[2], _HighV = limits[3];
  _PlateFunc = function.release();
  _Tolerance = tolerance;
  // Must come last, as it reads both _PlateFunc and _Tolerance.
  SetEvaluationForm();
}

// The clone refers to the same initial surface but gets its own plate function through the
// constructor, which also rebuilds the evaluation form. The constructor's checks apply, so an
// attribute without a surface or function cannot be cloned.
QORForeignGeometryData* QORPlateSurfaceData::Clone(QORCloneManager&) const {
  return new QORPlateSurfaceData(_LowU, _LowV, _HighU, _HighV, _SurfInit, _PlateFunc, _Tolerance);
}

void QORPlateSurfaceData::Move3D(QORTransfoManager& ioManager) {
  if (!ioManager.IsIdentity() && _PlateFunc) _PlateFunc->Transform(ioManager.GetTransformation());
}

QORMathVector QORPlateSurfaceData::Displacement(double iU, double iV, int iI, int iJ) const {
  // Total orders 0 to 2 come from the evaluation form and order 3 from the stored function: (1, 1)
  // uses the first, (2, 1) the second. With a positive tolerance these are different objects.
  if (iI + iJ < 3) return _QPlateFunc->EvalDerivative(iU, iV, iI, iJ);
  QOR_REQUIRE_NOT_NULL(_PlateFunc);
  return _PlateFunc->EvalDerivative(iU, iV, iI, iJ);
}

namespace {

// The derivatives of one order in the frame, in the order of the evaluators' outputs:
// k = 0 .. order, the k-th of orders (order − k, k).
std::array<const QORMathVector*, 4> DerivativesOf(const QORSurfaceFrame& iFrame, int iOrder) {
  // Entries beyond the order stay null, such as the last two for order 1; the caller's loop stops
  // at k = order and never reads them. Order 0 must not come here, as it would fall into the third
  // derivatives.
  switch (iOrder) {
    case 1:
      return {&iFrame.Su, &iFrame.Sv};
    case 2:
      return {&iFrame.Suu, &iFrame.Suv, &iFrame.Svv};
    default:
      return {&iFrame.Suuu, &iFrame.Suuv, &iFrame.Suvv, &iFrame.Svvv};
  }
}

}  // namespace

// Every output is S + D of the same orders. The initial surface is evaluated at the same
// two values through a parameter of its own.
void QORPlateSurfaceData::Evaluate(const QORSurParam& iParam, int iOrder, QORMathPoint* oPoint,
                                   QORMathVector* const* oDerivatives) const {
  QOR_REQUIRE_NOT_NULL(_QPlateFunc);
  QOR_REQUIRE_NOT_NULL(_SurfInit);
  const double u = iParam.GetParamU(), v = iParam.GetParamV();
  const QORSurParam own = _SurfInit->GetParam(u, v);
  QORSurfaceFrame s;
  _SurfInit->EvalFrame(own.GetParamU(), own.GetParamV(), iOrder, s);
  // A point request passes no derivative outputs, so it has to return before the loop below.
  if (iOrder == 0) {
    *oPoint = s.S + Displacement(u, v, 0, 0);
    return;
  }
  const std::array<const QORMathVector*, 4> surface = DerivativesOf(s, iOrder);
  // For order 2, k = 0, 1, 2 asks for D at (2, 0), (1, 1), (0, 2), matching Suu, Suv, Svv.
  for (int k = 0; k <= iOrder; ++k)
    *oDerivatives[k] = *surface[k] + Displacement(u, v, iOrder - k, k);
}

void QORPlateSurfaceData::EvalPoint(const QORSurParam& iParam, QORMathPoint& oPoint) const {
  Evaluate(iParam, 0, &oPoint, nullptr);
}

void QORPlateSurfaceData::EvalFirstDeriv(const QORSurParam& iParam, QORMathVector& oSu,
                                         QORMathVector& oSv) const {
  // The array order must follow DerivativesOf, or sums would land in the wrong outputs.
  QORMathVector* const outputs[] = {&oSu, &oSv};
  Evaluate(iParam, 1, nullptr, outputs);
}

void QORPlateSurfaceData::EvalSecondDeriv(const QORSurParam& iParam, QORMathVector& oSuu,
                                          QORMathVector& oSuv, QORMathVector& oSvv) const {
  QORMathVector* const outputs[] = {&oSuu, &oSuv, &oSvv};
  Evaluate(iParam, 2, nullptr, outputs);
}

void QORPlateSurfaceData::EvalThirdDeriv(const QORSurParam& iParam, QORMathVector& oSuuu,
                                         QORMathVector& oSuuv, QORMathVector& oSuvv,
                                         QORMathVector& oSvvv) const {
  QOR_REQUIRE_NOT_NULL(_QPlateFunc);
  QOR_REQUIRE_NOT_NULL(_SurfInit);
  // Only third derivatives read the stored function, hence this additional check.
  QOR_REQUIRE_NOT_NULL(_PlateFunc);
  QORMathVector* const outputs[] = {&oSuuu, &oSuuv, &oSuvv, &oSvvv};
  Evaluate(iParam, 3, nullptr, outputs);
}

void QORPlateSurfaceData::SetLimits(const QORSurLimits& iLimits) {
  // Only the four stored bounds change; Evaluate does not compare parameters with them.
  iLimits.GetExtremities(_LowU, _LowV, _HighU, _HighV);
}

void QORPlateSurfaceData::GetLimits(QORSurLimits& oLimits) const {
  oLimits = QORSurLimits(QORSurParam(_LowU, _LowV), QORSurParam(_HighU, _HighV));
}

// The surface is never extended: the limits stay as they are and the extension reported is zero in
// both directions.
unsigned char QORPlateSurfaceData::Extrapolate(const QORMathVector2D&, QORMathVector2D* oDone) {
  if (oDone) *oDone = QORMathVector2D(0.0, 0.0);
  return 0;
}

// The two index arguments are ignored, so each call describes the same whole surface. The last
// constructor argument, 1 to 3, tells the x, y and z functions apart, and all three use the
// evaluation form.
void QORPlateSurfaceData::CreateLocalEquation(int, int, const QORMathFunctionXY*& oX,
                                              const QORMathFunctionXY*& oY,
                                              const QORMathFunctionXY*& oZ) const {
  oX = new QORPlateSurfaceFunction(_SurfInit, _QPlateFunc, 1);
  oY = new QORPlateSurfaceFunction(_SurfInit, _QPlateFunc, 2);
  oZ = new QORPlateSurfaceFunction(_SurfInit, _QPlateFunc, 3);
}
