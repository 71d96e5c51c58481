/*
 * Reads, writes and looks up sets of translations. Changes to the language follow one path: Draft
 * copies the current record, the copy is changed, and Publish swaps it in, while readers take the
 * record through Current and use it without a lock. Two changes made at once would start from the
 * same record and the later Publish would drop the other, so changes must come one after another.
 * A file's text passes through SplitLines, FormatVersion and Unescape into Add, and Lookup finds
 * the pairs by their folded originals.
 */
#include "shell/langfile.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

// No lock guards this, so it must be set before a second thread resolves a path.
CString g_strProgramFolder;

struct TLanguageRow {
  const char* pszName;
  const char* pszCode;
};

// English language names and their codes of the first edition of ISO 639
// (Hebrew "iw", Yiddish "ji", Indonesian "in"), with the spellings the
// language files have always used.
const TLanguageRow kLanguages[] = {
    {"Afar", "aa"}, {"Abkhazian", "ab"}, {"Afrikaans", "af"}, {"Amharic", "am"}, {"Arabic", "ar"},
    {"Assamese", "as"}, {"Aymara", "ay"}, {"Azerbaijani", "az"}, {"Bashkir", "ba"}, {"Byelorussian", "be"},
    {"Bulgarian", "bg"}, {"Bihari", "bh"}, {"Bislama", "bi"}, {"Bengali", "bn"}, {"Tibetan", "bo"},
    {"Breton", "br"}, {"Catalan", "ca"}, {"Corsican", "co"}, {"Czech", "cs"}, {"Welsh", "cy"},
    {"Danish", "da"}, {"German", "de"}, {"Bhutani", "dz"}, {"Greek", "el"}, {"English", "en"},
    {"Esperanto", "eo"}, {"Spanish", "es"}, {"Estonian", "et"}, {"Basque", "eu"}, {"Persian", "fa"},
    {"Finnish", "fi"}, {"Fiji", "fj"}, {"Faeroese", "fo"}, {"French", "fr"}, {"Frisian", "fy"},
    {"Irish", "ga"}, {"Scots Gaelic", "gd"}, {"Galician", "gl"}, {"Guarani", "gn"}, {"Gujarati", "gu"},
    {"Hausa", "ha"}, {"Hindi", "hi"}, {"Croatian", "hr"}, {"Hungarian", "hu"}, {"Armenian", "hy"},
    {"Interlingua", "ia"}, {"Interlingue", "ie"}, {"Inupiak", "ik"}, {"Indonesian", "in"}, {"Icelandic", "is"},
    {"Italian", "it"}, {"Italiano", "it"}, {"Inuktut", "iu"}, {"Hebrew", "iw"}, {"Japanese", "ja"},
    {"Yiddish", "ji"}, {"Javanese", "jw"}, {"Georgian", "ka"}, {"Kazakh", "kk"}, {"Greenlandic", "kl"},
    {"Cambodian", "km"}, {"Kannada", "kn"}, {"Korean", "ko"}, {"Kashmiri", "ks"}, {"Kurdish", "ku"},
    {"Kirghiz", "ky"}, {"Latin", "la"}, {"Lingala", "ln"}, {"Laothian", "lo"}, {"Lithuanian", "lt"},
    {"Latvian, Lettish", "lv"}, {"Malagasy", "mg"}, {"Maori", "mi"}, {"Macedonian", "mk"}, {"Malayalam", "ml"},
    {"Mongolian", "mn"}, {"Moldavian", "mo"}, {"Marathi", "mr"}, {"Malay", "ms"}, {"Maltese", "mt"},
    {"Burmese", "my"}, {"Nauru", "na"}, {"Nepali", "ne"}, {"Dutch", "nl"}, {"Norwegian", "no"},
    {"Occitan", "oc"}, {"Oromo", "om"}, {"Oriya", "or"}, {"Punjabi", "pa"}, {"Polish", "pl"},
    {"Pashto", "ps"}, {"Portuguese", "pt"}, {"Quechua", "qu"}, {"Rhaeto-Romance", "rm"}, {"Kirundi", "rn"},
    {"Romanian", "ro"}, {"Russian", "ru"}, {"Kinyarwanda", "rw"}, {"Sanskrit", "sa"}, {"Sindhi", "sd"},
    {"Sangro", "sg"}, {"Serbo-Croatian", "sh"}, {"Singhalese", "si"}, {"Slovak", "sk"}, {"Slovenian", "sl"},
    {"Samoan", "sm"}, {"Shona", "sn"}, {"Somali", "so"}, {"Albanian", "sq"}, {"Serbian", "sr"},
    {"Siswati", "ss"}, {"Sesotho", "st"}, {"Sundanese", "su"}, {"Swedish", "sv"}, {"Swahili", "sw"},
    {"Tamil", "ta"}, {"Tegulu", "te"}, {"Tajik", "tg"}, {"Thai", "th"}, {"Tigrinya", "ti"},
    {"Turkmen", "tk"}, {"Tagalog", "tl"}, {"Setswana", "tn"}, {"Tonga", "to"}, {"Turkish", "tr"},
    {"Tsonga", "ts"}, {"Tatar", "tt"}, {"Twi", "tw"}, {"Ukrainian", "uk"}, {"Urdu", "ur"},
    {"Uzbek", "uz"}, {"Vietnamese", "vi"}, {"Volapuk", "vo"}, {"Wolof", "wo"}, {"Xhosa", "xh"},
    {"Yoruba", "yo"}, {"Zhuang", "za"}, {"Chinese", "zh"}, {"Zulu", "zu"},
};

// Tests the start of the line without regard to case: "language=German" has the key "LANGUAGE=",
// but a blank before the equals sign spoils the match.
bool KeyIs(const CString& line, const char* pszKey) {
  const int nLength = int(strlen(pszKey));
  return line.GetLength() >= nLength && line.Left(nLength).CompareNoCase(pszKey) == 0;
}

// The decimal number at the start of the text: blanks skipped, an optional
// sign, digits; 0 without digits; held inside the int range.
int LeadingNumber(const CString& text) {
  int i = 0;
  while (i < text.GetLength() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool bNegative = false;
  if (i < text.GetLength() && (text[i] == '+' || text[i] == '-')) bNegative = text[i++] == '-';
  long long nValue = 0;
  for (; i < text.GetLength() && text[i] >= '0' && text[i] <= '9'; ++i) {
    nValue = nValue * 10 + (text[i] - '0');
    // Held after each digit, so the next multiplication cannot overflow: "99999999999" ends as
    // 2147483647, or as its negative after a minus sign.
    if (nValue > INT_MAX) nValue = INT_MAX;
  }
  return int(bNegative ? -nValue : nValue);
}

// Works on its own copy of the text. Only format 1 knows "<BR>"; in other formats it stays in the
// text as typed.
CString Unescape(CString text, int nFormat) {
  text.Replace("<CR>", "\r");
  text.Replace("<LF>", "\n");
  if (nFormat == 1) text.Replace("<BR>", "\r\n");
  return text;
}

// Each text must fit on one line of the file, as a raw line break would cut it off there when read
// back. A CR LF inside a text is written as "<CR><LF>".
CString Escape(CString text) {
  text.Replace("\r", "<CR>");
  text.Replace("\n", "<LF>");
  return text;
}

// The lines of a file's text, without their line ends.
std::vector<CString> SplitLines(const char* pData, size_t nSize) {
  std::vector<CString> lines;
  size_t nStart = 0;
  // Runs one step past the last byte, so that a last line without a line end is still taken; the
  // index test below keeps that step from reading beyond the data.
  for (size_t i = 0; i <= nSize; ++i) {
    if (i < nSize && pData[i] != '\n') continue;
    size_t nEnd = i;
    // The comparison with nStart keeps an empty line from looking at the byte before it.
    if (nEnd > nStart && pData[nEnd - 1] == '\r') --nEnd;
    // Empty lines inside the text are kept, but a final line end adds none: "a", CR LF, "b", CR LF
    // gives just "a" and "b".
    if (i < nSize || nEnd > nStart) lines.emplace_back(pData + nStart, int(nEnd - nStart));
    nStart = i + 1;
  }
  return lines;
}

bool ReadFile(const CString& path, std::string& text) {
  // Binary mode delivers the bytes unchanged; SplitLines takes the CR off itself.
  FILE* pFile = fopen(path, "rb");
  if (!pFile) return false;
  char buffer[4096];
  size_t n = 0;
  while ((n = fread(buffer, 1, sizeof buffer, pFile)) > 0) text.append(buffer, n);
  fclose(pFile);
  return true;
}

// The format version of the first FILEVERSION line; 0 without one.
int FormatVersion(const std::vector<CString>& lines) {
  for (const CString& line : lines)
    if (KeyIs(line, "FILEVERSION=")) return LeadingNumber(line.Mid(12));
  return 0;
}

}  // namespace

// Walks both texts from one placeholder to the next in step and compares the character after each
// percent sign. "%d of %s" against "%s: %d" fails at the first pair, since the arguments would be
// printed as the wrong types.
bool PlaceholdersMatch(LPCTSTR pszOriginal, LPCTSTR pszTranslation) {
  const CString a(pszOriginal);
  const CString b(pszTranslation);
  int nA = -1;
  int nB = -1;
  for (;;) {
    nA = a.Find('%', nA + 1);
    nB = b.Find('%', nB + 1);
    if (nA < 0 || nB < 0) return nA < 0 && nB < 0;
    while (nA >= 0 && nA + 1 < a.GetLength() && a[nA + 1] == '%') nA = a.Find('%', nA + 2);
    while (nB >= 0 && nB + 1 < b.GetLength() && b[nB + 1] == '%') nB = b.Find('%', nB + 2);
    // Skipping "%%" may have run either text to its end, so the end is tested again.
    if (nA < 0 || nB < 0) return nA < 0 && nB < 0;
    // A lone percent sign at the end has no character to compare, so the texts count as different.
    if (nA == a.GetLength() - 1 || nB == b.GetLength() - 1) return false;
    if (a[nA + 1] != b[nB + 1]) return false;
    // Both have an "I" at this point, so the rest of the size must be compared too: a 64-bit
    // argument read as a shorter one could shift those after it.
    if (a.Mid(nA + 1, 4) == "I64d" && b.Mid(nB + 1, 4) != "I64d") return false;
  }
}

bool LanguageNameToIsoCode(LPCTSTR pszName, CString& strCode) {
  const CString name(pszName);
  // Two names may share a code: "Italian" and "Italiano" both give "it".
  for (const TLanguageRow& row : kLanguages) {
    if (name.CompareNoCase(row.pszName) == 0) {
      strCode = row.pszCode;
      return true;
    }
  }
  return false;
}

void CTranslationSet::SetProgramFolder(LPCTSTR pszFolder) { g_strProgramFolder = pszFolder; }

// A path with a slash or backslash is used as given. A bare "German.lang" is joined straight to
// the folder, so the folder must bring its own separator.
CString CTranslationSet::ResolvePath(LPCTSTR pszPath) {
  const CString path(pszPath);
  if (path.IsEmpty() || path.FindOneOf("\\/") >= 0) return path;
  return g_strProgramFolder + path;
}

// Folds only A to Z, whatever the locale; other letters must match in case too. Add and Lookup
// have to fold alike, or stored texts would not be found.
std::string CTranslationSet::Folded(const CString& text) {
  std::string folded = text.Std();
  for (char& c : folded)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return folded;
}

// Starts with an empty record, not a null pointer, because readers dereference Current without a
// test.
CTranslationSet::CTranslationSet() : m_pLanguage(std::make_shared<TLanguage>()) {}

// Shares the other set's record instead of copying it, which works because a published record is
// no longer changed. The mutex is not shared.
CTranslationSet::CTranslationSet(const CTranslationSet& other)
    : m_pLanguage(other.Current()), m_originals(other.m_originals) {}

CTranslationSet& CTranslationSet::operator=(const CTranslationSet& other) {
  if (this != &other) {
    Publish(std::make_shared<TLanguage>(*other.Current()));
    m_originals = other.m_originals;
  }
  return *this;
}

// The lock covers only the copying of the pointer. The copy keeps its record alive even when
// another is published meanwhile, so a caller whose fields must agree takes it once and reads them
// all from it.
CTranslationSet::TLanguagePtr CTranslationSet::Current() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_pLanguage;
}

void CTranslationSet::Publish(std::shared_ptr<TLanguage> pLanguage) {
  // Declared before the inner block, so it is destroyed after the guard has released the mutex.
  TLanguagePtr pOld;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    pOld = std::move(m_pLanguage);
    m_pLanguage = std::move(pLanguage);
  }
  // The old language goes when its last reader lets go of it, outside the lock.
}

// The index holds positions in pairs; they stay right because pairs only grows at its end or is
// cleared together with the index. Adding "Open" and then "OPEN" leaves one pair, spelt "Open",
// with the second translation.
void CTranslationSet::TLanguage::Add(const CString& original, const CString& translation) {
  const std::string key = Folded(original);
  auto it = index.find(key);
  if (it != index.end()) {
    pairs[it->second].second = translation;
    return;
  }
  index.emplace(key, pairs.size());
  pairs.emplace_back(original, translation);
}

// Each call copies the whole language; SetTranslations adds many pairs with a single copy.
void CTranslationSet::AddPair(const CString& original, const CString& translation) {
  std::shared_ptr<TLanguage> pDraft = Draft();
  pDraft->Add(original, translation);
  Publish(std::move(pDraft));
}

void CTranslationSet::SetLanguageName(LPCTSTR pszName) {
  std::shared_ptr<TLanguage> pDraft = Draft();
  pDraft->strName = pszName;
  Publish(std::move(pDraft));
}

void CTranslationSet::SetLanguageVersion(int nVersion) {
  std::shared_ptr<TLanguage> pDraft = Draft();
  pDraft->nVersion = nVersion;
  Publish(std::move(pDraft));
}

// The name and version stay as they were.
void CTranslationSet::Reset() {
  std::shared_ptr<TLanguage> pDraft = Draft();
  pDraft->strFilePath.Empty();
  pDraft->bLoaded = false;
  pDraft->ClearPairs();
  Publish(std::move(pDraft));
}

void CTranslationSet::AssignLanguage(const CTranslationSet& other) {
  if (this != &other) Publish(std::make_shared<TLanguage>(*other.Current()));
}

void CTranslationSet::SetTranslations(LPCTSTR pszName, int nVersion, const std::vector<TPair>& pairs) {
  std::shared_ptr<TLanguage> pDraft = Draft();
  pDraft->strName = pszName;
  pDraft->nVersion = nVersion;
  pDraft->ClearPairs();
  // Pairs without a translation are left out, so a lookup fails for them and TranslateString keeps
  // the original text.
  for (const TPair& pair : pairs)
    if (!pair.second.IsEmpty()) pDraft->Add(pair.first, pair.second);
  Publish(std::move(pDraft));
}

void CTranslationSet::LoadLanguageText(const char* pData, size_t nSize) {
  std::shared_ptr<TLanguage> pDraft = Draft();
  pDraft->Read(pData, nSize);
  Publish(std::move(pDraft));
}

// Changes the record in place, so it may run only on a draft that is not yet published.
void CTranslationSet::TLanguage::Read(const char* pData, size_t nSize) {
  ClearPairs();
  const std::vector<CString> lines = SplitLines(pData, nSize);
  // Found before the main loop because Unescape needs it, so FILEVERSION may stand anywhere in the
  // file. Below 1 no pair is read, yet the language still counts as loaded.
  const int nFormat = FormatVersion(lines);
  if (nFormat >= 1) {
    CString original;
    CString translation;
    bool bOriginal = false;
    bool bTranslation = false;
    for (const CString& line : lines) {
      if (KeyIs(line, "LANGUAGE=")) {
        // The offsets 9 and 12 are the lengths of the keys with their equals sign and must change
        // with them.
        strName = line.Mid(9);
      } else if (KeyIs(line, "LANGVERSION=")) {
        nVersion = LeadingNumber(line.Mid(12));
      } else if (KeyIs(line, "ORIGINAL=")) {
        original = Unescape(line.Mid(9), nFormat);
        bOriginal = true;
      } else if (KeyIs(line, "TRANSLATION=")) {
        translation = Unescape(line.Mid(12), nFormat);
        bTranslation = true;
      }
      // A pair is complete once both halves were seen, in either order. A key repeated before that
      // replaces its half: ORIGINAL=A, ORIGINAL=B, TRANSLATION=C adds only B with C.
      if (bOriginal && bTranslation) {
        if (!original.IsEmpty() && !translation.IsEmpty()) Add(original, translation);
        // Cleared also when an empty half dropped the pair, so the other half cannot join the next
        // one.
        bOriginal = bTranslation = false;
      }
    }
  }
  bLoaded = true;
}

bool CTranslationSet::LoadLanguageFile(LPCTSTR pszPath) {
  const CString path(pszPath);
  if (path.IsEmpty()) {
    std::shared_ptr<TLanguage> pDraft = Draft();
    pDraft->nVersion = 0;
    pDraft->bLoaded = false;
    pDraft->strFilePath.Empty();
    pDraft->ClearPairs();
    Publish(std::move(pDraft));
    return false;
  }
  // A file that cannot be read changes nothing: the user keeps the
  // language the windows show.
  std::string text;
  if (!ReadFile(ResolvePath(path), text)) return false;
  std::shared_ptr<TLanguage> pDraft = Draft();
  // Without this, a file lacking LANGVERSION would keep the version of the language before it.
  pDraft->nVersion = 0;
  // Stored as given, not resolved; GetLanguageCode later derives the language from this name.
  pDraft->strFilePath = path;
  pDraft->Read(text.data(), text.size());
  Publish(std::move(pDraft));
  return true;
}

// Puts the name and version into this set and leaves its translations, path and loaded flag alone.
// A file with just one of the two keys still changes that one, though the result is false.
bool CTranslationSet::ReadLanguageFileHeader(LPCTSTR pszPath) {
  const CString path(pszPath);
  std::string text;
  if (path.IsEmpty() || !ReadFile(ResolvePath(path), text)) return false;
  const std::vector<CString> lines = SplitLines(text.data(), text.size());
  if (FormatVersion(lines) < 1) return false;
  std::shared_ptr<TLanguage> pDraft = Draft();
  bool bName = false;
  bool bVersion = false;
  bool bBoth = false;
  for (const CString& line : lines) {
    if (KeyIs(line, "LANGUAGE=")) {
      pDraft->strName = line.Mid(9);
      bName = true;
    } else if (KeyIs(line, "LANGVERSION=")) {
      pDraft->nVersion = LeadingNumber(line.Mid(12));
      bVersion = true;
    }
    if (bName && bVersion) {
      bBoth = true;
      break;
    }
  }
  Publish(std::move(pDraft));
  return bBoth;
}

std::vector<CTranslationSet::TPair> CTranslationSet::PairsByKey() const {
  const TLanguagePtr pLanguage = Current();
  std::vector<TPair> pairs;
  pairs.reserve(pLanguage->pairs.size());
  // The map runs through its keys in byte order, so the same folded originals come out in the same
  // order however they were added.
  for (const auto& entry : pLanguage->index) pairs.push_back(pLanguage->pairs[entry.second]);
  return pairs;
}

std::string CTranslationSet::LanguageFileText() const {
  CString text;
  const TLanguagePtr pLanguage = Current();
  // The format number must suit what Escape writes: in format 2 "<BR>" has no special meaning.
  text.Format("FILEVERSION=2\r\nLANGUAGE=%s\r\nLANGVERSION=%d\r\n", pLanguage->strName.GetString(),
              pLanguage->nVersion);
  for (const TPair& pair : PairsByKey()) {
    text += "ORIGINAL=" + Escape(pair.first) + "\r\n";
    text += "TRANSLATION=" + Escape(pair.second) + "\r\n";
  }
  return text.Std();
}

bool CTranslationSet::SaveLanguageFile(LPCTSTR pszPath) const {
  const CString path = ResolvePath(pszPath);
  if (path.IsEmpty()) return false;
  // Lies beside the target, so the rename stays in one folder and the old file remains whole until
  // the new one is complete.
  const CString temporary = path + ".tmp";
  FILE* pFile = fopen(temporary, "wb");
  if (!pFile) return false;
  const std::string text = LanguageFileText();
  const bool bWritten = fwrite(text.data(), 1, text.size(), pFile) == text.size();
  // fclose is tested first, so the file is closed even after a short write; it also reports errors
  // that show only when buffered bytes are flushed.
  if (fclose(pFile) != 0 || !bWritten) {
    remove(temporary);
    return false;
  }
  std::error_code error;
  // This overload reports failure through the error code instead of throwing, and it replaces an
  // existing file.
  std::filesystem::rename(temporary.GetString(), path.GetString(), error);
  if (error) {
    remove(temporary);
    return false;
  }
  return true;
}

bool CTranslationSet::Lookup(LPCTSTR pszText, CString& strTranslation) const {
  const TLanguagePtr pLanguage = Current();
  auto it = pLanguage->index.find(Folded(CString(pszText)));
  if (it == pLanguage->index.end()) return false;
  const CString& translation = pLanguage->pairs[it->second].second;
  // Checked at each lookup rather than on loading, so a pair whose placeholders disagree stays in
  // the set and is still saved, but is not given out here.
  if (!PlaceholdersMatch(pszText, translation)) return false;
  strTranslation = translation;
  return true;
}

bool CTranslationSet::TranslateString(CString& strText) const {
  CString translation;
  if (!Lookup(strText, translation)) return false;
  strText = translation;
  return true;
}

CString LanguageCodeOfFile(const CString& strPath) {
  CString name = strPath;
  name.MakeLower();
  // Both searches give -1 when there is no separator, so Mid then starts at 0 and takes the whole
  // name.
  const int nSlash = std::max(name.ReverseFind('\\'), name.ReverseFind('/'));
  name = name.Mid(nSlash + 1);
  // Lower case lets this find ".LANG" as well. Everything from the first ".lang" on is cut, so
  // "German.lang.bak" also gives "german" and then "de".
  const int nLang = name.Find(".lang");
  if (nLang >= 0) name = name.Left(nLang);
  CString code;
  if (strPath.IsEmpty() || !LanguageNameToIsoCode(name, code)) return "en";
  return code;
}

CString CTranslationSet::GetLanguageCode() const { return LanguageCodeOfFile(Current()->strFilePath); }

unsigned CTranslationSet::GetLanguageId() const {
  const CString code = GetLanguageCode();
  // "de" gives 100 * 256 + 101 = 25701. The casts keep a byte above 127 from counting as negative.
  return code.GetLength() < 2 ? 0 : unsigned((unsigned char)code[0]) * 256 + unsigned((unsigned char)code[1]);
}

void CTranslationSet::RecordOriginal(uintptr_t nHandle, uintptr_t nNumber, const CString& text) {
  // A second text under the same handle and number replaces the first, so recording one that is
  // already translated would lose the original.
  m_originals[{nHandle, nNumber}] = text;
}

bool CTranslationSet::FindOriginal(uintptr_t nHandle, uintptr_t nNumber, CString& strText) const {
  auto it = m_originals.find({nHandle, nNumber});
  if (it == m_originals.end()) return false;
  strText = it->second;
  return true;
}
