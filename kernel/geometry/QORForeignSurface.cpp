/*
 * Puts a kernel surface in front of geometry defined by foreign data. The surface owns the data
 * and forwards evaluation and maximum limits to it, while the data keeps a pointer back to the
 * surface. The data class gets its attribute identifier registered at load and defaults for its
 * optional services.
 */
#include "geometry/QORForeignSurface.h"

#include "system/QORError.h"

QORHYXAttrId QORForeignSurfaceData::_UAID;
QORHYXAttributeDef* QORForeignSurfaceData::_Def = nullptr;

// The function-local static makes the registration run once, however many callers there are; later
// calls return the stored number.
short QORForeignSurfaceData::QORHYXAttrIdSecureInit() {
  static const short number =
      _UAID.SecureInit("QORForeignSurfaceData", "QORKernel", nullptr, 1, nullptr, 0, _Def);
  return number;
}

namespace {
// Registered when the kernel is loaded.
const short kForeignSurfaceDataId = QORForeignSurfaceData::QORHYXAttrIdSecureInit();
}  // namespace

unsigned char QORForeignSurfaceData::Extrapolate(const QORMathVector2D&, QORMathVector2D* oDone) {
  // The default extends nothing, so the extension reported as done is zero; oDone may be null.
  if (oDone) *oDone = QORMathVector2D();
  return 0;
}

void QORForeignSurfaceData::CreateLocalEquation(int, int, const QORMathFunctionXY*& oX,
                                                const QORMathFunctionXY*& oY,
                                                const QORMathFunctionXY*& oZ) const {
  oX = oY = oZ = nullptr;
}

unsigned char QORForeignSurfaceData::IsConfused(const QORMathTransformation&, const QORSurface*,
                                                QORMathTransformation2D*) const {
  return 0;
}

namespace {

// Runs while the base class is being initialised, before _Data exists, so the null check has to be
// here.
QORSurLimits LimitsOf(const QORForeignSurfaceData* iData) {
  constexpr int kForeignInputError = 0x30012;
  if (!iData) QORMathInputError(kForeignInputError, "surface over no data").Throw(QOR_HERE);
  QORSurLimits limits;
  iData->GetLimits(limits);
  return limits;
}

}  // namespace

QORForeignSurface::QORForeignSurface(std::unique_ptr<QORForeignSurfaceData> iData)
    : QORSurface(LimitsOf(iData.get())), _Data(std::move(iData)) {
  // The data is reached through a pointer to this surface, so it must not outlive it; unique
  // ownership by _Data ensures that.
  _Data->_Reference = this;
}

QORForeignSurface::~QORForeignSurface() = default;

// The limits are held both by the base class and by the data, and both must be set to stay equal.
// If the base call throws, the data is left untouched.
void QORForeignSurface::SetLimits(const QORSurLimits& iLimits) {
  QORSurface::SetLimits(iLimits);
  _Data->SetLimits(iLimits);
}

QORSurLimits QORForeignSurface::GetMaxLimits() const {
  QORSurLimits limits;
  _Data->GetMaxLimits(limits);
  return limits;
}

void QORForeignSurface::EvalFrame(double iU, double iV, int iOrder, QORSurfaceFrame& oFrame) const {
  oFrame = QORSurfaceFrame();
  const QORSurParam p(iU, iV);
  _Data->EvalPoint(p, oFrame.S);
  // Orders are cumulative: iOrder 2 fills the point, the two first and the three second
  // derivatives. Higher ones keep the values of a fresh frame.
  if (iOrder >= 1) _Data->EvalFirstDeriv(p, oFrame.Su, oFrame.Sv);
  if (iOrder >= 2) _Data->EvalSecondDeriv(p, oFrame.Suu, oFrame.Suv, oFrame.Svv);
  if (iOrder >= 3) _Data->EvalThirdDeriv(p, oFrame.Suuu, oFrame.Suuv, oFrame.Suvv, oFrame.Svvv);
}

unsigned char QORForeignSurface::IsAKindOf(const char* iClassName) const {
  static const char* const names[] = {"QORForeignSurface", nullptr};
  return QORIsNameInChain(iClassName, names) ? 1 : QORSurface::IsAKindOf(iClassName);
}
