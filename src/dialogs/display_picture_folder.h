// Where the user's own display pictures live: the folder "My Display
// Pictures" in the user's subfolder of the data folder, one PNG file a
// picture, named after the picture. A picture the user chooses as his own
// must be smaller than 50 KB.
#pragma once

#include <cstdint>

#include "afx/afxstr.h"
#include "dialogs/chat_history.h"

// The folder, created when missing; false when it cannot be had.
bool GetMyDisplayPicturesFolder(const TChatHistoryServices& services, const CString& strUserName, CString& strFolder);

// The file of the picture in the folder; empty when the folder is empty or
// the name is not one safe file-name part.
CString DisplayPicturePath(const CString& strFolder, const CString& strName);

constexpr uint64_t kMaxOwnPictureBytes = 51200;
inline bool IsOwnPictureSizeAccepted(uint64_t nBytes) { return nBytes < kMaxOwnPictureBytes; }
