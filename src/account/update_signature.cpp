/*
 * Computes SHA-256 through CryptoAPI for two uses: checking an RSA signature over data in memory,
 * and digesting a file read in blocks. Both go through CHashProvider, where StartHash must succeed
 * before Add or the use of Hash. A failure at any step makes the result false, so a provider that
 * cannot be opened counts as a failed check.
 */
#include "account/update_signature.h"

#include <wincrypt.h>


#include "account/update_public_key.h"

namespace {

// A verify-only context of the provider that knows SHA-256, released with
// the object.
class CHashProvider {
 public:
  CHashProvider() {
    // CRYPT_VERIFYCONTEXT needs no stored key container. A failure leaves the handle 0, which
    // StartHash then reports.
    if (!CryptAcquireContextA(&m_hProv, nullptr, nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT)) m_hProv = 0;
  }
  ~CHashProvider() {
    // The hash belongs to the context, so it is destroyed before the context is released.
    if (m_hHash) CryptDestroyHash(m_hHash);
    if (m_hProv) CryptReleaseContext(m_hProv, 0);
  }
  // A copy would release the same handles a second time.
  CHashProvider(const CHashProvider&) = delete;
  CHashProvider& operator=(const CHashProvider&) = delete;

  bool StartHash() { return m_hProv && CryptCreateHash(m_hProv, CALG_SHA_256, 0, 0, &m_hHash); }
  bool Add(const void* pData, DWORD nLength) {
    return CryptHashData(m_hHash, static_cast<const BYTE*>(pData), nLength, 0) != FALSE;
  }
  HCRYPTPROV Provider() const { return m_hProv; }
  HCRYPTHASH Hash() const { return m_hHash; }

 private:
  HCRYPTPROV m_hProv = 0;
  HCRYPTHASH m_hHash = 0;
};

}  // namespace

bool VerifyUpdateSignature(const std::string& data, const std::vector<BYTE>& signature) {
  return VerifyUpdateSignature(data, signature, kUpdatePublicKeyBlob, DWORD(sizeof kUpdatePublicKeyBlob));
}

bool VerifyUpdateSignature(const std::string& data, const std::vector<BYTE>& signature, const BYTE* pKeyBlob,
                           DWORD nKeyBlobLength) {
  if (signature.empty() || signature.size() > 4096) return false;
  CHashProvider provider;
  HCRYPTKEY hKey = 0;
  // The key is imported into the context that holds the hash, as verification uses both together.
  // Import is the last step, so when any of them fails there is no key to destroy.
  if (!provider.StartHash() || !provider.Add(data.data(), DWORD(data.size())) ||
      !CryptImportKey(provider.Provider(), pKeyBlob, nKeyBlobLength, 0, 0, &hKey))
    return false;
  // CryptoAPI takes the signature's bytes least significant first.
  std::vector<BYTE> reversed(signature.rbegin(), signature.rend());
  const bool bValid =
      CryptVerifySignatureA(provider.Hash(), reversed.data(), DWORD(reversed.size()), hKey, nullptr, 0) != FALSE;
  // The key goes before provider's destructor releases the context at the end of the function.
  CryptDestroyKey(hKey);
  return bValid;
}

bool CFileDigest::Digest(const CString& path, uint64_t& nSize, CString& sha256) {
  // Sharing for reading alone keeps others from opening the file for writing while it is being
  // hashed.
  const HANDLE hFile = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (hFile == INVALID_HANDLE_VALUE) return false;
  CHashProvider provider;
  bool bRead = provider.StartHash();
  nSize = 0;
  BYTE buffer[16384];
  DWORD nRead = 0;
  // A successful read of 0 bytes marks the end of the file, while a failed read clears bRead. A
  // file of 20000 bytes is read as 16384, 3616 and then 0.
  while (bRead && (bRead = ReadFile(hFile, buffer, sizeof buffer, &nRead, nullptr) != FALSE) && nRead > 0) {
    nSize += nRead;
    bRead = provider.Add(buffer, nRead);
  }
  CloseHandle(hFile);
  BYTE digest[32];
  DWORD nLength = sizeof digest;
  if (!bRead || !CryptGetHashParam(provider.Hash(), HP_HASHVAL, digest, &nLength, 0) || nLength != sizeof digest)
    return false;
  sha256.Empty();
  // Two digits a byte keep leading zeros, so 10 becomes "0a" and the text is 64 characters long.
  for (BYTE b : digest) sha256.AppendFormat("%02x", b);
  return true;
}
