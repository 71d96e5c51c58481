// Attributes and times of a zip item.
#include "skin/zip_entry_info.h"

#include <ctime>

#include "os/os.h"
#include "skin/zip_archive.h"

namespace {

// 100 ns units between 1601-01-01 and 1970-01-01.
constexpr uint64_t kFileTimeOf1970 = 116444736000000000ULL;
// One second is 10,000,000 units of 100 ns, so second 1 of 1970 becomes 116444736010000000.
constexpr uint64_t kFileTimeUnitsPerSecond = 10000000ULL;

// The bytes are joined as unsigned values, since shifting a high byte into the sign bit of an int
// is not portable. The final cast brings the sign back: FF FF FF FF reads as -1, the second before
// 1970.
int32_t ReadLittle32(const unsigned char* p) {
  return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

}  // namespace

// Starts from the Unix reading, in which a missing owner-write bit means read-only. For example,
// 0x81A40000 (mode 0644, a plain file) has 0x800000 set and 0x40000000 clear, so the archive bit
// alone is returned.
uint32_t ZipAttributesFromExternal(uint32_t nExternal, uint32_t nHostSystem) {
  bool bReadOnly = (nExternal & 0x800000) == 0;
  bool bDirectory = (nExternal & 0x40000000) != 0;
  bool bArchive = true;
  bool bHidden = false;
  bool bSystem = false;
  // For these hosts all five flags are replaced, the archive flag included, so nothing of the Unix
  // reading is left over.
  if (nHostSystem == 0 || nHostSystem == 7 || nHostSystem == 11 || nHostSystem == 14) {
    bReadOnly = (nExternal & 0x01) != 0;
    bHidden = (nExternal & 0x02) != 0;
    bSystem = (nExternal & 0x04) != 0;
    bDirectory = (nExternal & 0x10) != 0;
    bArchive = (nExternal & 0x20) != 0;
  }
  return (bReadOnly ? kZipAttrReadOnly : 0) | (bHidden ? kZipAttrHidden : 0) | (bSystem ? kZipAttrSystem : 0) |
         (bDirectory ? kZipAttrDirectory : 0) | (bArchive ? kZipAttrArchive : 0);
}

uint64_t ZipFileTimeFromLocal(int nYear, int nMonth, int nDay, int nHour, int nMinute, int nSecond) {
  // A zeroed date has month 0 and day 0 and stops here; further on it would become month -1.
  if (nMonth < 1 || nMonth > 12 || nDay < 1 || nDay > 31 || nHour > 23 || nMinute > 59 || nSecond > 59)
    return 0;
  tm local = {};
  // tm counts years from 1900 and months from 0: March 2024 is stored as 124 and 2.
  local.tm_year = nYear - 1900;
  local.tm_mon = nMonth - 1;
  local.tm_mday = nDay;
  local.tm_hour = nHour;
  local.tm_min = nMinute;
  local.tm_sec = nSecond;
  // A negative value marks daylight saving as unknown, because the date fields do not say whether
  // it applied.
  local.tm_isdst = -1;
  const int64_t nSeconds = Zel::Os::LocalCalendarSeconds(local);
  return nSeconds < 0 ? 0 : ZipFileTimeFromUnix(nSeconds);
}

uint64_t ZipFileTimeFromUnix(int64_t nSeconds) {
  return uint64_t(nSeconds * int64_t(kFileTimeUnitsPerSecond) + int64_t(kFileTimeOf1970));
}

void ZipApplyExtendedTimestamp(const unsigned char* pField, size_t nLength, uint64_t& nModify,
                               uint64_t& nAccess, uint64_t& nCreation) {
  if (!pField) return;
  size_t nPos = 0;
  // The strict comparison demands a byte after the four-byte block header, so the flags read at
  // nPos + 4 still lie inside the field.
  while (nPos + 4 < nLength) {
    const size_t nSize = size_t(pField[nPos + 2]) | size_t(pField[nPos + 3]) << 8;
    if (pField[nPos] != 'U' || pField[nPos + 1] != 'T') {
      // The stored size counts the data without the header: a block at 0 with size 5 is followed
      // by one at 9.
      nPos += 4 + nSize;
      continue;
    }
    const size_t nData = nPos + 4;
    const unsigned char nFlags = pField[nData];
    size_t nTime = nData + 1;
    uint64_t* apTarget[] = {&nModify, &nAccess, &nCreation};
    for (int i = 0; i < 3; ++i) {
      // Absent times take no room. With flags 5 the modification time is at nData + 1 and the
      // creation time directly after it at nData + 5; the access time keeps its old value.
      if (!(nFlags & (1 << i))) continue;
      if (nTime + 4 > nLength) break;
      *apTarget[i] = ZipFileTimeFromUnix(ReadLittle32(pField + nTime));
      nTime += 4;
    }
    return;
  }
}
