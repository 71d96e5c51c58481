/*
 * Enciphers and deciphers strings and byte buffers under an RC4 key derived from a phrase. The
 * string and buffer functions build a short-lived CStringKey, run one pass and let its destructor
 * release the provider handles. CipherCopy works on a new array and hands it over only on success,
 * while CipherInPlace changes the caller's bytes. Neither creates the default key container, so it
 * must already exist, through SetUpDefaultKeyContainer or CPhraseKey::Init.
 */
#include "base/stringcrypt.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>

#include "base/keyphrases.h"

LPCTSTR GetAccountKeyPhrase() { return PHONARO_ACCOUNT_KEY_PHRASE; }
LPCTSTR GetProxyKeyPhrase() { return PHONARO_PROXY_KEY_PHRASE; }

namespace {

// The key of the string functions, which never create the container.
class CStringKey : public CPhraseKey {
 public:
  bool Init(LPCTSTR pszPhrase) { return Derive(pszPhrase, false); }
};

// Makes sure the container holds a key pair of the kind; generates one when
// the container reports none.
bool EnsureUserKey(HCRYPTPROV hProv, DWORD dwKeySpec) {
  HCRYPTKEY hKey = 0;
  if (!CryptGetUserKey(hProv, dwKeySpec, &hKey)) {
    // Generating a pair replaces one already in the container, so any error other than "no key"
    // ends here instead of leading to CryptGenKey.
    if (GetLastError() != DWORD(NTE_NO_KEY) || !CryptGenKey(hProv, dwKeySpec, 0, &hKey)) return false;
  }
  // This frees the handle only; the pair stays in the container.
  CryptDestroyKey(hKey);
  return true;
}

// Copies the bytes into a new array and runs one pass over it; on failure
// hands out nothing.
bool CipherCopy(LPCTSTR pszPhrase, const BYTE* pData, DWORD dwLength, bool bEncrypt, BYTE*& pBuffer,
                DWORD& dwOutLength) {
  pBuffer = nullptr;
  dwOutLength = 0;
  CStringKey key;
  if (!key.Init(pszPhrase)) return false;
  // An empty input still gets one byte, so success always hands out a non-null array to free, with
  // dwOutLength 0.
  BYTE* pCopy = new (std::nothrow) BYTE[dwLength ? dwLength : 1];
  if (!pCopy) return false;
  // With length 0 pData may be null, which memcpy does not allow.
  if (dwLength) memcpy(pCopy, pData, dwLength);
  if (!(bEncrypt ? key.Encrypt(pCopy, dwLength) : key.Decrypt(pCopy, dwLength))) {
    delete[] pCopy;
    return false;
  }
  pBuffer = pCopy;
  dwOutLength = dwLength;
  return true;
}

bool CipherInPlace(LPCTSTR pszPhrase, BYTE* pData, DWORD dwLength, bool bEncrypt) {
  CStringKey key;
  // When the key cannot be derived, the data is left untouched.
  return key.Init(pszPhrase) && (bEncrypt ? key.Encrypt(pData, dwLength) : key.Decrypt(pData, dwLength));
}

}  // namespace

bool SetUpDefaultKeyContainer() {
  HCRYPTPROV hProv = 0;
  // Another process may create the container between the two attempts;
  // then it is opened once more.
  if (!CryptAcquireContextA(&hProv, nullptr, nullptr, PROV_RSA_FULL, 0) &&
      !CryptAcquireContextA(&hProv, nullptr, MS_DEF_PROV_A, PROV_RSA_FULL, CRYPT_NEWKEYSET) &&
      (GetLastError() != DWORD(NTE_EXISTS) || !CryptAcquireContextA(&hProv, nullptr, nullptr, PROV_RSA_FULL, 0)))
    return false;
  // The key-exchange pair is tried only after the signature pair is there; the context is released
  // either way.
  const bool bReady = EnsureUserKey(hProv, AT_SIGNATURE) && EnsureUserKey(hProv, AT_KEYEXCHANGE);
  CryptReleaseContext(hProv, 0);
  return bReady;
}

bool EncryptString(LPCTSTR pszPhrase, LPCTSTR pszText, BYTE*& pBuffer, DWORD& dwLength) {
  if (!pszText) pszText = "";
  // The terminator is enciphered too: "abc" gives 4 bytes, and a null or empty text gives 1.
  return CipherCopy(pszPhrase, reinterpret_cast<const BYTE*>(pszText), DWORD(strlen(pszText) + 1), true, pBuffer,
                    dwLength);
}

bool DecryptString(LPCTSTR pszPhrase, const BYTE* pData, DWORD dwLength, CString& strText) {
  BYTE* pPlain = nullptr;
  DWORD dwPlain = 0;
  if (!CipherCopy(pszPhrase, pData, dwLength, false, pPlain, dwPlain)) return false;
  const void* pZero = memchr(pPlain, 0, dwPlain);
  // The bytes 'a', 'b', 0, 'x' give a length of 2.
  const DWORD dwText = pZero ? DWORD(static_cast<const BYTE*>(pZero) - pPlain) : dwPlain;
  strText = CString(reinterpret_cast<LPCTSTR>(pPlain), int(dwText));
  // Wiped before it is freed, so that the plain text does not stay behind in the heap.
  SecureZeroMemory(pPlain, dwPlain);
  delete[] pPlain;
  return true;
}

bool EncryptBuffer(LPCTSTR pszPhrase, const BYTE* pData, DWORD dwLength, BYTE*& pBuffer, DWORD& dwOutLength) {
  return CipherCopy(pszPhrase, pData, dwLength, true, pBuffer, dwOutLength);
}

bool DecryptBuffer(LPCTSTR pszPhrase, const BYTE* pData, DWORD dwLength, BYTE*& pBuffer, DWORD& dwOutLength) {
  return CipherCopy(pszPhrase, pData, dwLength, false, pBuffer, dwOutLength);
}

bool EncryptBufferInPlace(LPCTSTR pszPhrase, BYTE* pData, DWORD dwLength) {
  return CipherInPlace(pszPhrase, pData, dwLength, true);
}

bool DecryptBufferInPlace(LPCTSTR pszPhrase, BYTE* pData, DWORD dwLength) {
  return CipherInPlace(pszPhrase, pData, dwLength, false);
}

unsigned GetRandomNonZero() {
  static std::atomic<bool> s_bSeeded{false};
  // exchange returns the previous value, so the first call alone sees false and seeds.
  if (!s_bSeeded.exchange(true)) srand(unsigned(time(nullptr)));
  unsigned nValue;
  do {
    nValue = unsigned(rand());
    // rand() of the Microsoft run-time yields 15 bits; the shift reaches bit 15 and the second
    // call can fill bit 0. Results of 0x4000 and 1 give 0x8001.
    nValue = ((nValue << 1) | unsigned(rand())) & 0xFFFF;
  } while (nValue == 0);
  return nValue;
}

bool CPhraseKey::Derive(LPCTSTR pszPhrase, bool bCreateContainer) {
  // An object can be derived again; the old key is gone even if the new derivation fails.
  Release();
  if (!CryptAcquireContextA(&m_hProv, nullptr, nullptr, PROV_RSA_FULL, 0)) {
    m_hProv = 0;
    // Only a missing key set leads to creation, and only on request. NTE_EXISTS means another
    // process created the container in the meantime, so it is opened instead.
    if (!bCreateContainer || GetLastError() != DWORD(NTE_BAD_KEYSET) ||
        (!CryptAcquireContextA(&m_hProv, nullptr, nullptr, PROV_RSA_FULL, CRYPT_NEWKEYSET) &&
         (GetLastError() != DWORD(NTE_EXISTS) || !CryptAcquireContextA(&m_hProv, nullptr, nullptr, PROV_RSA_FULL, 0)))) {
      m_hProv = 0;
      return false;
    }
  }
  // A null phrase is hashed as an empty one; the terminator is not part of the hash.
  const DWORD dwPhraseLength = DWORD(strlen(pszPhrase ? pszPhrase : ""));
  if (!CryptCreateHash(m_hProv, CALG_MD5, 0, 0, &m_hHash) ||
      !CryptHashData(m_hHash, reinterpret_cast<const BYTE*>(pszPhrase ? pszPhrase : ""), dwPhraseLength, 0) ||
      !CryptDeriveKey(m_hProv, CALG_RC4, m_hHash, CRYPT_EXPORTABLE, &m_hKey)) {
    Release();
    return false;
  }
  return true;
}

bool CPhraseKey::Encrypt(BYTE* pData, DWORD dwLength) {
  DWORD dwDone = dwLength;
  // RC4 output is as long as its input, so the buffer size equals the data length. The final flag
  // makes the next call with the held key start the keystream afresh.
  return m_hKey && CryptEncrypt(m_hKey, 0, TRUE, 0, pData, &dwDone, dwLength);
}

bool CPhraseKey::Decrypt(BYTE* pData, DWORD dwLength) {
  DWORD dwDone = dwLength;
  return m_hKey && CryptDecrypt(m_hKey, 0, TRUE, 0, pData, &dwDone);
}

void CPhraseKey::Release() {
  // Key and hash belong to the provider context and must go before it. Zeroing the members
  // afterwards lets Derive and the destructor both call this.
  if (m_hKey) CryptDestroyKey(m_hKey);
  if (m_hHash) CryptDestroyHash(m_hHash);
  if (m_hProv) CryptReleaseContext(m_hProv, 0);
  m_hKey = 0;
  m_hHash = 0;
  m_hProv = 0;
}
