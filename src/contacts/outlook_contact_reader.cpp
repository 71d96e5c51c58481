/*
 * Reads contact items through late-bound object calls on a worker thread and turns each usable one
 * into a text line. Start stores the window handles under m_lock and launches the thread; Run then
 * holds that lock until it has filled m_lines and m_strMessage and notified the target window.
 * GetMessage takes the same lock, so a call during a run waits for its end. Stop sets an event
 * that ReadFolder polls between items, then waits for the thread, which is why Start and the
 * destructor call it first.
 */
#include "contacts/outlook_contact_reader.h"

#include <commctrl.h>
#include <objbase.h>
#include <process.h>

#include "contacts/dispatch_call.h"
#include "contacts/held_lock.h"
#include "contacts/outlook_line.h"

namespace {

// The mail program's application object.
const CLSID kOutlookClass = {0x0006F03A, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
// The default folder number of the contacts and the item class of a contact.
constexpr long kContactsFolder = 10;
constexpr long kContactItemClass = 40;
// The wizard page's controls that show the progress.
constexpr int kProgressBarId = 1268;
constexpr int kProgressLabelId = 1455;

VARIANT LongArgument(long nValue) {
  VARIANT argument;
  VariantInit(&argument);
  argument.vt = VT_I4;
  argument.lVal = nValue;
  return argument;
}

// An object result; null (with success) when the call gave no object.
HRESULT GetOptionalObject(CDispatchCall& dispatch, IDispatch* pObject, const wchar_t* pszName,
                          CComRef<IDispatch>& out, const VARIANT* pArgument = nullptr) {
  VARIANT value;
  VariantInit(&value);
  const HRESULT hr = pArgument ? dispatch.Call(pObject, pszName, value, pArgument) : dispatch.Get(pObject, pszName, value);
  // Emptying the result first leaves it null when the call fails or returns something other than
  // an object.
  out.Release();
  // QueryInterface adds a reference of its own for the caller, so the variant can give up its
  // reference below. IDispatch derives from IUnknown, so punkVal reads the pointer under both
  // variant types.
  if (SUCCEEDED(hr) && (value.vt == VT_DISPATCH || value.vt == VT_UNKNOWN) && value.punkVal)
    value.punkVal->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(out.Receive()));
  VariantClear(&value);
  return hr;
}

// The fields of one item; an item that is no contact item fails.
HRESULT ReadContactItem(CDispatchCall& dispatch, IDispatch* pItem, TOutlookContact& contact) {
  long nClass = 0;
  HRESULT hr = dispatch.GetLong(pItem, L"Class", nClass);
  if (FAILED(hr)) return hr;
  if (nClass != kContactItemClass) return E_NOINTERFACE;
  struct {
    const wchar_t* pszName;
    CString* pText;
  } const aTexts[] = {{L"FirstName", &contact.strFirstName},
                      {L"MiddleName", &contact.strMiddleName},
                      {L"LastName", &contact.strLastName},
                      {L"CompanyName", &contact.strCompanyName},
                      {L"Email1Address", &contact.strEmail}};
  for (const auto& text : aTexts)
    if (FAILED(hr = dispatch.GetText(pItem, text.pszName, *text.pText))) return hr;
  for (int i = 0; i < eOutlookNumbers; ++i)
    if (FAILED(hr = dispatch.GetText(pItem, kOutlookNumberProperties[i], contact.astrNumbers[i]))) return hr;
  return S_OK;
}

void PostToControl(HWND hPage, int nId, UINT nMessage, WPARAM wParam, LPARAM lParam) {
  if (const HWND hControl = GetDlgItem(hPage, nId)) PostMessageA(hControl, nMessage, wParam, lParam);
}

void ShowControl(HWND hPage, int nId) {
  if (const HWND hControl = GetDlgItem(hPage, nId)) ShowWindowAsync(hControl, SW_SHOW);
}

}  // namespace

// The event is manual-reset: once set it stays set through repeated polls, until Start resets it.
COutlookContactReader::COutlookContactReader() : m_hStop(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}

COutlookContactReader::~COutlookContactReader() {
  Stop();
  CloseHandle(m_hStop);
}

void COutlookContactReader::Start(HWND hTarget, UINT nMessage, HWND hProgressPage) {
  Stop();
  {
    CHeldLock held(m_lock);
    m_hTarget = hTarget;
    m_nMessage = nMessage;
    m_hProgressPage = hProgressPage;
    m_nStatus = eOutlookFailed;
  }
  // Stop leaves the event set, and a worker started like that would leave its item loop before the
  // first item.
  ResetEvent(m_hStop);
  m_hThread =
      reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &COutlookContactReader::ThreadProc, this, 0, nullptr));
}

void COutlookContactReader::Stop() {
  if (!m_hThread) return;
  SetEvent(m_hStop);
  WaitForSingleObject(m_hThread, INFINITE);
  CloseHandle(m_hThread);
  m_hThread = nullptr;
}

void COutlookContactReader::GetMessage(CString& strText, CString& strCaption) {
  CHeldLock held(m_lock);
  if (m_strMessage.IsEmpty()) return;
  // For "2;Could not find default contacts folder.;Outlook Error" the separators are at 1 and 41:
  // the text is the 39 characters from 2, the caption everything from 42.
  const int nFirst = m_strMessage.Find(';');
  const int nSecond = nFirst < 0 ? -1 : m_strMessage.Find(';', nFirst + 1);
  if (nSecond < 0) {
    strText = nFirst < 0 ? CString() : m_strMessage.Mid(nFirst + 1);
    strCaption.Empty();
    return;
  }
  strText = m_strMessage.Mid(nFirst + 1, nSecond - nFirst - 1);
  strCaption = m_strMessage.Mid(nSecond + 1);
}

bool COutlookContactReader::IsStopping() { return WaitForSingleObject(m_hStop, 0) == WAIT_OBJECT_0; }

unsigned __stdcall COutlookContactReader::ThreadProc(void* pArg) {
  static_cast<COutlookContactReader*>(pArg)->Run();
  return 0;
}

void COutlookContactReader::Run() {
  CHeldLock held(m_lock);
  m_strMessage.Empty();
  m_lines.RemoveAll();
  const HRESULT hrInit = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  {
    // This block ends before CoUninitialize, so the application reference is released while COM is
    // still initialised on this thread.
    CComRef<IDispatch> application;
    const HRESULT hr =
        CoCreateInstance(kOutlookClass, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER,
                         IID_IDispatch, reinterpret_cast<void**>(application.Receive()));
    if (FAILED(hr) || !application) {
      m_strMessage = "1;Unable to instantiate Outlook.;Outlook Error";
    } else {
      CDispatchCall dispatch;
      if (FAILED(ReadFolder(dispatch, application.Get())))
        m_strMessage.Format("6;%s;Outlook Error", dispatch.GetErrorDescription().GetString());
    }
  }
  // Reaching the items is not enough: a run that collected no line becomes a failure, and its
  // message replaces the one set before.
  if (m_lines.GetSize() == 0 && m_nStatus == eOutlookFound) {
    m_nStatus = eOutlookFailed;
    m_strMessage =
        "7;No contacts found, if you believe this is incorrect...\r\nTry to restart outlook and import once "
        "again.;Outlook Contacts";
  }
  // Only a successful CoInitializeEx has to be balanced; that includes S_FALSE, which SUCCEEDED
  // accepts.
  if (SUCCEEDED(hrInit)) CoUninitialize();
  // The receiver gets a pointer to m_lines, not a copy, and the next Run empties that array. For a
  // window of another thread SendNotifyMessage returns without waiting, so that thread can sit in
  // Stop without a deadlock.
  SendNotifyMessageA(m_hTarget, m_nMessage, WPARAM(m_nStatus), reinterpret_cast<LPARAM>(&m_lines));
}

HRESULT COutlookContactReader::ReadFolder(CDispatchCall& dispatch, IDispatch* pApplication) {
  CComRef<IDispatch> nameSpace, folder, items, item;
  VARIANT mapi;
  VariantInit(&mapi);
  mapi.vt = VT_BSTR;
  mapi.bstrVal = SysAllocString(L"MAPI");
  HRESULT hr = GetOptionalObject(dispatch, pApplication, L"GetNamespace", nameSpace, &mapi);
  // The variant owns the BSTR, so it is cleared before the result is tested and the early return
  // does not leak it.
  VariantClear(&mapi);
  if (FAILED(hr)) return hr;
  const VARIANT contactsFolder = LongArgument(kContactsFolder);
  if (nameSpace && FAILED(hr = GetOptionalObject(dispatch, nameSpace.Get(), L"GetDefaultFolder", folder, &contactsFolder)))
    return hr;
  if (!folder) {
    m_strMessage = "2;Could not find default contacts folder.;Outlook Error";
    // With S_OK, Run keeps this message; a failure code would make it write the "6;" one over it.
    // The status is still the eOutlookFailed set by Start.
    return S_OK;
  }
  if (FAILED(hr = GetOptionalObject(dispatch, folder.Get(), L"Items", items))) return hr;
  if (!items) {
    m_strMessage = "5;Unable to get Contact Items.;Outlook Error";
    return S_OK;
  }
  long nCount = 0;
  if (FAILED(hr = dispatch.GetLong(items.Get(), L"Count", nCount))) return hr;
  const bool bProgress = m_hProgressPage && IsWindow(m_hProgressPage);
  if (bProgress) {
    ShowControl(m_hProgressPage, kProgressBarId);
    PostToControl(m_hProgressPage, kProgressBarId, PBM_SETPOS, 0, 0);
    PostToControl(m_hProgressPage, kProgressBarId, PBM_SETRANGE, 0, MAKELPARAM(0, WORD(nCount)));
    PostToControl(m_hProgressPage, kProgressBarId, PBM_SETSTEP, 1, 0);
    ShowControl(m_hProgressPage, kProgressLabelId);
  }
  if (FAILED(hr = GetOptionalObject(dispatch, items.Get(), L"GetFirst", item))) return hr;
  m_lines.RemoveAll();
  // From here on a failed call leaves the status at found, so lines gathered before it are still
  // reported, with the "6;" message beside them.
  m_nStatus = eOutlookFound;
  int nSkipped = 0;
  while (item && !IsStopping()) {
    if (bProgress) PostToControl(m_hProgressPage, kProgressBarId, PBM_STEPIT, 0, 0);
    TOutlookContact contact;
    if (FAILED(hr = ReadContactItem(dispatch, item.Get(), contact))) return hr;
    if (IsUsableOutlookContact(contact))
      m_lines.Add(BuildOutlookLine(contact));
    else
      ++nSkipped;
    if (IsStopping()) break;
    if (FAILED(hr = GetOptionalObject(dispatch, items.Get(), L"GetNext", item))) return hr;
  }
  m_strMessage.Format("0;Count(%d) Invalid(%d), ;Outlook Contacts", int(nCount), nSkipped);
  return S_OK;
}
