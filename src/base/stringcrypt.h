// Passwords kept unreadable: RC4 under a key derived from the MD5 hash of a
// key phrase, through CryptoAPI.
//
// The key is CryptDeriveKey(CALG_RC4) of an MD5 hash of the phrase's
// characters, exportable, with the provider's default key length (128 bits
// for the default RSA_FULL providers), so the same phrase always gives the
// same key. An enciphered string is the text's bytes and its terminating
// zero, enciphered in one final RC4 pass from the start of the keystream: it
// is as long as the text plus one and carries no check value, so deciphering
// with a wrong phrase "succeeds" with garbage.
//
// Every function opens the user's default key container with the default
// RSA_FULL provider and releases it before returning; without that
// container every function but SetUpDefaultKeyContainer fails. Nothing here
// throws or logs, and no state is kept between calls, so any thread may call.
#pragma once

#include <windows.h>
#include <wincrypt.h>

#include "afx/afxstr.h"
#include "base/hextext.h"

// The two key phrases of the build (see the PHONARO_*_KEY_PHRASE settings):
// the account phrase protects the stored account password, the proxy phrase
// the stored proxy password.
LPCTSTR GetAccountKeyPhrase();
LPCTSTR GetProxyKeyPhrase();

// Makes sure the user's default key container exists with a signature pair
// and a key-exchange pair; creates what is missing.
bool SetUpDefaultKeyContainer();

// Enciphers the text and its terminator into a new array (freed by the
// caller with delete[]); on failure pBuffer is null and dwLength 0.
bool EncryptString(LPCTSTR pszPhrase, LPCTSTR pszText, BYTE*& pBuffer, DWORD& dwLength);
// Deciphers and takes the bytes up to the first zero (all of them without
// one); on failure strText keeps its value.
bool DecryptString(LPCTSTR pszPhrase, const BYTE* pData, DWORD dwLength, CString& strText);

// The same for raw bytes: the copy has exactly the given length. On failure
// the copy is null and its length 0.
bool EncryptBuffer(LPCTSTR pszPhrase, const BYTE* pData, DWORD dwLength, BYTE*& pBuffer, DWORD& dwOutLength);
bool DecryptBuffer(LPCTSTR pszPhrase, const BYTE* pData, DWORD dwLength, BYTE*& pBuffer, DWORD& dwOutLength);
bool EncryptBufferInPlace(LPCTSTR pszPhrase, BYTE* pData, DWORD dwLength);
bool DecryptBufferInPlace(LPCTSTR pszPhrase, BYTE* pData, DWORD dwLength);

// A pseudo-random number from 1 to 65535 (the run-time generator, seeded with
// the time on first use). Not for anything secret.
unsigned GetRandomNonZero();

// A phrase key kept for repeated use: provider context, MD5 hash and RC4 key.
class CPhraseKey {
 public:
  CPhraseKey() = default;
  CPhraseKey(const CPhraseKey&) = delete;
  CPhraseKey& operator=(const CPhraseKey&) = delete;
  ~CPhraseKey() { Release(); }

  // Derives the key of the phrase, creating the default container when it
  // is missing; false (holding nothing) on failure.
  bool Init(LPCTSTR pszPhrase) { return Derive(pszPhrase, true); }
  // One final-mode RC4 pass in place with the held key; false without one.
  bool Encrypt(BYTE* pData, DWORD dwLength);
  bool Decrypt(BYTE* pData, DWORD dwLength);
  void Release();

 protected:
  // Init, creating the default container only when asked to.
  bool Derive(LPCTSTR pszPhrase, bool bCreateContainer);

 private:
  HCRYPTPROV m_hProv = 0;
  HCRYPTKEY m_hKey = 0;
  HCRYPTHASH m_hHash = 0;
};
