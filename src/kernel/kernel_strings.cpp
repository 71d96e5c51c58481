/*
 * Answers a text by its numeric id, from a loader installed at run time or else from a fixed table
 * of English texts. FormatKernelString takes its format through KernelString, so an installed
 * loader supplies the format strings too. The loader pointer is the one piece of changing shared
 * state, and it is atomic so that it can be swapped while other threads ask for texts.
 */
#include "kernel/kernel_strings.h"

#include <atomic>
#include <cstdarg>

namespace Zel::Kernel {

namespace {

struct TBuiltInText {
  uint32_t nId;
  const char* pszText;
};

const TBuiltInText kBuiltInTexts[] = {
    {eStrHome, "Home"},
    {eStrMobile, "Mobile"},
    {eStrOffice, "Office"},
    {eStrVoip, "Voip"},
    {eStrFax, "Fax"},
    {eStrPhone, "Phone"},
    {eStrCheckConnection, "Connection failure, check your internet connection/firewall"},
    {eStrNoServerAddress, "Connection failure, unable to get a valid server address"},
    {eStrContactNotModified, "Unable to modify this contact.\r\nError %d %s"},
    {eStrContactNameInvalid, "Unable to modify the contact, the name is invalid."},
    {eStrContactNameExists, "Unable to modify the contact, the name already exists."},
    {eStrGroupNameInvalid, "Unable to modify the group, the name is invalid."},
    {eStrGroupNotModified, "Unable to modify this group.\r\nError %d %s"},
    {eStrGroupTooDeep, "You have reached the maximum group depth.\r\nNo more subgroups can be added to this group."},
    {eStrGroupNotEmpty,
     "The selected group is not empty.\r\nMove / delete all subitems in order to delete this group."},
};

std::atomic<TStringLoader> g_pfnLoader{nullptr};

}  // namespace

CString KernelString(uint32_t nId) {
  // Read once into a local, so the pointer tested is the one called. The loader's answer is final:
  // an empty one does not fall back to the table.
  if (TStringLoader pfnLoader = g_pfnLoader.load()) return pfnLoader(nId);
  for (const TBuiltInText& text : kBuiltInTexts)
    if (text.nId == nId) return text.pszText;
  return CString();
}

// The arguments must fit the conversions in the text: eStrGroupNotModified takes an int for %d,
// then a character pointer for %s.
CString FormatKernelString(uint32_t nId, ...) {
  const CString strFormat = KernelString(nId);
  CString strText;
  va_list args;
  va_start(args, nId);
  strText.FormatV(strFormat, args);
  va_end(args);
  return strText;
}

void SetKernelStringLoader(TStringLoader pfnLoader) { g_pfnLoader = pfnLoader; }

}  // namespace Zel::Kernel
