// The contact file worker on the system's services: real files, the result
// message to a window, the failure text from the string table, and the
// registration of the own list's file type.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "base/registry.h"
#include "contacts/contact_file_system.h"
#include "contacts/import_memory_registry.h"
#include "records/calendar_clock.h"
#include "testkit/message_wait.h"

namespace {

// Numbers from WM_APP up are left to applications, so this one cannot be mistaken for a system
// message.
constexpr UINT kFileResult = WM_APP + 17;

// Stands in for the program's contact list: the export takes m_contacts and the import leaves the
// names it adds in m_added.
class CListKernel : public IContactFileKernel {
 public:
  // No contact is ever held already, so the import has no reason to pass over "ann", although the
  // same contact was exported a moment before.
  bool HasContact(const CString&) override { return false; }
  void AddContact(uintptr_t, uint32_t, const CContact& contact) override {
    m_added.push_back(contact.m_strUserName.Std());
  }
  std::vector<CContact> GetContacts() override { return m_contacts; }

  std::vector<CContact> m_contacts;
  std::vector<std::string> m_added;
};

// Keeps a copy of the text, because the string that came with the message is deleted on receipt.
struct TReceived {
  WPARAM wParam;
  std::string strText;
};
// Global because ResultProc has no object to store into. Results pile up over the whole test, so
// the waits below count 1, 2 and 3.
std::vector<TReceived> g_received;

LRESULT CALLBACK ResultProc(HWND hWnd, UINT nMessage, WPARAM wParam, LPARAM lParam) {
  if (nMessage != kFileResult) return DefWindowProcA(hWnd, nMessage, wParam, lParam);
  TReceived received{wParam, {}};
  // Only these two failures carry a string in lParam, and the receiver owns it and must delete it.
  // For other results lParam is not touched.
  if (wParam == eFileOpenFailed || wParam == eFileCreateFailed) {
    CString* pText = reinterpret_cast<CString*>(lParam);
    received.strText = pText->Std();
    delete pText;
  }
  g_received.push_back(received);
  return 0;
}

TEST(ContactFileSystem, ExportAndImportThroughFiles) {
  WNDCLASSA windowClass = {};
  windowClass.lpfnWndProc = ResultProc;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.lpszClassName = "ContactFileResults";
  RegisterClassA(&windowClass);
  // A message-only window is never shown and gets no broadcasts, but posted and sent messages
  // reach it, which is all the test needs.
  const HWND hWnd = CreateWindowA("ContactFileResults", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  ASSERT_NE(nullptr, hWnd);

  CListKernel kernel;
  CContact ann;
  ann.m_eKind = eContactUser;
  ann.m_strUserName = "ann";
  kernel.m_contacts = {ann};
  CContactFileWorker worker(MakeSystemContactFileServices(kernel, [] { return CString("me"); }, [] { return CContact(); }));

  char szFolder[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, szFolder);
  const std::string path = std::string(szFolder) + "phonaro_contacts_test.pnc";
  const uintptr_t hTarget = reinterpret_cast<uintptr_t>(hWnd);
  // The outcome arrives as a window message, so the test has to pump messages before it can look
  // at it. Each step waits for its result before the next begins, since the import reads the file
  // that the export writes.
  worker.Start(hTarget, kFileResult, CContactFileWorker::eModeExport, path.c_str(), "pnc");
  ASSERT_TRUE(testkit::PumpMessagesUntil([] { return g_received.size() == 1; }));
  EXPECT_EQ(WPARAM(eFileExported), g_received[0].wParam);
  worker.Start(hTarget, kFileResult, CContactFileWorker::eModeImport, path.c_str(), "pnc");
  ASSERT_TRUE(testkit::PumpMessagesUntil([] { return g_received.size() == 2; }));
  EXPECT_EQ(WPARAM(eFileContactsAdded), g_received[1].wParam);
  EXPECT_EQ(std::vector<std::string>{"ann"}, kernel.m_added);
  // With the file gone, the next import has to fail on opening it.
  DeleteFileA(path.c_str());

  worker.Start(hTarget, kFileResult, CContactFileWorker::eModeImport, path.c_str(), "pnc");
  ASSERT_TRUE(testkit::PumpMessagesUntil([] { return g_received.size() == 3; }));
  EXPECT_EQ(WPARAM(eFileOpenFailed), g_received[2].wParam);
  // The string table's text with the system's description of the failure.
  EXPECT_EQ(0u, g_received[2].strText.find("Failed opening file, error:")) << g_received[2].strText;
  // Being longer than the fixed text shows that a description follows; its wording depends on the
  // system's language and is not compared.
  EXPECT_GT(g_received[2].strText.size(), strlen("Failed opening file, error:"));
  // The worker is stopped while its target window and the kernel it was given still exist.
  worker.Stop(CContactFileWorker::eStopBoth);
  DestroyWindow(hWnd);
}

TEST(ContactFileSystem, RegistersTheListFileTypeOnce) {
  // Both keys are removed first, so that an entry left by an installation or an earlier run cannot
  // pass for a new registration.
  RegDeleteKeyTree(HKEY_CLASSES_ROOT, ".pnc");
  RegDeleteKeyTree(HKEY_CLASSES_ROOT, "pncfile");
  RegisterContactFileType();
  EXPECT_EQ("pncfile", RegGetDefaultString(HKEY_CLASSES_ROOT, ".pnc", "").Std());
  EXPECT_EQ("text/x-voip", RegGetString(HKEY_CLASSES_ROOT, ".pnc", "Content Type", "").Std());
  EXPECT_EQ(".pnc", RegGetString(HKEY_CLASSES_ROOT, "mime\\Database\\Content Type\\text/x-voip", "Extension", "").Std());
  EXPECT_EQ("Phonaro Contacts", RegGetDefaultString(HKEY_CLASSES_ROOT, "pncfile", "").Std());
  // A type that is registered already is left alone.
  RegSetString(HKEY_CLASSES_ROOT, ".pnc", nullptr, "otherfile");
  RegisterContactFileType();
  EXPECT_EQ("otherfile", RegGetDefaultString(HKEY_CLASSES_ROOT, ".pnc", "").Std());
  // Takes away the changed entry, so that the machine is not left with a type that leads nowhere.
  RegDeleteKeyTree(HKEY_CLASSES_ROOT, ".pnc");
  RegDeleteKeyTree(HKEY_CLASSES_ROOT, "pncfile");
}

TEST(ImportMemoryRegistry, RemembersUnderTheSourceKey) {
  // Source 10 is the one whose key path ends up under OutlookContacts, as the next check shows.
  CImportMemoryRegistry store(ImportMemorySource(10));
  EXPECT_NE(-1, store.GetKeyPath().Find("\\Contacts\\OutlookContacts"));
  // Starts from an empty key; entries of an earlier run would spoil the count of 1 below.
  store.DeleteAll();
  CImportMemory memory(Zel::Calls::SystemCalendarClock());
  memory.Load(store);
  // Loading from the empty store has written a date of eight characters.
  EXPECT_EQ(8, store.Get("InsertDate").GetLength());
  memory.RememberEntry(store, kNonUserEntry, "Ann <ann@example.org>");
  // The second memory shares nothing with the first but the registry, so its count of 1 proves
  // that the entry was written there and not just kept in the object.
  CImportMemory again(Zel::Calls::SystemCalendarClock());
  again.Load(store);
  EXPECT_EQ(1, again.GetRememberedCount());
  // Cleans up and is tested as well: the date must be gone afterwards.
  store.DeleteAll();
  EXPECT_TRUE(store.Get("InsertDate").IsEmpty());
}

}  // namespace
