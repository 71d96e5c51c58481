// How an item's directory record and local extra field become the
// attributes and times of its ZipEntryInfo.
#pragma once

#include <cstddef>
#include <cstdint>

// Windows attribute bits from the 32-bit external attributes and the host
// system (the high byte of the version-made-by field): the Unix reading of
// the high half, or the DOS attribute byte for the hosts 0, 7, 11 and 14.
uint32_t ZipAttributesFromExternal(uint32_t nExternal, uint32_t nHostSystem);

// The FILETIME of an MS-DOS date and time taken as local time (month 1-12,
// full year); 0 when the fields name no time.
uint64_t ZipFileTimeFromLocal(int nYear, int nMonth, int nDay, int nHour, int nMinute, int nSecond);

// The FILETIME of a count of seconds since 1970-01-01 UTC.
uint64_t ZipFileTimeFromUnix(int64_t nSeconds);

// Walks a local extra field for the first extended-timestamp block ("UT")
// and replaces each time it holds (modification, access, creation); blocks
// are bounded by the field, so a damaged field reads no further than it.
void ZipApplyExtendedTimestamp(const unsigned char* pField, size_t nLength, uint64_t& nModify,
                               uint64_t& nAccess, uint64_t& nCreation);
