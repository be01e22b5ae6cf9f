/*
 * Declares, without defining them, the exported _GUID constants that identify interfaces; a
 * constant that code uses needs exactly one definition in the program, or the link fails.
 */
#pragma once
#include "system/QORBaseUnknown.h"
#include "system/QORExport.h"

// The identifiers of the interfaces that hosts hold.
QOR_KERNEL_API extern const _GUID IID_QORICreateInstance;
QOR_KERNEL_API extern const _GUID IID_QORIHYXDomainBinder;
QOR_KERNEL_API extern const _GUID IID_QORIJYXOperator;
QOR_KERNEL_API extern const _GUID IID_QORIJYXGeoFilling;
QOR_KERNEL_API extern const _GUID IID_QORIKYXGeoFilling;
QOR_KERNEL_API extern const _GUID IID_QORIJYXPowerCurveSmooth;
QOR_KERNEL_API extern const _GUID IID_QORIJYXSurfacicGeoOpeItfBldr;
QOR_KERNEL_API extern const _GUID IID_QORIKYXSurfacicGeoOpeItfBldr;
