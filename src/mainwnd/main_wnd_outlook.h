// The main window's mail-program contacts: the contacts module
// ("mapiitf.dll") it loads and starts, and the rules of COutlookContacts on
// the window's list, the kernel's store and the user's settings.
#pragma once

#include <windows.h>

#include <memory>

#include "kernel/module_loader.h"
#include "mainwnd/outlook_contacts.h"

class CPhonaroDlg;

// The module's event sink: on the module's thread, it hands each event to
// the window without waiting for it (WM_APP+23, the event in lParam).
void __cdecl OutlookModuleCallback(TModuleEvent event);

class CMainWndOutlook final : private IOutlookContactsHost {
 public:
  explicit CMainWndOutlook(CPhonaroDlg& window);
  ~CMainWndOutlook();

  COutlookContacts& Rules() { return m_rules; }
  CModuleLoader& Loader() { return m_loader; }

 private:
  bool LoadModule(int32_t& nError) override;
  bool StartModule(int32_t& nError) override;
  void StopModule() override;
  void UnloadModule() override;
  CString ModuleErrorName(int32_t nError) override;
  bool GetShowSetting() override;
  void SetShowSetting(bool bOn) override;
  bool AddListRow(const CString& strName) override;
  bool HasListRow(const CString& strName) override;
  void SetListRowNumber(const CString& strName, int nSlot, const CString& strNumber, uint32_t nType) override;
  void RemoveListRow(const CString& strName) override;
  void RefreshList() override;
  void AddStoreContact(const CString& strName, const CStringArray& numbers, const std::vector<uint32_t>& types) override;
  void RemoveStoreContact(const CString& strName) override;
  void ShowContactCounts() override;
  void ShowError(const CString& strText, const CString& strCaption) override;
  CString ProductName() override;

  CPhonaroDlg& m_window;
  std::unique_ptr<ITexts> m_pTexts;
  CModuleLoader m_loader;
  COutlookContacts m_rules;
};
