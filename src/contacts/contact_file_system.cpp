#include "contacts/contact_file_system.h"

#include <windows.h>

#include "base/registry.h"
#include "contacts/contactsres.h"
#include "shell/resourcestrings.h"

namespace {

// The system's text for the last failure, at most 1024 characters.
CString SystemErrorText() {
  const DWORD dwError = GetLastError();
  char szText[1025] = {};
  const DWORD dwLength = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, dwError, 0,
                                        szText, sizeof szText - 1, nullptr);
  return CString(szText, int(dwLength));
}

}  // namespace

TContactFileServices MakeSystemContactFileServices(IContactFileKernel& kernel,
                                                   std::function<CString()> fnOwnUserName,
                                                   std::function<CContact()> fnOwnContact) {
  TContactFileServices services;
  services.pKernel = &kernel;
  services.pFiles = &Zel::Calls::SystemFileSystem();
  services.fnNotify = [](uintptr_t hWindow, uint32_t nMessage, uintptr_t wParam, intptr_t lParam) {
    SendNotifyMessageA(reinterpret_cast<HWND>(hWindow), nMessage, wParam, lParam);
  };
  services.fnFailureText = [](const CString& strDetail) {
    return FormatResourceString(IDS_FAILED_OPENING_FILE, strDetail.GetString());
  };
  services.fnSystemErrorText = &SystemErrorText;
  services.fnOwnUserName = std::move(fnOwnUserName);
  services.fnOwnContact = std::move(fnOwnContact);
  services.fnPause = [](uint32_t nMilliseconds) { Sleep(nMilliseconds); };
  return services;
}

void RegisterContactFileType() {
  if (!RegGetDefaultString(HKEY_CLASSES_ROOT, ".pnc", "").IsEmpty()) return;
  RegSetString(HKEY_CLASSES_ROOT, ".pnc", nullptr, "pncfile");
  RegSetString(HKEY_CLASSES_ROOT, ".pnc", "Content Type", "text/x-voip");
  RegSetString(HKEY_CLASSES_ROOT, "mime\\Database\\Content Type\\text/x-voip", "Extension", ".pnc");
  RegSetString(HKEY_CLASSES_ROOT, "pncfile", nullptr, "Phonaro Contacts");
  RegSetString(HKEY_CLASSES_ROOT, "pncfile\\DefaultIcon", nullptr,
               RegGetDefaultString(HKEY_CLASSES_ROOT, "vcffile\\DefaultIcon", ""));
}
