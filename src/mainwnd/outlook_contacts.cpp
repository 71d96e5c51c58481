/*
 * Switches the showing of Outlook contacts on and off and passes what the contact module reports
 * on to the host's list and contact store. Toggle starts or stops the module; its reports arrive
 * as events, built by BuildOutlookContactEvent and acted on in OnEvent. The show setting follows
 * the module: a failed start or an error event turns it off again. The class reaches module, list
 * and store only through its host.
 */
#include "mainwnd/outlook_contacts.h"

namespace {

constexpr uint32_t kTypeOffice = 2;
constexpr uint32_t kTypeMobile = 3;
constexpr uint32_t kTypeFax = 5;
constexpr uint32_t kTypePhone = 6;
// The module errors that say its interface version is wrong.
constexpr int32_t kFirstVersionError = 3;
constexpr int32_t kLastVersionError = 10;

}  // namespace

// A null name or number becomes an empty string. Numbers and types are added in pairs, so the same
// index fits both; if either array is null, the event has no numbers whatever nCount says.
std::unique_ptr<TOutlookContactEvent> BuildOutlookContactEvent(int32_t nCode, const char* pszName,
                                                               const char* const* ppszNumbers,
                                                               const int32_t* pnTypes, int32_t nCount,
                                                               int32_t nError) {
  auto pEvent = std::make_unique<TOutlookContactEvent>();
  pEvent->nCode = nCode;
  pEvent->strName = pszName ? pszName : "";
  pEvent->nError = nError;
  for (int32_t i = 0; i < nCount && ppszNumbers && pnTypes; ++i) {
    pEvent->numbers.Add(ppszNumbers[i] ? ppszNumbers[i] : "");
    pEvent->types.push_back(uint32_t(pnTypes[i]));
  }
  return pEvent;
}

// The module's numbering differs from the list's: its 3 is a fax, here 5, and its 4 a mobile, here
// 3. Unknown types count as a plain phone.
uint32_t MapOutlookNumberType(uint32_t nModuleType) {
  switch (nModuleType) {
    case 2: return kTypeOffice;
    case 3: return kTypeFax;
    case 4: return kTypeMobile;
    default: return kTypePhone;
  }
}

bool COutlookContacts::StartModule(CString& strErrorName, uint32_t& nError) {
  int32_t nCode = 0;
  // The module is started only if it loaded, so nCode comes from the step that failed.
  if (m_host.LoadModule(nCode) && m_host.StartModule(nCode)) return true;
  strErrorName = m_host.ModuleErrorName(nCode);
  nError = uint32_t(nCode);
  return false;
}

void COutlookContacts::Toggle() {
  const bool bOn = !m_host.GetShowSetting();
  // The setting is stored before the start is tried, and taken back at the end if that fails.
  m_host.SetShowSetting(bOn);
  if (!bOn) {
    m_host.StopModule();
    return;
  }
  CString strErrorName;
  uint32_t nError = 0;
  if (StartModule(strErrorName, nError)) return;
  m_host.ShowError(FormatText(m_texts, kTextUnableToShow, strErrorName.GetString(), unsigned(nError)),
                   "Outlook contacts error");
  m_host.SetShowSetting(false);
}

void COutlookContacts::GetItemState(bool bLoggedOn, bool& bEnabled, bool& bChecked) {
  bEnabled = bLoggedOn;
  // Logged off, the item shows no check mark even if the setting is on.
  bChecked = bLoggedOn && m_host.GetShowSetting();
}

void COutlookContacts::SwitchOff() {
  m_host.StopModule();
  m_host.SetShowSetting(false);
}

// Fills the row's slots in order; numbers beyond kListNumbers are not shown. With two numbers and
// bClearRest, the slots from index 2 on are blanked, which removes numbers the contact no longer
// has. A new row has nothing to clear, so the loop stops there. A number without a type is passed
// as 0 and becomes a phone.
void COutlookContacts::SetRowNumbers(const TOutlookContactEvent& event, bool bClearRest) {
  const int nNumbers = int(event.numbers.GetSize());
  for (int nSlot = 0; nSlot < kListNumbers; ++nSlot) {
    if (nSlot < nNumbers)
      m_host.SetListRowNumber(event.strName, nSlot, event.numbers[nSlot],
                              MapOutlookNumberType(nSlot < int(event.types.size()) ? event.types[nSlot] : 0));
    else if (bClearRest)
      m_host.SetListRowNumber(event.strName, nSlot, CString(), kTypePhone);
    else
      break;
  }
}

void COutlookContacts::OnEvent(const TOutlookContactEvent& event) {
  switch (event.nCode) {
    case TOutlookContactEvent::eError: {
      // An error ends the showing altogether: the module is stopped and the setting cleared before
      // the message appears.
      SwitchOff();
      const CString strName = m_host.ModuleErrorName(event.nError);
      // Both ends belong to the range: errors 3 to 10 get the text on the wrong interface, which
      // also names the product.
      const bool bWrongVersion = event.nError >= kFirstVersionError && event.nError <= kLastVersionError;
      const CString strText =
          bWrongVersion ? FormatText(m_texts, kTextWrongInterface, m_host.ProductName().GetString(),
                                     strName.GetString(), unsigned(event.nError))
                        : FormatText(m_texts, kTextUnableToShow, strName.GetString(), unsigned(event.nError));
      m_host.ShowError(strText, m_host.ProductName());
      break;
    }
    case TOutlookContactEvent::eAdded:
      // The numbers are set only if the list took the row; the store gets the contact in either
      // case.
      if (m_host.AddListRow(event.strName)) SetRowNumbers(event, false);
      m_host.AddStoreContact(event.strName, event.numbers, event.types);
      break;
    case TOutlookContactEvent::eRemoved:
      m_host.RemoveListRow(event.strName);
      m_host.RemoveStoreContact(event.strName);
      break;
    case TOutlookContactEvent::eChanged:
      // A contact without a row is passed over, not added.
      if (m_host.HasListRow(event.strName)) SetRowNumbers(event, true);
      break;
    case TOutlookContactEvent::eDone:
      m_host.ShowContactCounts();
      // Here the module is unloaded, whereas the completed list below leaves it loaded.
      m_host.UnloadModule();
      break;
    case TOutlookContactEvent::eListComplete:
      m_host.RefreshList();
      m_host.ShowContactCounts();
      break;
    default:
      break;
  }
}
