#pragma once
// Boundary sides handed to a builder the way a caller hands them.
#include "QORBuildPlateDeform.h"
#include "QORCContactLocation.h"
#include "QORContactCreators.h"
#include "QORICContact.h"
#include "geometry/QORPCurve.h"

namespace qorbuild {

/// A boundary curve on its support, bound, met with iOrder within the tolerances given.
/// @return the builder's answer to the add.
inline int AddBoundSide(QORBuildPlateDeform& ioBuilder, QORPCurve* iSide, short iOrder,
                        double iTolG0, double iTolG1, double iTolG2) {
  QORICContact* contact =
      CreateContact(iSide, &iSide->GetLimits(), iOrder, 1, iTolG0, iTolG1, iTolG2);
  QORCContactLocation* loc = CreateCContactLocation();
  loc->SetCurve(iSide, &iSide->GetLimits());
  const unsigned char bound = 1;
  loc->SetIsBound(&bound);
  const int index = ioBuilder.AddCurveConstraint(loc, contact, nullptr);
  loc->Release();
  contact->Release();
  return index;
}

}  // namespace qorbuild
