/*
 * Makes a minimum-distance operator between two curves, a point and a curve, or a point and a
 * surface, and turns a QORError raised on the way into a null pointer. The three overloads differ
 * only in the arguments they pass through the shared template Try, so callers must test the result
 * before using it.
 */
#include "QORCreateTryDistance.h"

#include "operators/QORDistanceMin.h"
#include "system/QORError.h"

namespace {
// A kernel error raised while the operator is made gives null; anything else goes on.
template <class Create>
auto Try(Create iCreate) -> decltype(iCreate()) {
  try {
    // Only the creation is guarded: a QORError raised later, when the returned operator is used,
    // reaches the caller.
    return iCreate();
  } catch (const QORError&) {
    return nullptr;
  }
}
}  // namespace

QORDistanceMinCrvCrv* QORCreateTryDistance(QORGeoFactory* iFactory,
                                           QORSoftwareConfiguration* iConfig, QORCurve* iFirst,
                                           QORCurve* iSecond, QORSkillValue iSkill) {
  return Try([&] { return QORCreateDistanceMin(iFactory, iConfig, iFirst, iSecond, iSkill); });
}

QORDistanceMinPtCrv* QORCreateTryDistance(QORGeoFactory* iFactory,
                                          QORSoftwareConfiguration* iConfig,
                                          const QORMathPoint& iPoint, QORCurve* iCurve,
                                          QORSkillValue iSkill) {
  return Try([&] { return QORCreateDistanceMin(iFactory, iConfig, iPoint, iCurve, iSkill); });
}

QORDistanceMinPtSur* QORCreateTryDistance(QORGeoFactory* iFactory,
                                          QORSoftwareConfiguration* iConfig,
                                          const QORMathPoint& iPoint, const QORSurface* iSurface,
                                          unsigned char iOption, QORSkillValue iSkill) {
  return Try(
      [&] { return QORCreateDistanceMin(iFactory, iConfig, iPoint, iSurface, iOption, iSkill); });
}
