// The display pictures of contacts: PNG files named after the user in the
// folder "Display Pictures" of the per-user data folder, and the byte sum
// that tells whether a picture changed.
#pragma once

#include <cstdint>
#include <string>

#include "afx/afxstr.h"
#include "records/user_files.h"

namespace Zel::Kernel {

// "<data folder>\Display Pictures\<user>.png", the folder created when
// missing; empty when the data folder cannot be had or the name is empty.
CString GetDisplayPicturePath(const CString& strUserName, const Zel::Calls::TUserFileServices& services);
// 0 plus every byte of the file as an unsigned value, wrapping at 2^32;
// false for a missing or empty file.
bool GetFileByteSum(Zel::Calls::IFileSystem& files, const CString& strPath, uint32_t& nSum);
// The bytes of the user's display picture, read whole so the file is not
// held open while the caller makes an image of them; false when there is
// no picture or it is empty.
bool ReadDisplayPicture(const CString& strUserName, std::string& bytes, const Zel::Calls::TUserFileServices& services);

}  // namespace Zel::Kernel
