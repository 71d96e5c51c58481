/*
 * Gets to a picture file in two steps: the folder is created on demand under the user's data
 * subfolder, then a checked picture name is joined to it.
 */
#include "dialogs/display_picture_folder.h"

#include "records/file_system.h"
#include "records/user_files.h"

using Zel::Calls::IsSafeFileNamePart;
using Zel::Calls::JoinPath;

bool GetMyDisplayPicturesFolder(const TChatHistoryServices& services, const CString& strUserName, CString& strFolder) {
  CString strUserFolder;
  if (!GetAppDataSubfolder(services, strUserName, strUserFolder)) return false;
  const CString strPictures = JoinPath(strUserFolder, "My Display Pictures");
  // strFolder is written only once the folder exists, so on false the caller's string is
  // unchanged.
  if (!services.pFiles->EnsureFolder(strPictures)) return false;
  strFolder = strPictures;
  return true;
}

CString DisplayPicturePath(const CString& strFolder, const CString& strName) {
  if (strFolder.IsEmpty() || !IsSafeFileNamePart(strName)) return CString();
  return JoinPath(strFolder, strName + ".png");
}
