/*
 * Reads another program's contact collection on a worker thread and turns each contact into one
 * text line. Start ends any earlier worker, stores the window and message to report to, and
 * launches ThreadProc, which enters Run. Run creates the automation object, lets ReadContacts fill
 * the line array, then notifies the window with the status and the array. The worker polls the
 * stop event before each contact, so Stop waits for the call in progress to finish.
 */
#include "contacts/contact_reader_thread.h"

#include <objbase.h>
#include <process.h>

#include "contacts/dispatch_call.h"
#include "contacts/held_lock.h"

namespace {

// The messenger's automation object and the interfaces of its contact list
// and of one contact.
const CLSID kMessengerClass = {0xB69003B3, 0xC55E, 0x4B48, {0x83, 0x6C, 0xBC, 0x59, 0x46, 0xFC, 0x3B, 0x28}};
const IID kMessengerInterface = {0xD50C3186, 0x0F89, 0x48F8, {0xB2, 0x04, 0x36, 0x04, 0x62, 0x9D, 0xEE, 0x10}};
const IID kContactsInterface = {0xE7479A0D, 0xBB19, 0x44A5, {0x96, 0x8F, 0x6F, 0x41, 0xD9, 0x3E, 0xE0, 0xBC}};
const IID kContactInterface = {0xE7479A0F, 0xBB19, 0x44A5, {0x96, 0x8F, 0x6F, 0x41, 0xD9, 0x3E, 0xE0, 0xBC}};

}  // namespace

CContactReaderThread::CContactReaderThread() : m_hStop(CreateEventA(nullptr, FALSE, FALSE, nullptr)) {}

CContactReaderThread::~CContactReaderThread() {
  Stop();
  CloseHandle(m_hStop);
}

void CContactReaderThread::Start(HWND hTarget, UINT nMessage) {
  Stop();
  {
    CHeldLock held(m_lock);
    m_nStatus = eReaderStarted;
    m_hTarget = hTarget;
    m_nMessage = nMessage;
  }
  // The event is auto-reset and stays signalled if the previous worker finished without polling it
  // again; without this reset the new worker would stop before its first contact.
  ResetEvent(m_hStop);
  m_hThread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &CContactReaderThread::ThreadProc, this, 0, nullptr));
}

void CContactReaderThread::Stop() {
  if (!m_hThread) return;
  SetEvent(m_hStop);
  WaitForSingleObject(m_hThread, INFINITE);
  CloseHandle(m_hThread);
  m_hThread = nullptr;
}

unsigned __stdcall CContactReaderThread::ThreadProc(void* pArg) {
  static_cast<CContactReaderThread*>(pArg)->Run();
  return 0;
}

void CContactReaderThread::Run() {
  {
    CHeldLock held(m_lock);
    m_lines.RemoveAll();
    // Failure is the starting assumption. ReadContacts replaces it on the first line stored, so an
    // empty contact list is also reported as eReaderFailed.
    m_nStatus = eReaderFailed;
  }
  const HRESULT hrInit = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  {
    // The enclosing block ends this reference's life before CoUninitialize runs below; an
    // interface must not be released after COM has been shut down on the thread.
    CComRef<IDispatch> messenger;
    const HRESULT hr = CoCreateInstance(kMessengerClass, nullptr, CLSCTX_LOCAL_SERVER, kMessengerInterface,
                                        reinterpret_cast<void**>(messenger.Receive()));
    if (hr == REGDB_E_CLASSNOTREG || hr == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)) {
      CHeldLock held(m_lock);
      m_nStatus = eReaderNotInstalled;
    } else if (SUCCEEDED(hr) && messenger) {
      ReadContacts(messenger.Get());
    }
  }
  // Only a successful CoInitializeEx, S_FALSE included, must be balanced.
  if (SUCCEEDED(hrInit)) CoUninitialize();
  CHeldLock held(m_lock);
  // For a window of another thread this call returns without waiting for the handler, so a window
  // thread blocked in Stop does not deadlock with the worker.
  SendNotifyMessageA(m_hTarget, m_nMessage, WPARAM(m_nStatus), reinterpret_cast<LPARAM>(&m_lines));
}

void CContactReaderThread::ReadContacts(IDispatch* pMessenger) {
  CDispatchCall dispatch;
  CComRef<IDispatch> contacts;
  long nCount = 0;
  if (FAILED(dispatch.GetObject(pMessenger, L"MyContacts", kContactsInterface, contacts)) ||
      FAILED(dispatch.GetLong(contacts.Get(), L"Count", nCount)))
    return;
  for (long i = 0; i < nCount && WaitForSingleObject(m_hStop, 0) != WAIT_OBJECT_0; ++i) {
    VARIANT index;
    VariantInit(&index);
    index.vt = VT_I4;
    index.lVal = i;
    CComRef<IDispatch> contact;
    // A contact that cannot be fetched or read is left out and the loop goes on with the next
    // index.
    if (FAILED(dispatch.GetObject(contacts.Get(), L"Item", kContactInterface, contact, &index))) continue;
    CString signinName, friendlyName;
    if (FAILED(dispatch.GetText(contact.Get(), L"SigninName", signinName)) ||
        FAILED(dispatch.GetText(contact.Get(), L"FriendlyName", friendlyName)))
      continue;
    CString line;
    line.Format("%s <%s>", friendlyName.GetString(), signinName.GetString());
    CHeldLock held(m_lock);
    m_lines.Add(line);
    m_nStatus = eReaderFound;
  }
}
