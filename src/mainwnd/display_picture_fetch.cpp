#include "mainwnd/display_picture_fetch.h"

#include <memory>

#include "base/usersettings.h"
#include "kernel/contact_store.h"
#include "kernel/kernel.h"
#include "kernel/web_config.h"
#include "mainwnd/ports/post_payload.h"

// Every service runs on the kernel's thread, inside the session's work:
// each reads the kernel under its own locks and only posts to the window.
CDisplayPictureFetch::CDisplayPictureFetch(CKernel& kernel, IP2PSessionHost& sessions, HWND hWnd, UINT nMessage) {
  CKernel* pKernel = &kernel;
  m_services.pHost = &sessions;
  m_services.fnThroughServerAllowed = [pKernel] { return pKernel->GetWebConfig().GetAllowDisplayPictureThroughCs(); };
  m_services.fnContactPicturePath = [pKernel](const CString& strUserName, CString& strPath) {
    return pKernel->GetContactPicturePath(strUserName, strPath);
  };
  // The picture chosen last, read afresh: the user may have changed it
  // since the logon.
  m_services.fnOwnPicturePath = [pKernel](CString& strPath) {
    const CString strUserName = pKernel->GetUserName();
    CUserSettings settings(nullptr);
    if (strUserName.IsEmpty() || !settings.Load(strUserName)) return false;
    return pKernel->GetOwnDisplayPicturePath(settings.GetMyDisplayPicture(), strPath) &&
           ::GetFileAttributesA(strPath) != INVALID_FILE_ATTRIBUTES;
  };
  m_services.fnIsUserContact = [pKernel](const CString& strUserName) {
    int32_t nKind = eContactUser;
    return pKernel->GetContactStore().Exists(strUserName, nKind) && nKind == eContactUser;
  };
  m_services.fnPictureArrived = [hWnd, nMessage](const CString& strUserName) {
    PostPayload(hWnd, nMessage, 1, std::make_unique<CString>(strUserName));
  };
}

bool CDisplayPictureFetch::Start(const CString& strUserName) {
  return CDisplayPictureDownload::Start(m_services, strUserName) != nullptr;
}

bool CDisplayPictureFetch::Answer(int32_t nSessionId, bool bAccept, int32_t nReason) {
  if (bAccept) return CDisplayPictureUpload::Accept(m_services, nSessionId) != nullptr;
  return CDisplayPictureUpload::Reject(m_services, nSessionId, nReason);
}
