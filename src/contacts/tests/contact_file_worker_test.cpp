// The contact file worker's runs on their threads: the result message of
// each outcome with its payload, and an export imported again.
#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <vector>

#include "contacts/contact_file_worker.h"
#include "records/testing/memory_file_system.h"
#include "testkit/wait.h"

namespace {

using Zel::Calls::CMemoryFileSystem;

// Runs the contact file worker against a fake kernel and an in-memory file system and checks the
// notice that each run sends back. The notify callback of the fixture copies the payload behind
// lParam into a TNotice; Run waits until the number of notices grows, stops the worker and returns
// the newest one. The fixture and the fake kernel guard their data with a mutex each, because the
// worker calls them from its own thread while the test thread waits. The tests change the store
// and the files only between runs.
constexpr uint32_t kMessage = 0x8000 + 17;
constexpr uintptr_t kWindow = 0x1234;

class CFakeKernel : public IContactFileKernel {
 public:
  bool HasContact(const CString& strUserName) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const CContact& contact : m_store)
      if (contact.m_strUserName == strUserName) return true;
    return false;
  }
  void AddContact(uintptr_t hWindow, uint32_t nMessage, const CContact& contact) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    EXPECT_EQ(kWindow, hWindow);
    EXPECT_EQ(kMessage, nMessage);
    // Kept apart from m_store, so an added contact is still unknown to HasContact in the next run.
    // That is why the second import in the round trip adds ann and bob again.
    m_added.push_back(contact.m_strUserName.Std());
  }
  std::vector<CContact> GetContacts() override {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_store;
  }

  std::mutex m_mutex;
  std::vector<CContact> m_store;
  std::vector<std::string> m_added;
};

struct TNotice {
  uintptr_t wParam;
  std::string strText;                // the failure text of codes 4 and 5
  std::vector<std::string> addresses;  // the found list of code 2
};

class ContactFileWorker : public ::testing::Test {
 protected:
  ContactFileWorker() {
    m_services.pKernel = &m_kernel;
    m_services.pFiles = &m_files;
    m_services.fnNotify = [this](uintptr_t hWindow, uint32_t nMessage, uintptr_t wParam, intptr_t lParam) {
      EXPECT_EQ(kWindow, hWindow);
      EXPECT_EQ(kMessage, nMessage);
      TNotice notice{wParam, {}, {}};
      if (wParam == eFileOpenFailed || wParam == eFileCreateFailed) {
        // The failure text is handed over with the message: the receiver owns the string and has
        // to delete it.
        std::unique_ptr<CString> text(reinterpret_cast<CString*>(lParam));
        notice.strText = text->Std();
      } else if (wParam == eFileEmailsFound) {
        // The list is only borrowed. Its strings are copied here, so the notice does not depend on
        // the list after the callback returns.
        const auto* pFound = reinterpret_cast<const CStringArray*>(lParam);
        for (int i = 0; i < pFound->GetSize(); ++i) notice.addresses.push_back((*pFound)[i].Std());
      } else {
        EXPECT_EQ(0, lParam);
      }
      // Pushed last, when the notice is complete, because the growing count is what releases Run.
      std::lock_guard<std::mutex> lock(m_mutex);
      m_notices.push_back(notice);
    };
    // The fixed words before the detail let a test tell which detail the worker passed: the
    // system's error text or one of its own.
    m_services.fnFailureText = [](const CString& strDetail) { return "Failed opening file, error:" + strDetail; };
    m_services.fnSystemErrorText = [] { return CString("no such file"); };
    m_services.fnOwnUserName = [] { return CString("me"); };
    // Carries the same name as fnOwnUserName, so that an import can recognise the own card in an
    // exported file.
    m_services.fnOwnContact = [] {
      CContact own;
      own.m_eKind = eContactUser;
      own.m_strUserName = "me";
      return own;
    };
  }

  TNotice Run(CContactFileWorker& worker, uint8_t nMode, const char* pszPath, const char* pszType) {
    // Counted before Start, since the notice may arrive before Start has even returned.
    const size_t nBefore = Count();
    worker.Start(kWindow, kMessage, nMode, pszPath, pszType);
    EXPECT_TRUE(testkit::WaitUntil([&] { return Count() > nBefore; }));
    worker.Stop(CContactFileWorker::eStopBoth);
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_notices.back();
  }
  // Takes the lock itself, and std::mutex is not recursive: a caller must not hold m_mutex. Run
  // therefore locks only after its last call of Count.
  size_t Count() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_notices.size();
  }

  CFakeKernel m_kernel;
  CMemoryFileSystem m_files;
  TContactFileServices m_services;
  std::mutex m_mutex;
  std::vector<TNotice> m_notices;
};

CContact User(const char* pszName, const char* pszEmail) {
  CContact contact;
  contact.m_eKind = eContactUser;
  contact.m_strUserName = pszName;
  contact.m_strEmail = pszEmail;
  return contact;
}

TEST_F(ContactFileWorker, ExportThenImportEachFormat) {
  m_kernel.m_store = {User("ann", "ann@example.org"), User("bob", "bob@example.org")};
  CContactFileWorker worker(m_services);
  for (const char* pszType : {"vcf", "pnc", "ctt"}) {
    SCOPED_TRACE(pszType);
    // The memory file system keeps each export under this name, and the imports below open the
    // same names, such as "contacts.vcf".
    const std::string path = std::string("contacts.") + pszType;
    EXPECT_EQ(uintptr_t(eFileExported), Run(worker, CContactFileWorker::eModeExport, path.c_str(), pszType).wParam);
  }
  // Into an empty store: the cards and the list's users are added (the own
  // card is skipped); the messenger list hands over its addresses.
  m_kernel.m_store.clear();
  EXPECT_EQ(uintptr_t(eFileContactsAdded), Run(worker, CContactFileWorker::eModeImport, "contacts.vcf", "vcf").wParam);
  EXPECT_EQ(uintptr_t(eFileContactsAdded), Run(worker, CContactFileWorker::eModeImport, "contacts.pnc", "pnc").wParam);
  EXPECT_EQ((std::vector<std::string>{"ann", "bob", "ann", "bob"}), m_kernel.m_added);
  const TNotice list = Run(worker, CContactFileWorker::eModeImport, "contacts.ctt", "ctt");
  EXPECT_EQ(uintptr_t(eFileEmailsFound), list.wParam);
  EXPECT_EQ((std::vector<std::string>{"ann@example.org", "bob@example.org"}), list.addresses);
}

TEST_F(ContactFileWorker, Failures) {
  CContactFileWorker worker(m_services);
  // Nothing was stored under this name, so the open itself fails and the detail is the system's
  // error text.
  const TNotice missing = Run(worker, CContactFileWorker::eModeImport, "missing.vcf", "vcf");
  EXPECT_EQ(uintptr_t(eFileOpenFailed), missing.wParam);
  EXPECT_EQ("Failed opening file, error:no such file", missing.strText);

  // Two cards with the same name x make the file corrupt. It opens well but is reported with the
  // same code as a missing file; only the detail differs.
  m_files.m_files["twice.vcf"] = "BEGIN:VCARD\nN:x\nEND:VCARD\nBEGIN:VCARD\nN:x\nEND:VCARD\n";
  const TNotice corrupt = Run(worker, CContactFileWorker::eModeImport, "twice.vcf", "vcf");
  EXPECT_EQ(uintptr_t(eFileOpenFailed), corrupt.wParam);
  EXPECT_EQ("Failed opening file, error:File corrupt", corrupt.strText);

  // Stays set for the rest of the test, so a case that has to write a file belongs above this
  // line.
  m_files.m_bFailWrites = true;
  const TNotice unwritable = Run(worker, CContactFileWorker::eModeExport, "out.vcf", "vcf");
  EXPECT_EQ(uintptr_t(eFileCreateFailed), unwritable.wParam);
  EXPECT_EQ("Failed opening file, error:no such file", unwritable.strText);
}

}  // namespace
