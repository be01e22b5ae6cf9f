#include "binding/QORInterfaceIds.h"

// Distinct by their first word; the rest marks them as this kernel's.
#define QOR_IID(first)                               \
  {                                                  \
    first, 0x51d2, 0x4f0b, {                         \
      0x8a, 0x3e, 0x6c, 0x0d, 0x17, 0x42, 0x9b, 0x01 \
    }                                                \
  }

const _GUID IID_QORICreateInstance = QOR_IID(0x0a1c0001);
const _GUID IID_QORIHYXDomainBinder = QOR_IID(0x0a1c0002);
const _GUID IID_QORIJYXOperator = QOR_IID(0x0a1c0003);
const _GUID IID_QORIJYXGeoFilling = QOR_IID(0x0a1c0004);
const _GUID IID_QORIKYXGeoFilling = QOR_IID(0x0a1c0005);
const _GUID IID_QORIJYXPowerCurveSmooth = QOR_IID(0x0a1c0006);
const _GUID IID_QORIJYXSurfacicGeoOpeItfBldr = QOR_IID(0x0a1c0007);
const _GUID IID_QORIKYXSurfacicGeoOpeItfBldr = QOR_IID(0x0a1c0008);
