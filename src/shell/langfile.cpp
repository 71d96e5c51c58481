#include "shell/langfile.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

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
    if (nValue > INT_MAX) nValue = INT_MAX;
  }
  return int(bNegative ? -nValue : nValue);
}

CString Unescape(CString text, int nFormat) {
  text.Replace("<CR>", "\r");
  text.Replace("<LF>", "\n");
  if (nFormat == 1) text.Replace("<BR>", "\r\n");
  return text;
}

CString Escape(CString text) {
  text.Replace("\r", "<CR>");
  text.Replace("\n", "<LF>");
  return text;
}

// The lines of a file's text, without their line ends.
std::vector<CString> SplitLines(const char* pData, size_t nSize) {
  std::vector<CString> lines;
  size_t nStart = 0;
  for (size_t i = 0; i <= nSize; ++i) {
    if (i < nSize && pData[i] != '\n') continue;
    size_t nEnd = i;
    if (nEnd > nStart && pData[nEnd - 1] == '\r') --nEnd;
    if (i < nSize || nEnd > nStart) lines.emplace_back(pData + nStart, int(nEnd - nStart));
    nStart = i + 1;
  }
  return lines;
}

bool ReadFile(const CString& path, std::string& text) {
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
    if (nA < 0 || nB < 0) return nA < 0 && nB < 0;
    if (nA == a.GetLength() - 1 || nB == b.GetLength() - 1) return false;
    if (a[nA + 1] != b[nB + 1]) return false;
    if (a.Mid(nA + 1, 4) == "I64d" && b.Mid(nB + 1, 4) != "I64d") return false;
  }
}

bool LanguageNameToIsoCode(LPCTSTR pszName, CString& strCode) {
  const CString name(pszName);
  for (const TLanguageRow& row : kLanguages) {
    if (name.CompareNoCase(row.pszName) == 0) {
      strCode = row.pszCode;
      return true;
    }
  }
  return false;
}

void CTranslationSet::SetProgramFolder(LPCTSTR pszFolder) { g_strProgramFolder = pszFolder; }

CString CTranslationSet::ResolvePath(LPCTSTR pszPath) {
  const CString path(pszPath);
  if (path.IsEmpty() || path.FindOneOf("\\/") >= 0) return path;
  return g_strProgramFolder + path;
}

std::string CTranslationSet::Folded(const CString& text) {
  std::string folded = text.Std();
  for (char& c : folded)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return folded;
}

void CTranslationSet::AddPair(const CString& original, const CString& translation) {
  const std::string key = Folded(original);
  auto it = m_index.find(key);
  if (it != m_index.end()) {
    m_pairs[it->second].second = translation;
    return;
  }
  m_index.emplace(key, m_pairs.size());
  m_pairs.emplace_back(original, translation);
}

void CTranslationSet::Reset() {
  m_strFilePath.Empty();
  m_bLoaded = false;
  m_pairs.clear();
  m_index.clear();
}

void CTranslationSet::AssignLanguage(const CTranslationSet& other) {
  m_strLanguageName = other.m_strLanguageName;
  m_nLanguageVersion = other.m_nLanguageVersion;
  m_strFilePath = other.m_strFilePath;
  m_bLoaded = other.m_bLoaded;
  m_pairs = other.m_pairs;
  m_index = other.m_index;
}

void CTranslationSet::SetTranslations(LPCTSTR pszName, int nVersion, const std::vector<TPair>& pairs) {
  m_strLanguageName = pszName;
  m_nLanguageVersion = nVersion;
  m_pairs.clear();
  m_index.clear();
  for (const TPair& pair : pairs)
    if (!pair.second.IsEmpty()) AddPair(pair.first, pair.second);
}

void CTranslationSet::LoadLanguageText(const char* pData, size_t nSize) {
  m_pairs.clear();
  m_index.clear();
  const std::vector<CString> lines = SplitLines(pData, nSize);
  const int nFormat = FormatVersion(lines);
  if (nFormat >= 1) {
    CString original;
    CString translation;
    bool bOriginal = false;
    bool bTranslation = false;
    for (const CString& line : lines) {
      if (KeyIs(line, "LANGUAGE=")) {
        m_strLanguageName = line.Mid(9);
      } else if (KeyIs(line, "LANGVERSION=")) {
        m_nLanguageVersion = LeadingNumber(line.Mid(12));
      } else if (KeyIs(line, "ORIGINAL=")) {
        original = Unescape(line.Mid(9), nFormat);
        bOriginal = true;
      } else if (KeyIs(line, "TRANSLATION=")) {
        translation = Unescape(line.Mid(12), nFormat);
        bTranslation = true;
      }
      if (bOriginal && bTranslation) {
        if (!original.IsEmpty() && !translation.IsEmpty()) AddPair(original, translation);
        bOriginal = bTranslation = false;
      }
    }
  }
  m_bLoaded = true;
}

bool CTranslationSet::LoadLanguageFile(LPCTSTR pszPath) {
  m_nLanguageVersion = 0;
  m_bLoaded = false;
  m_strFilePath = pszPath;
  m_pairs.clear();
  m_index.clear();
  if (m_strFilePath.IsEmpty()) return false;
  std::string text;
  if (!ReadFile(ResolvePath(pszPath), text)) return false;
  LoadLanguageText(text.data(), text.size());
  return true;
}

bool CTranslationSet::ReadLanguageFileHeader(LPCTSTR pszPath) {
  const CString path(pszPath);
  std::string text;
  if (path.IsEmpty() || !ReadFile(ResolvePath(path), text)) return false;
  const std::vector<CString> lines = SplitLines(text.data(), text.size());
  if (FormatVersion(lines) < 1) return false;
  bool bName = false;
  bool bVersion = false;
  for (const CString& line : lines) {
    if (KeyIs(line, "LANGUAGE=")) {
      m_strLanguageName = line.Mid(9);
      bName = true;
    } else if (KeyIs(line, "LANGVERSION=")) {
      m_nLanguageVersion = LeadingNumber(line.Mid(12));
      bVersion = true;
    }
    if (bName && bVersion) return true;
  }
  return false;
}

std::vector<CTranslationSet::TPair> CTranslationSet::PairsByKey() const {
  std::vector<TPair> pairs;
  pairs.reserve(m_pairs.size());
  for (const auto& entry : m_index) pairs.push_back(m_pairs[entry.second]);
  return pairs;
}

std::string CTranslationSet::LanguageFileText() const {
  CString text;
  text.Format("FILEVERSION=2\r\nLANGUAGE=%s\r\nLANGVERSION=%d\r\n", m_strLanguageName.GetString(),
              m_nLanguageVersion);
  for (const TPair& pair : PairsByKey()) {
    text += "ORIGINAL=" + Escape(pair.first) + "\r\n";
    text += "TRANSLATION=" + Escape(pair.second) + "\r\n";
  }
  return text.Std();
}

bool CTranslationSet::SaveLanguageFile(LPCTSTR pszPath) const {
  const CString path = ResolvePath(pszPath);
  if (path.IsEmpty()) return false;
  const CString temporary = path + ".tmp";
  FILE* pFile = fopen(temporary, "wb");
  if (!pFile) return false;
  const std::string text = LanguageFileText();
  const bool bWritten = fwrite(text.data(), 1, text.size(), pFile) == text.size();
  if (fclose(pFile) != 0 || !bWritten) {
    remove(temporary);
    return false;
  }
  std::error_code error;
  std::filesystem::rename(temporary.GetString(), path.GetString(), error);
  if (error) {
    remove(temporary);
    return false;
  }
  return true;
}

bool CTranslationSet::Lookup(LPCTSTR pszText, CString& strTranslation) const {
  auto it = m_index.find(Folded(CString(pszText)));
  if (it == m_index.end()) return false;
  const CString& translation = m_pairs[it->second].second;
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

CString CTranslationSet::GetLanguageCode() const {
  CString name = m_strFilePath;
  name.MakeLower();
  const int nSlash = std::max(name.ReverseFind('\\'), name.ReverseFind('/'));
  name = name.Mid(nSlash + 1);
  const int nLang = name.Find(".lang");
  if (nLang >= 0) name = name.Left(nLang);
  CString code;
  if (m_strFilePath.IsEmpty() || !LanguageNameToIsoCode(name, code)) return "en";
  return code;
}

unsigned CTranslationSet::GetLanguageId() const {
  const CString code = GetLanguageCode();
  return code.GetLength() < 2 ? 0 : unsigned((unsigned char)code[0]) * 256 + unsigned((unsigned char)code[1]);
}

void CTranslationSet::RecordOriginal(uintptr_t nHandle, uintptr_t nNumber, const CString& text) {
  m_originals[{nHandle, nNumber}] = text;
}

bool CTranslationSet::FindOriginal(uintptr_t nHandle, uintptr_t nNumber, CString& strText) const {
  auto it = m_originals.find({nHandle, nNumber});
  if (it == m_originals.end()) return false;
  strText = it->second;
  return true;
}
