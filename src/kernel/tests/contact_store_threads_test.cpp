// The contact store as the program uses it: the kernel's receive path
// changes statuses and contacts while the user-interface thread reads the
// list, counts and looks contacts up. Built with ThreadSanitizer, which
// reports any access the store's lock does not cover.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "afx/afxmt.h"
#include "records/testing/memory_user_files.h"
#include "kernel/contact_store.h"

namespace {

constexpr int kContacts = 40;
constexpr int kRounds = 300;

CString UserName(int i) {
  CString strName;
  strName.Format("user%02d", i);
  return strName;
}

TEST(ContactStoreThreads, ReadersSeeWholeContactsWhileStatusesChange) {
  CMutex lock;
  Zel::Calls::CMemoryUserFiles files;
  CContactStore store(&lock, files.Services());
  for (int i = 0; i < kContacts; ++i) {
    CContact* pContact = new CContact;
    pContact->m_strUserName = UserName(i);
    pContact->m_strDisplayName = UserName(i) + " display";
    pContact->m_eKind = eContactUser;
    pContact->m_eStatus = eStatusOffline;
    store.AddContact(pContact);
  }

  std::atomic<bool> bWriterDone{false};
  std::thread writer([&] {
    for (int nRound = 0; nRound < kRounds; ++nRound) {
      for (int i = 0; i < kContacts; ++i) {
        int32_t nKind = 0;
        store.SetStatus(UserName(i), nKind, (nRound + i) % 2 == 0 ? eStatusOnline : eStatusOffline);
        if (i % 8 == 0) store.SetLastSeenNow(UserName(i), nKind);
      }
      // One contact comes and goes, as a server's list update does.
      CContact* pGuest = new CContact;
      pGuest->m_strUserName = "guest";
      pGuest->m_eKind = eContactUser;
      store.AddContact(pGuest);
      int32_t nKind = 0;
      store.RemoveContact("guest", nKind);
    }
    bWriterDone = true;
  });

  int nReads = 0;
  bool bWhole = true;
  do {
    int nListed = 0;
    CContact contact;
    for (bool bOk = store.GetFirst(contact); bOk; bOk = store.GetNext(contact)) {
      ++nListed;
      if (contact.m_strUserName != "guest")
        bWhole &= contact.m_strDisplayName == contact.m_strUserName + " display";
    }
    bWhole &= nListed == kContacts || nListed == kContacts + 1;
    const int nOnline = store.GetOnlineCount();
    bWhole &= nOnline >= 0 && nOnline <= kContacts + 1;
    int32_t nKind = 0;
    EUserStatus eStatus = eStatusOffline;
    bWhole &= store.GetStatus(UserName(nReads % kContacts), nKind, eStatus);
    CString strDisplay;
    nKind = 0;
    bWhole &= store.GetDisplayName(UserName(nReads % kContacts), nKind, strDisplay);
    ++nReads;
  } while (!bWriterDone);
  writer.join();

  EXPECT_TRUE(bWhole);
  EXPECT_GT(nReads, 0);
  EXPECT_EQ(kContacts, store.GetCount());
}

}  // namespace
