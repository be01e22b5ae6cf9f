/*
 * Builds a sweep over a NURBS surface, whose limits initialise the base class, and answers
 * class-name queries through the base chain.
 */
#include "geometry/QORSweepSurface.h"

#include "system/QORError.h"

namespace {

// Runs in the base initialiser, before _Nurbs exists, so a null surface throws before it is
// dereferenced or shared.
const QORSurLimits& LimitsOf(const QORNurbsSurface* iNurbs) {
  constexpr int kSweepInputError = 0x30013;
  if (!iNurbs) QORMathInputError(kSweepInputError, "sweep without a surface").Throw(QOR_HERE);
  return iNurbs->GetLimits();
}

}  // namespace

QORSweepSurface::QORSweepSurface(QORNurbsSurface* iNurbs)
    : QORSurface(LimitsOf(iNurbs)), _Nurbs(QORHolder<QORNurbsSurface>::Share(iNurbs)) {}

QORSweepSurface::~QORSweepSurface() = default;

unsigned char QORSweepSurface::IsAKindOf(const char* iClassName) const {
  static const char* const names[] = {"QORSweepSurface", nullptr};
  return QORIsNameInChain(iClassName, names) ? 1 : QORSurface::IsAKindOf(iClassName);
}
