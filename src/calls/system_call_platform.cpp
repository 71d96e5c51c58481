/*
 * Answers the calls' questions to Windows: window messages, ticks, processor speed, audio device
 * names, and money, date and time in the user's locale. Audio devices are numbered as in the
 * multimedia API, so an index from ResolveAudioDevice can be given back to GetAudioDeviceName. The
 * Create methods hand the caller ownership of a new engine, player or key object. Failures come
 * back as false, -1 or an empty string.
 */
#include "calls/system_call_platform.h"

#include <windows.h>
#include <mmsystem.h>

#include "base/account_currency.h"
#include "base/fileversion.h"
#include "calls/system_call_channels.h"
#include "calls/sms_delivery_xml.h"
#include "calls/system_call_engine.h"
#include "calls/system_call_sounds.h"
#include "shell/resourcestrings.h"

// ---- The platform ----------------------------------------------------------------------

bool CSystemCallPlatform::IsWindow(TCallWindow hWnd) { return ::IsWindow(static_cast<HWND>(hWnd)) != FALSE; }

// For a window of another thread the call returns without waiting for the message to be handled,
// so an object passed through lParam must stay alive after the return.
bool CSystemCallPlatform::NotifyWindow(TCallWindow hWnd, uint32_t nMessage, uintptr_t wParam, intptr_t lParam) {
  return SendNotifyMessageA(static_cast<HWND>(hWnd), nMessage, WPARAM(wParam), LPARAM(lParam)) != FALSE;
}

// The leading :: picks the Windows function; without it the method would call itself. The count
// wraps to 0 after about 49.7 days, so intervals must be taken as unsigned differences.
uint32_t CSystemCallPlatform::GetTickCount() { return ::GetTickCount(); }

int32_t CSystemCallPlatform::GetProcessorSpeedMHz() {
  HKEY hKey = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0", 0, KEY_READ, &hKey) !=
      ERROR_SUCCESS)
    return -1;
  DWORD dwMHz = 0;
  // Goes in as the room in dwMHz and comes back as the size of the stored value.
  DWORD dwSize = sizeof dwMHz;
  DWORD dwType = 0;
  const LONG nResult = RegQueryValueExA(hKey, "~MHz", nullptr, &dwType, reinterpret_cast<BYTE*>(&dwMHz), &dwSize);
  RegCloseKey(hKey);
  // The type is checked as well, because a short value of another type would also fit the four
  // bytes and be read with success.
  return nResult == ERROR_SUCCESS && dwType == REG_DWORD ? int32_t(dwMHz) : -1;
}

bool CSystemCallPlatform::GetProductVersion(int32_t& nMajor, int32_t& nMinor, int32_t& nBuild) {
  // The results go through locals, so the caller's three values stay untouched on failure.
  int nMajorValue = 0, nMinorValue = 0, nBuildValue = 0;
  if (!GetFileVersionST()->GetProductVersion(nMajorValue, nMinorValue, nBuildValue)) return false;
  nMajor = nMajorValue;
  nMinor = nMinorValue;
  nBuild = nBuildValue;
  return true;
}

bool CSystemCallPlatform::ParseSmsDeliveryNotification(const CString& strXml, int32_t& nStatus) {
  return ::ParseSmsDeliveryNotification(strXml, nStatus);
}

namespace {

// The multimedia API cuts names to 31 characters. ResolveAudioDevice compares against this cut
// form, so a longer name never matches.
CString DeviceName(int32_t nKind, UINT nDevice) {
  if (nKind == ICallPlatform::eDeviceInput) {
    WAVEINCAPSA caps = {};
    return waveInGetDevCapsA(nDevice, &caps, sizeof caps) == MMSYSERR_NOERROR ? CString(caps.szPname) : CString();
  }
  WAVEOUTCAPSA caps = {};
  return waveOutGetDevCapsA(nDevice, &caps, sizeof caps) == MMSYSERR_NOERROR ? CString(caps.szPname) : CString();
}

}  // namespace

// Gives -1 when there is no device of the kind, otherwise an index that exists at that moment.
// With devices "A" and "B", the name "B" gives 1 and an unknown name falls back to 0; of two
// devices with the same name the first is taken.
int32_t CSystemCallPlatform::ResolveAudioDevice(int32_t nKind, const CString& strName) {
  const UINT nCount = nKind == eDeviceInput ? waveInGetNumDevs() : waveOutGetNumDevs();
  if (nCount == 0) return -1;
  // An empty name is not compared, since a device that cannot be queried also has an empty name
  // and would match it.
  for (UINT i = 0; i < nCount; ++i)
    if (!strName.IsEmpty() && DeviceName(nKind, i) == strName) return int32_t(i);
  return 0;
}

CString CSystemCallPlatform::GetAudioDeviceName(int32_t nKind, int32_t nDevice) {
  // A negative index, such as the -1 for no device, must not reach the API: cast to unsigned, -1
  // is the wave mapper.
  return nDevice < 0 ? CString() : DeviceName(nKind, UINT(nDevice));
}

std::unique_ptr<ICallEngine> CSystemCallPlatform::CreateVoiceEngine() {
  return std::make_unique<CSystemCallEngine>();
}

std::unique_ptr<ICallSoundPlayer> CSystemCallPlatform::CreateSoundPlayer() {
  // The player keeps a reference to this platform for its log lines, so the platform must outlive
  // it.
  return std::make_unique<CSystemCallSoundPlayer>(*this);
}

std::unique_ptr<ICallSessionKey> CSystemCallPlatform::CreateSessionKey() {
  return std::make_unique<CSystemCallSessionKey>();
}

// ---- The texts -------------------------------------------------------------------------

// Through the program's string table, which carries the calls' own list,
// translated like every other text.
CString CSystemCallTexts::LoadString(uint32_t nId) {
  return LoadResourceString(nId);
}

// Millionths of the currency unit with 2 to 6 decimals (trailing zeros
// beyond the second dropped) and the locale's separators, after the sign of
// the account's currency (nothing before the first balance names it).
CString CSystemCallTexts::FormatMoneyAmount(int64_t nAmount) {
  const bool bNegative = nAmount < 0;
  // Adding 1 before the negation keeps the smallest int64 value from overflowing: -5 becomes -(-4)
  // + 1 = 5.
  const uint64_t nAbsolute = bNegative ? uint64_t(-(nAmount + 1)) + 1 : uint64_t(nAmount);
  uint64_t nFraction = nAbsolute % 1000000;
  int nDigits = 6;
  // 1500000 has the fraction 500000, which shrinks to 50 with 2 digits; 1234500 keeps 2345 with 4
  // digits. The lower limit of 2 also ends the loop for a fraction of 0.
  while (nDigits > 2 && nFraction % 10 == 0) {
    nFraction /= 10;
    --nDigits;
  }
  CString strValue;
  // The zero padding restores leading zeros lost in the number: 1050000 leaves the fraction 5 with
  // 2 digits, printed as 1.05. GetNumberFormat needs this plain form, with a point and no
  // grouping, as its input.
  strValue.Format("%s%llu.%0*llu", bNegative ? "-" : "", static_cast<unsigned long long>(nAbsolute / 1000000),
                  nDigits, static_cast<unsigned long long>(nFraction));
  // The point and comma remain in use if the locale query fails.
  char szDecimal[8] = ".";
  char szThousand[8] = ",";
  GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, szDecimal, int(sizeof szDecimal));
  GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND, szThousand, int(sizeof szThousand));
  NUMBERFMTA format = {};
  format.NumDigits = UINT(nDigits);
  format.LeadingZero = 1;
  format.Grouping = 3;
  format.lpDecimalSep = szDecimal;
  format.lpThousandSep = szThousand;
  // Order 1 puts the minus directly before the number, so a negative amount reads symbol, minus,
  // digits.
  format.NegativeOrder = 1;
  char szText[64] = {};
  const CString strSymbol = CurrencySymbol(GetAccountCurrency());
  if (GetNumberFormatA(LOCALE_USER_DEFAULT, 0, strValue.GetString(), &format, szText, int(sizeof szText)) > 0)
    return strSymbol + szText;
  // If the locale formatting fails, the plain text with a point and no grouping is shown.
  return strSymbol + strValue;
}

// Values that form no real date, such as month 13, make the system call fail and give an empty
// string.
CString CSystemCallTexts::FormatLongDate(int nYear, int nMonth, int nDay) {
  SYSTEMTIME time = {};
  time.wYear = WORD(nYear);
  time.wMonth = WORD(nMonth);
  time.wDay = WORD(nDay);
  char szText[128] = {};
  return GetDateFormatA(LOCALE_USER_DEFAULT, DATE_LONGDATE, &time, nullptr, szText, int(sizeof szText)) > 0
             ? CString(szText)
             : CString();
}

// The second is handed over but not shown: 14:05:59 reads 14:05 in a 24-hour locale. The date is a
// fixed one and does not appear in the text.
CString CSystemCallTexts::FormatShortTime(int nHour, int nMinute, int nSecond) {
  SYSTEMTIME time = {};
  time.wYear = 2000;
  time.wMonth = 1;
  time.wDay = 1;
  time.wHour = WORD(nHour);
  time.wMinute = WORD(nMinute);
  time.wSecond = WORD(nSecond);
  char szText[64] = {};
  return GetTimeFormatA(LOCALE_USER_DEFAULT, TIME_NOSECONDS, &time, nullptr, szText, int(sizeof szText)) > 0
             ? CString(szText)
             : CString();
}
