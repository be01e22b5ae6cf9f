/*
 * Declares three overloads of one function, told apart by the pair of geometries to measure, so
 * the argument types alone choose which operator comes back.
 */
#pragma once
// The minimum-distance operators, created so that a kernel error during the creation
// gives null instead of an exception. The caller owns the operator.
#include "QORMorvaneExport.h"
#include "operators/QORHYXOperator.h"

// Forward declarations are enough while these types appear only as pointers or references; code
// that uses or deletes a returned operator needs its full definition, since deleting an incomplete
// type can skip the destructor.
class QORCurve;
class QORDistanceMinCrvCrv;
class QORDistanceMinPtCrv;
class QORDistanceMinPtSur;
class QORGeoFactory;
class QORMathPoint;
class QORSoftwareConfiguration;
class QORSurface;

QOR_MORVANE_API QORDistanceMinCrvCrv* QORCreateTryDistance(QORGeoFactory* iFactory,
                                                           QORSoftwareConfiguration* iConfig,
                                                           QORCurve* iFirst, QORCurve* iSecond,
                                                           QORSkillValue iSkill);
QOR_MORVANE_API QORDistanceMinPtCrv* QORCreateTryDistance(QORGeoFactory* iFactory,
                                                          QORSoftwareConfiguration* iConfig,
                                                          const QORMathPoint& iPoint,
                                                          QORCurve* iCurve, QORSkillValue iSkill);
// The surface may be const here, whereas the curve overloads take non-const curves and reject a
// pointer to a const one.
QOR_MORVANE_API QORDistanceMinPtSur* QORCreateTryDistance(
    QORGeoFactory* iFactory, QORSoftwareConfiguration* iConfig, const QORMathPoint& iPoint,
    const QORSurface* iSurface, unsigned char iOption, QORSkillValue iSkill);
