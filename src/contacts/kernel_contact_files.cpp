/*
 * Serves the contact file worker from the kernel: lookups and copies come from its contact store,
 * new contacts go out through its add-contact request.
 */
#include "contacts/kernel_contact_files.h"

#include "kernel/kernel.h"

bool CKernelContactFiles::HasContact(const CString& strUserName) {
  // The kind and the contact are only there to be filled by the call; whether the name was found
  // is all that counts.
  int32_t nKind = eContactNone;
  CContact found;
  return m_kernel.GetContactStore().FindContact(strUserName, nKind, found);
}

void CKernelContactFiles::AddContact(uintptr_t hWindow, uint32_t nMessage, const CContact& contact) {
  // A refusal (not logged on) goes unnoticed, as the import counts what it
  // handed on.
  uint32_t nRequestId = 0;
  m_kernel.AddContact(reinterpret_cast<TWindowHandle>(hWindow), nMessage, nRequestId, contact);
}

std::vector<CContact> CKernelContactFiles::GetContacts() {
  std::vector<CContact> contacts;
  CContactStore& store = m_kernel.GetContactStore();
  CContact contact;
  // The same object is refilled at each step, so the vector takes a copy; an empty store gives an
  // empty vector.
  for (bool bOk = store.GetFirst(contact); bOk; bOk = store.GetNext(contact)) contacts.push_back(contact);
  return contacts;
}
