// The contact file worker's view of the connection kernel: its contact
// store and its add-contact request.
#pragma once

#include "contacts/contact_file_worker.h"

class CKernel;

class CKernelContactFiles : public IContactFileKernel {
 public:
  explicit CKernelContactFiles(CKernel& kernel) : m_kernel(kernel) {}

  bool HasContact(const CString& strUserName) override;
  void AddContact(uintptr_t hWindow, uint32_t nMessage, const CContact& contact) override;
  std::vector<CContact> GetContacts() override;

 private:
  CKernel& m_kernel;
};
