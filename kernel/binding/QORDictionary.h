#pragma once
#include <cstddef>

#include "system/QORBaseUnknown.h"
#include "system/QORError.h"
#include "system/QORExport.h"
#include "system/QORMetaObject.h"

/// The object dictionary: which class serves which interface for which late type, and
/// the creator that makes it. Libraries fill it while they are loaded; a host looks an
/// entry up and calls its creator.
///
///   const QORDictionaryEntry* entry =
///       QORLookUpDictionary("QORHYXObjectBuilder", IID_QORIJYXSurfacicGeoOpeItfBldr);
///   void* builder = nullptr;
///   if (entry && entry->creator(nullptr, &builder) == kQueryOk) ...
///
/// Nothing is locked: libraries are loaded from one thread at a time.

/// Makes a new object and gives its interface in *oInterface, with one reference that the
/// caller releases. iOuter is an object that would aggregate the new one: none of the
/// dictionary's classes can be aggregated, so it must be null.
/// @return kQueryOk; kQueryNoInterface, kCreateNoAggregation or kCreateFailed with
/// *oInterface null.
using QORDictionaryCreator = long (*)(void* iOuter, void** oInterface);

/// A creator was given an outer object.
inline constexpr long kCreateNoAggregation = 0x8004A001L;
/// A creator was given no place for the result, or could not make the object.
inline constexpr long kCreateFailed = 0x8004A002L;

struct QORDictionaryEntry {
  const QORMetaObject* classMeta = nullptr;      ///< the class made; its late type
  const QORMetaObject* interfaceMeta = nullptr;  ///< the interface it is asked for
  QORDictionaryCreator creator = nullptr;
};

/// With iAdd 1, enters iCreator as the maker of iClass for the interface iInterface under
/// iClass's late type, in place of an entry for the same pair; with 0, removes that entry.
QOR_KERNEL_API void QORFillDictionary(const QORMetaObject& iClass, const QORMetaObject& iInterface,
                                      QORDictionaryCreator iCreator, int iAdd);

/// The entry of the late type iLateType for the interface iIID; null when there is none.
QOR_KERNEL_API const QORDictionaryEntry* QORLookUpDictionary(const char* iLateType,
                                                             const _GUID& iIID);

/// The number of entries.
QOR_KERNEL_API std::size_t QORDictionarySize();

/// What a creator of a counted class does: makes the object with iMake, asks it for the
/// interface iIID (which iClass must implement) and drops the creation reference.
/// @return as QORDictionaryCreator.
QOR_KERNEL_API long ToCreateBOA(void* iOuter, void** oInterface, const QORMetaObject& iClass,
                                const _GUID& iIID, QORBaseUnknown* (*iMake)());
