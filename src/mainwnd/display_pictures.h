// The main window's side of the contacts' display pictures: when a
// contact's picture is fetched (the contact is online, shown somewhere in
// the program, and announces a picture other than the stored copy), and
// which views show the picture again once it has arrived. The stores, the
// views and the fetch itself are behind IDisplayPictureViews, so the rules
// are tested without a window. UI thread only.
#pragma once

#include "afx/afxstr.h"
#include "kernel/contact.h"

class IDisplayPictureViews {
 public:
  // The web configuration's DISPLAYPICTURES switch.
  virtual bool ArePicturesEnabled() = 0;
  // A copy of the stored user contact (kind 1) with the name.
  virtual bool GetUserContact(const CString& strUserName, CContact& contact) = 0;

  // Where the contact is shown: its row on the contacts page, and whether
  // that row lies in open groups; a chat window; a call; the profile
  // window showing the user (names compared ignoring case).
  virtual bool HasListRow(const CString& strUserName) = 0;
  virtual bool IsListRowVisible(const CString& strUserName) = 0;
  virtual bool HasChat(const CString& strUserName) = 0;
  virtual bool HasCall(const CString& strUserName) = 0;
  virtual bool IsProfileShowing(const CString& strUserName) = 0;

  // Starts fetching the picture from the contact's client; false when the
  // fetch could not start. A started fetch ends by itself.
  virtual bool StartFetch(const CString& strUserName) = 0;

  // After an arrival: the store's sum of the local copy, then each view.
  virtual void RefreshStoredSum(const CString& strUserName) = 0;
  virtual void RefreshListRow(const CString& strUserName) = 0;
  virtual void RefreshChat(const CString& strUserName) = 0;
  virtual void RefreshCall(const CString& strUserName) = 0;
  virtual void RefreshProfile(const CString& strUserName) = 0;

 protected:
  ~IDisplayPictureViews() = default;
};

class CDisplayPictures {
 public:
  explicit CDisplayPictures(IDisplayPictureViews& views) : m_views(views) {}

  // Fetches the user's picture when it is wanted and out of date; true
  // when a fetch started.
  bool Request(const CString& strUserName);
  // The picture of the user is on disk now (bArrived false: nothing came).
  void OnArrived(bool bArrived, const CString& strUserName);

  // A contact is shown when any of its views exists (its list row only
  // while visible).
  bool IsShown(const CString& strUserName);

 private:
  IDisplayPictureViews& m_views;
};
