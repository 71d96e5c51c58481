// The platform's half of the live update's safety check: the manifest's
// RSA signature (PKCS #1 v1.5 over SHA-256, the bytes as big-endian, the
// form common signing tools write) against the key built into the program,
// and the SHA-256 of a downloaded file.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "account/update_manifest.h"

// Checks against the built-in key.
bool VerifyUpdateSignature(const std::string& data, const std::vector<BYTE>& signature);
// Checks against a PUBLICKEYBLOB.
bool VerifyUpdateSignature(const std::string& data, const std::vector<BYTE>& signature, const BYTE* pKeyBlob,
                           DWORD nKeyBlobLength);

class CFileDigest : public IUpdateDigest {
 public:
  bool Digest(const CString& path, uint64_t& nSize, CString& sha256) override;
};
