/*
 * Reads texts and raw data from a module's resources through the Win32 resource calls. Modules are
 * opened as data by one helper, and the parsers walk resource bytes with a bounds-checked cursor
 * that stops them when the data run out. Two of the classes enumerate in two steps: a type
 * callback starts a name enumeration, and the object travels through both as the LONG_PTR
 * argument. The string-block class instead copies sixteen strings into memory, edits them there
 * and writes them back through a resource update. Pointers to locked resources belong to the
 * loaded module, so they end with its FreeLibrary, while converted texts are copies.
 */
#include "base/resources.h"

#include <cstring>
#include <new>
#include <vector>

#include "base/widetoansi.h"

namespace {

// Reads a resource template within its declared size. Every read fails
// once the data end; positions are counted from the start of the template.
class CTemplateReader {
 public:
  // The bytes are borrowed, so the module that holds them must stay loaded while the reader is in
  // use.
  CTemplateReader(const BYTE* pData, DWORD dwSize) : m_pData(pData), m_nSize(dwSize) {}

  bool AtEnd() const { return m_nPos >= m_nSize; }
  bool Skip(size_t nBytes) {
    // Comparing with the bytes that remain, not with m_nPos + nBytes, avoids overflow and keeps
    // m_nPos at or below m_nSize, which the unsigned subtractions here rely on.
    if (nBytes > m_nSize - m_nPos) return false;
    m_nPos += nBytes;
    return true;
  }
  bool ReadWord(WORD& w) {
    if (m_nSize - m_nPos < 2) return false;
    // Copied with memcpy because a position need not be aligned for the type being read.
    memcpy(&w, m_pData + m_nPos, 2);
    m_nPos += 2;
    return true;
  }
  bool ReadDword(DWORD& dw) {
    if (m_nSize - m_nPos < 4) return false;
    memcpy(&dw, m_pData + m_nPos, 4);
    m_nPos += 4;
    return true;
  }
  // A zero-terminated UTF-16 string, converted.
  bool ReadString(CString& strText) {
    std::wstring text;
    // If the data end before a zero word, the loop stops and strText keeps its former value.
    for (WORD w; ReadWord(w);) {
      if (w == 0) {
        strText = WideToAnsi(text.c_str(), -1);
        return true;
      }
      text += wchar_t(w);
    }
    return false;
  }
  // A name or an ordinal: 0 (none), 0xFFFF and a 16-bit number, or a string.
  // bIsText tells whether it was a string.
  bool ReadNameOrOrdinal(CString& strText, bool& bIsText) {
    bIsText = false;
    WORD w;
    if (!ReadWord(w)) return false;
    if (w == 0) return true;
    if (w == 0xFFFF) return ReadWord(w);
    // The word just read is the first character of a string, so it is put back for ReadString.
    m_nPos -= 2;
    bIsText = true;
    return ReadString(strText);
  }
  bool SkipNameOrOrdinal() {
    CString strIgnored;
    bool bIgnored;
    return ReadNameOrOrdinal(strIgnored, bIgnored);
  }
  // At position 6 this skips 2 bytes, at position 8 none. It fails when the padding would pass the
  // end of the data.
  bool AlignToDword() { return Skip((4 - m_nPos % 4) % 4); }

 private:
  const BYTE* m_pData;
  size_t m_nSize;
  size_t m_nPos = 0;
};

// These three are the platform's RT_DIALOG, RT_MENU and RT_STRING numbers, kept as WORD so that
// OnName can compare them with the low word of a type.
constexpr WORD kResourceDialog = 5;
constexpr WORD kResourceMenu = 4;
constexpr WORD kResourceString = 6;

HMODULE LoadAsData(LPCTSTR pszPath) {
  return LoadLibraryExA(pszPath, nullptr, LOAD_LIBRARY_AS_DATAFILE | DONT_RESOLVE_DLL_REFERENCES);
}

void ShowError(LPCTSTR pszText) { MessageBoxA(nullptr, pszText, "Error", MB_OK | MB_ICONERROR); }

}  // namespace

// ---- CResources ----

CResources::~CResources() {
  if (m_hModule) FreeLibrary(m_hModule);
}

int CResources::LoadTexts(LPCTSTR pszModulePath) {
  if (m_hModule) FreeLibrary(m_hModule);
  m_hModule = LoadAsData(pszModulePath);
  if (!m_hModule) return m_nResult = 0;
  // The enumeration runs its callbacks before it returns, so passing this is enough. Texts from an
  // earlier call stay in m_texts.
  m_nResult = EnumResourceTypesA(m_hModule, OnType, reinterpret_cast<LONG_PTR>(this));
  return m_nResult;
}

BOOL CALLBACK CResources::OnType(HMODULE hModule, LPSTR pszType, LONG_PTR lParam) {
  EnumResourceNamesA(hModule, pszType, OnName, lParam);
  // TRUE continues with the next type whatever the name enumeration returned.
  return TRUE;
}

BOOL CALLBACK CResources::OnName(HMODULE hModule, LPCSTR pszType, LPSTR pszName, LONG_PTR lParam) {
  auto* pThis = reinterpret_cast<CResources*>(lParam);
  // Resources with a string name or type are passed over; TRUE keeps the enumeration going.
  if (!IS_INTRESOURCE(pszName) || !IS_INTRESOURCE(pszType)) return TRUE;
  const WORD wType = LOWORD(reinterpret_cast<ULONG_PTR>(pszType));
  if (wType != kResourceDialog && wType != kResourceMenu && wType != kResourceString) return TRUE;
  // The lookup names no language, so a resource present in several languages is read in just one
  // of them.
  HRSRC hFound = FindResourceA(hModule, pszName, pszType);
  HGLOBAL hLoaded = hFound ? LoadResource(hModule, hFound) : nullptr;
  const BYTE* pData = hLoaded ? static_cast<const BYTE*>(LockResource(hLoaded)) : nullptr;
  if (!pData) return TRUE;
  const DWORD dwSize = SizeofResource(hModule, hFound);
  if (wType == kResourceDialog)
    pThis->ParseDialog(pData, dwSize);
  else if (wType == kResourceMenu)
    pThis->ParseMenu(pData, dwSize);
  else
    pThis->ParseStringTable(pData, dwSize);
  return TRUE;
}

void CResources::ParseDialog(const BYTE* pData, DWORD dwSize) {
  CTemplateReader reader(pData, dwSize);
  WORD wVersion, wSignature, wItems;
  DWORD dwStyle;
  // Extended templates only: a classic one has no signature of 0xFFFF.
  if (!reader.ReadWord(wVersion) || !reader.ReadWord(wSignature) || wSignature != 0xFFFF) return;
  // Skips the help id and extended style, reads style and item count, then skips the rectangle,
  // menu and window class to reach the title.
  if (!reader.Skip(4 + 4) || !reader.ReadDword(dwStyle) || !reader.ReadWord(wItems) || !reader.Skip(4 * 2) ||
      !reader.SkipNameOrOrdinal() || !reader.SkipNameOrOrdinal())
    return;
  CString strTitle;
  if (!reader.ReadString(strTitle)) return;
  m_texts.Add(strTitle);
  // The font block is there only when the style asks for a font.
  if ((dwStyle & DS_SETFONT) && (!reader.Skip(2 + 2 + 1 + 1) || !reader.ReadString(strTitle))) return;
  if (!reader.AlignToDword()) return;
  // Items start on DWORD boundaries, hence the alignment before the loop and between items.
  for (WORD i = 0; i < wItems; ++i) {
    CString strText;
    bool bIsText = false;
    WORD wExtra = 0;
    // The fixed part is 24 bytes: help id, extended style, style, four 16-bit coordinates and a
    // 32-bit id. The class follows, then the text, which may be an ordinal, as for an icon, and is
    // then not collected.
    if (!reader.Skip(4 + 4 + 4 + 4 * 2 + 4) || !reader.SkipNameOrOrdinal() ||
        !reader.ReadNameOrOrdinal(strText, bIsText))
      return;
    if (bIsText && !strText.IsEmpty()) m_texts.Add(strText);
    if (!reader.ReadWord(wExtra) || !reader.Skip(wExtra)) return;
    // The last item may end the data without padding, so no alignment is asked for after it.
    if (i + 1 < wItems && !reader.AlignToDword()) return;
  }
}

void CResources::ParseMenu(const BYTE* pData, DWORD dwSize) {
  CTemplateReader reader(pData, dwSize);
  WORD wVersion, wHeaderSize;
  // Standard templates only (version 0); the header may announce extra bytes.
  if (!reader.ReadWord(wVersion) || wVersion != 0 || !reader.ReadWord(wHeaderSize) || !reader.Skip(wHeaderSize))
    return;
  // The template carries no item count. A popup's items directly follow it, so this flat loop
  // collects nested menus in depth-first order without tracking levels.
  while (!reader.AtEnd()) {
    WORD wFlags, wId;
    CString strText;
    if (!reader.ReadWord(wFlags)) return;
    // Only non-popup items store an id; reading one for a popup would swallow the first character
    // of its text.
    if (!(wFlags & MF_POPUP) && !reader.ReadWord(wId)) return;
    if (!reader.ReadString(strText)) return;
    m_texts.Add(strText);  // a separator's empty text too
  }
}

void CResources::ParseStringTable(const BYTE* pData, DWORD dwSize) {
  CTemplateReader reader(pData, dwSize);
  // Strings are length-prefixed without a terminator. Empty slots are added too, so a complete
  // block contributes sixteen texts; a string cut short is dropped.
  for (int i = 0; i < CResString::kStrings; ++i) {
    WORD wLength;
    if (!reader.ReadWord(wLength)) return;
    std::wstring text(wLength, L'\0');
    for (WORD k = 0; k < wLength; ++k) {
      WORD w;
      if (!reader.ReadWord(w)) return;
      text[k] = wchar_t(w);
    }
    m_texts.Add(WideToAnsi(text.c_str(), int(text.size())));
  }
}

// ---- CResString ----

int CResString::LoadBlock(LPCTSTR pszModulePath, UINT nBlock, WORD wLanguage) {
  HMODULE hModule = LoadAsData(pszModulePath);
  if (!hModule) return eModuleFailed;
  int nResult = eOk;
  // String id 100, for example, lies in block 7, which starts at (7 - 1) * 16 = 96, and so has
  // index 4.
  HRSRC hFound = FindResourceExA(hModule, MAKEINTRESOURCEA(6), MAKEINTRESOURCEA(nBlock), wLanguage);
  HGLOBAL hLoaded = hFound ? LoadResource(hModule, hFound) : nullptr;
  const BYTE* pData = hLoaded ? static_cast<const BYTE*>(LockResource(hLoaded)) : nullptr;
  if (!hFound) {
    nResult = eNotFound;
  } else if (!pData) {
    nResult = eLoadFailed;
  } else {
    // The new block is filled apart from m_pBlock, so any failure leaves the previously loaded
    // block in place.
    std::unique_ptr<TBlock> pBlock(new (std::nothrow) TBlock);
    CTemplateReader reader(pData, SizeofResource(hModule, hFound));
    if (!pBlock) nResult = eOutOfMemory;
    for (int i = 0; pBlock && i < kStrings && nResult == eOk; ++i) {
      WORD wLength;
      if (!reader.ReadWord(wLength)) {
        nResult = eParseFailed;
        break;
      }
      pBlock->aStrings[i].resize(wLength);
      for (WORD k = 0; k < wLength; ++k) {
        WORD w;
        if (!reader.ReadWord(w)) {
          nResult = eParseFailed;
          // This leaves only the inner loop; the nResult test in the outer condition ends the
          // other.
          break;
        }
        pBlock->aStrings[i][k] = wchar_t(w);
      }
    }
    if (nResult == eOk) {
      pBlock->nBlock = nBlock;
      pBlock->wLanguage = wLanguage;
      m_pBlock = std::move(pBlock);
    }
  }
  // Reached on each path once the module is loaded. The strings have been copied out by then.
  FreeLibrary(hModule);
  return nResult;
}

int CResString::GetLength(int nIndex) {
  if (!m_pBlock) {
    ShowError("Invalid Block...");
    return -1;
  }
  if (nIndex < 0 || nIndex >= kStrings) {
    ShowError("Invalid string block id...");
    return -1;
  }
  // Counts UTF-16 units, so a character stored as a surrogate pair counts as two.
  return int(m_pBlock->aStrings[nIndex].size());
}

int CResString::GetText(int nIndex, char* pBuffer, int nBufferSize) {
  if (!pBuffer || nBufferSize <= 0) return eNoBuffer;
  if (!m_pBlock) return eNoBlock;
  if (nIndex < 0 || nIndex >= kStrings) return eBadIndex;
  const std::wstring& text = m_pBlock->aStrings[nIndex];
  // Handled apart because WideCharToMultiByte rejects a source length of zero, which would be
  // reported as eConversionFailed.
  if (text.empty()) {
    pBuffer[0] = '\0';
    return eOk;
  }
  const int nBytes =
      WideCharToMultiByte(CP_ACP, 0, text.data(), int(text.size()), pBuffer, nBufferSize - 1, nullptr, nullptr);
  if (nBytes <= 0) return eConversionFailed;
  pBuffer[nBytes] = '\0';
  return eOk;
}

int CResString::SetText(int nIndex, LPCTSTR pszText) {
  if (!m_pBlock) return eNoBlock;
  if (nIndex < 0 || nIndex >= kStrings) return eBadIndex;
  if (!pszText || !*pszText) {
    m_pBlock->aStrings[nIndex].clear();
    return eOk;
  }
  // With a length of -1 the count includes the terminator: "abc" gives 4, and the later resize
  // brings the text back to 3.
  const int nChars = MultiByteToWideChar(CP_ACP, 0, pszText, -1, nullptr, 0);
  if (nChars <= 0) return eConversionFailed;
  std::wstring text(size_t(nChars), L'\0');
  if (MultiByteToWideChar(CP_ACP, 0, pszText, -1, &text[0], nChars) <= 0) return eConversionFailed;
  text.resize(size_t(nChars) - 1);
  m_pBlock->aStrings[nIndex] = text;
  return eOk;
}

CString CResString::GetEntryFiveText() {
  if (!m_pBlock) return CString();
  const std::wstring& text = m_pBlock->aStrings[5];
  return WideToAnsi(text.c_str(), int(text.size()));
}

int CResString::SaveBlock(LPCTSTR pszFilePath, int nBlock, int nLanguage) {
  if (!m_pBlock) return eNoBlock;
  const UINT nWriteBlock = nBlock == -1 ? m_pBlock->nBlock : UINT(nBlock);
  const WORD wWriteLanguage = nLanguage == 0 ? m_pBlock->wLanguage : WORD(nLanguage);
  // The block as the platform stores it: sixteen counted strings.
  std::vector<WORD> data;
  // "Hi" becomes the words 2, 'H', 'i', and an empty string a single 0, so the slots keep their
  // positions.
  for (const std::wstring& text : m_pBlock->aStrings) {
    data.push_back(WORD(text.size()));
    data.insert(data.end(), text.begin(), text.end());
  }
  HANDLE hUpdate = BeginUpdateResourceA(pszFilePath, FALSE);
  if (!hUpdate) return eWriteFailed;
  if (!UpdateResourceA(hUpdate, MAKEINTRESOURCEA(6), MAKEINTRESOURCEA(nWriteBlock), wWriteLanguage, data.data(),
                       DWORD(data.size() * sizeof(WORD)))) {
    // TRUE discards the pending update, leaving the file as it was; changes are written only by
    // the closing call with FALSE.
    EndUpdateResourceA(hUpdate, TRUE);
    return eWriteFailed;
  }
  return EndUpdateResourceA(hUpdate, FALSE) ? eOk : eWriteFailed;
}

// ---- CRes ----

CRes::~CRes() { Unload(); }

bool CRes::Load() {
  Unload();
  m_hModule = LoadAsData(m_strModulePath);
  return m_hModule != nullptr;
}

// The found, loaded and locked values all refer into the module, so they are cleared with it. A
// pointer obtained from Lock must not be used after this, nor after Load, which calls it first.
void CRes::Unload() {
  if (m_hModule) FreeLibrary(m_hModule);
  m_hModule = nullptr;
  m_hFound = nullptr;
  m_hLoaded = nullptr;
  m_pLocked = nullptr;
}

// The steps run in the order Load, Find, LoadFound, Lock, each using the result of the one before.
// A new Find leaves the earlier loaded and locked values until LoadFound and Lock run again.
bool CRes::Find(UINT nId, LPCTSTR pszType) {
  if (!m_hModule) return false;
  m_hFound = FindResourceA(m_hModule, MAKEINTRESOURCEA(nId), pszType);
  return m_hFound != nullptr;
}

bool CRes::LoadFound() {
  m_hLoaded = m_hFound ? LoadResource(m_hModule, m_hFound) : nullptr;
  return m_hLoaded != nullptr;
}

const void* CRes::Lock() {
  m_pLocked = m_hLoaded ? LockResource(m_hLoaded) : nullptr;
  return m_pLocked;
}

DWORD CRes::GetFoundSize() const { return m_hFound ? SizeofResource(m_hModule, m_hFound) : 0; }

bool CRes::ListAll() {
  if (!m_hModule) return false;
  // Entries are appended, so a second call lists the resources again. The result reflects the type
  // enumeration alone.
  return EnumResourceTypesA(m_hModule, OnType, reinterpret_cast<LONG_PTR>(this)) != FALSE;
}

BOOL CALLBACK CRes::OnType(HMODULE hModule, LPSTR pszType, LONG_PTR lParam) {
  EnumResourceNamesA(hModule, pszType, OnName, lParam);
  return TRUE;
}

BOOL CALLBACK CRes::OnName(HMODULE, LPCSTR pszType, LPSTR pszName, LONG_PTR lParam) {
  auto* pThis = reinterpret_cast<CRes*>(lParam);
  TResEntry entry;
  entry.bTypeIsName = !IS_INTRESOURCE(pszType);
  // An integer name is a number carried in the pointer, not an address, so it must be tested
  // before being used as a string. Id 101 is listed as "101".
  if (IS_INTRESOURCE(pszName))
    entry.strName.Format("%u", unsigned(LOWORD(reinterpret_cast<ULONG_PTR>(pszName))));
  else
    entry.strName = pszName;
  if (IS_INTRESOURCE(pszType))
    entry.strType.Format("%u", unsigned(LOWORD(reinterpret_cast<ULONG_PTR>(pszType))));
  else
    entry.strType = pszType;
  pThis->m_entries.Add(entry);
  return TRUE;
}
