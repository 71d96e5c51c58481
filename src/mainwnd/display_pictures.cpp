/*
 * Decides when a contact's picture is fetched and which views are refreshed after it arrives.
 * Request may start a fetch, and OnArrived later updates the stored sum and then the views.
 */
#include "mainwnd/display_pictures.h"

bool CDisplayPictures::IsShown(const CString& strUserName) {
  if (m_views.HasListRow(strUserName) && m_views.IsListRowVisible(strUserName)) return true;
  return m_views.HasChat(strUserName) || m_views.HasCall(strUserName) || m_views.IsProfileShowing(strUserName);
}

bool CDisplayPictures::Request(const CString& strUserName) {
  if (!m_views.ArePicturesEnabled()) return false;
  CContact contact;
  if (!m_views.GetUserContact(strUserName, contact) || !contact.IsOnline()) return false;
  if (!IsShown(strUserName)) return false;
  // Only a picture the contact announces, and only when the local copy
  // differs from it (a missing copy sums to 0).
  if (!contact.m_bPictureChecksumPresent || contact.m_nPictureChecksum == contact.m_nDisplayPictureSum) return false;
  return m_views.StartFetch(strUserName);
}

void CDisplayPictures::OnArrived(bool bArrived, const CString& strUserName) {
  if (!bArrived) return;
  // Once the stored sum equals the announced one, Request starts no further fetch for this
  // picture.
  m_views.RefreshStoredSum(strUserName);
  CContact contact;
  const bool bStored = m_views.GetUserContact(strUserName, contact);
  // The list row and the profile need a stored contact, which may be gone by now; chat and call
  // are refreshed without one.
  if (bStored && m_views.HasListRow(strUserName)) m_views.RefreshListRow(strUserName);
  if (m_views.HasChat(strUserName)) m_views.RefreshChat(strUserName);
  if (m_views.HasCall(strUserName)) m_views.RefreshCall(strUserName);
  if (bStored && m_views.IsProfileShowing(strUserName)) m_views.RefreshProfile(strUserName);
}
