// Feeds arbitrary bytes to the language-file reader as a file's text, then
// looks every original up, checks placeholders against each other, and
// writes the set and reads it back: the pairs must survive the round trip.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "shell/langfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
  CTranslationSet set;
  set.LoadLanguageText(reinterpret_cast<const char*>(pData), nSize);
  CString previous;
  for (const CTranslationSet::TPair& pair : set.PairsInOrder()) {
    CString translation;
    (void)set.Lookup(pair.first, translation);
    (void)PlaceholdersMatch(pair.first, previous);
    (void)PlaceholdersMatch(pair.second, pair.first);
    previous = pair.second;
  }
  (void)set.GetLanguageCode();

  // Texts holding the escape words themselves do not survive escaping;
  // every other pair must come back as written.
  const std::string text = set.LanguageFileText();
  CTranslationSet back;
  back.LoadLanguageText(text.data(), text.size());
  bool bPlain = set.GetLanguageName().FindOneOf("\r\n") < 0;
  for (const CTranslationSet::TPair& pair : set.PairsInOrder())
    for (const CString* p : {&pair.first, &pair.second})
      if (p->Find("<CR>") >= 0 || p->Find("<LF>") >= 0 || p->Find("<BR>") >= 0 || p->Find('\0') >= 0) bPlain = false;
  if (bPlain && back.PairsByKey() != set.PairsByKey()) abort();
  return 0;
}
