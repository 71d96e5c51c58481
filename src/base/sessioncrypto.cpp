#include "base/sessioncrypto.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr DWORD kExchangeKeyBits = 512;
constexpr DWORD kSessionKeyBits = 128;
constexpr DWORD kProvRsaAes = 24;
constexpr DWORD kResetScratchBytes = 5;

// Positions compare modulo 2^32: nTarget lies ahead of nPosition when the
// distance forward from nPosition to it is below half the range.
bool IsAhead(uint32_t nTarget, uint32_t nPosition) { return int32_t(nTarget - nPosition) > 0; }

}  // namespace

CSessionCrypto::~CSessionCrypto() { ReleaseAll(); }

bool CSessionCrypto::Fail() {
  m_dwLastError = ::GetLastError();
  return false;
}

void CSessionCrypto::DropKey(HCRYPTKEY& hKey) {
  if (hKey) CryptDestroyKey(hKey);
  hKey = 0;
}

void CSessionCrypto::ReleaseAll() {
  DropKey(m_hPacketKey);
  DropKey(m_hReceiveKey);
  DropKey(m_hSendKey);
  DropKey(m_hExchangeKey);
  if (m_hProv) CryptReleaseContext(m_hProv, 0);
  m_hProv = 0;
  m_publicKeyBlob.clear();
}

bool CSessionCrypto::EnsureKeyContainer(LPCTSTR pszContainer, DWORD dwProviderType) {
  LPCSTR pszProvider = dwProviderType == kProvRsaAes ? nullptr : MS_DEF_PROV_A;
  HCRYPTPROV hProv = 0;
  // Another process may create the container between the two attempts;
  // then it is opened once more.
  if (!CryptAcquireContextA(&hProv, pszContainer, pszProvider, dwProviderType, 0) &&
      !CryptAcquireContextA(&hProv, pszContainer, pszProvider, dwProviderType, CRYPT_NEWKEYSET) &&
      (GetLastError() != DWORD(NTE_EXISTS) ||
       !CryptAcquireContextA(&hProv, pszContainer, pszProvider, dwProviderType, 0)))
    return Fail();
  // The exchange pair is made here, in a context of its own, when the
  // container has none yet: Wine's provider stores a new pair only when the
  // context that made it is released, and until then no other context on
  // the container (another object's, or the one acquired next) sees it.
  HCRYPTKEY hKey = 0;
  if (CryptGetUserKey(hProv, AT_KEYEXCHANGE, &hKey) ||
      (::GetLastError() == DWORD(NTE_NO_KEY) &&
       CryptGenKey(hProv, AT_KEYEXCHANGE, kExchangeKeyBits << 16, &hKey)))
    CryptDestroyKey(hKey);
  CryptReleaseContext(hProv, 0);
  return true;
}

bool CSessionCrypto::AcquireContext(LPCTSTR pszContainer, DWORD dwProviderType) {
  if (!EnsureKeyContainer(pszContainer, dwProviderType)) return false;
  if (m_hProv) return false;
  if (!CryptAcquireContextA(&m_hProv, pszContainer, nullptr, dwProviderType, 0)) {
    m_hProv = 0;
    return Fail();
  }
  return true;
}

bool CSessionCrypto::LoadExchangeKey() {
  if (m_hExchangeKey) return true;
  if (CryptGetUserKey(m_hProv, AT_KEYEXCHANGE, &m_hExchangeKey)) return true;
  m_hExchangeKey = 0;
  return Fail();
}

bool CSessionCrypto::PrepareExchangeKey() {
  DropKey(m_hExchangeKey);
  if (!CryptGetUserKey(m_hProv, AT_KEYEXCHANGE, &m_hExchangeKey)) {
    m_hExchangeKey = 0;
    if (::GetLastError() != DWORD(NTE_NO_KEY)) return Fail();
    // The pair stays in the container for later runs; it is not exportable.
    if (!CryptGenKey(m_hProv, AT_KEYEXCHANGE, kExchangeKeyBits << 16, &m_hExchangeKey)) {
      m_hExchangeKey = 0;
      return Fail();
    }
  }
  m_publicKeyBlob.clear();
  DWORD dwLength = 0;
  if (!CryptExportKey(m_hExchangeKey, 0, PUBLICKEYBLOB, 0, nullptr, &dwLength)) return Fail();
  m_publicKeyBlob.resize(dwLength);
  if (!CryptExportKey(m_hExchangeKey, 0, PUBLICKEYBLOB, 0, m_publicKeyBlob.data(), &dwLength)) {
    m_publicKeyBlob.clear();
    return Fail();
  }
  m_publicKeyBlob.resize(dwLength);
  return true;
}

bool CSessionCrypto::GetPublicKeyBlob(BYTE* pBuffer, DWORD dwBufferSize, DWORD* pdwLength) {
  if (!PrepareExchangeKey() || m_publicKeyBlob.empty() || m_publicKeyBlob.size() > dwBufferSize) return false;
  *pdwLength = DWORD(m_publicKeyBlob.size());
  memcpy(pBuffer, m_publicKeyBlob.data(), m_publicKeyBlob.size());
  return true;
}

bool CSessionCrypto::GetPublicKeyHex(CString& strText, int nLimit) {
  if (!PrepareExchangeKey() || m_publicKeyBlob.empty()) return false;
  for (BYTE b : m_publicKeyBlob) {
    strText.AppendFormat("%02x", b);
    if (strText.GetLength() > nLimit) return false;
  }
  return true;
}

bool CSessionCrypto::CreateWrappedKey(const BYTE* pPeerBlob, DWORD dwPeerLength, BYTE* pOut, DWORD dwOutSize,
                                      DWORD* pdwOutLength, HCRYPTKEY* phKey) {
  HCRYPTKEY hPeerKey = 0;
  if (!CryptImportKey(m_hProv, pPeerBlob, dwPeerLength, 0, 0, &hPeerKey)) return Fail();
  bool bDone = false;
  HCRYPTKEY hKey = 0;
  if (!CryptGenKey(m_hProv, CALG_RC4, (kSessionKeyBits << 16) | CRYPT_EXPORTABLE, &hKey)) {
    Fail();
  } else {
    // The new key is handed out even when wrapping it fails.
    *phKey = hKey;
    *pdwOutLength = dwOutSize;
    bDone = CryptExportKey(hKey, hPeerKey, SIMPLEBLOB, 0, pOut, pdwOutLength) || Fail();
  }
  CryptDestroyKey(hPeerKey);
  return bDone;
}

bool CSessionCrypto::CreateSessionKey(const BYTE* pPeerBlob, DWORD dwPeerLength, BYTE* pOut, DWORD dwOutSize,
                                      DWORD* pdwOutLength) {
  HCRYPTKEY hKey = 0;
  const bool bDone = CreateWrappedKey(pPeerBlob, dwPeerLength, pOut, dwOutSize, pdwOutLength, &hKey);
  if (hKey) {
    DropKey(m_hPacketKey);
    m_hPacketKey = hKey;
  }
  return bDone;
}

bool CSessionCrypto::ImportKey(const BYTE* pBlob, DWORD dwLength, HCRYPTKEY* phKey) {
  if (!m_hProv) return false;
  // A session key blob is unwrapped with the container's exchange key.
  // Windows' providers find that key themselves when given none; Wine's
  // refuses a null one (and leaves the last error at 0).
  HCRYPTKEY hUnwrapKey = 0;
  if (dwLength >= sizeof(BLOBHEADER) && reinterpret_cast<const BLOBHEADER*>(pBlob)->bType == SIMPLEBLOB) {
    if (!LoadExchangeKey()) return false;
    hUnwrapKey = m_hExchangeKey;
  }
  HCRYPTKEY hKey = 0;
  if (!CryptImportKey(m_hProv, pBlob, dwLength, hUnwrapKey, 0, &hKey)) return Fail();
  *phKey = hKey;
  return true;
}

bool CSessionCrypto::ImportSessionKey(const BYTE* pBlob, const DWORD* pdwLength) {
  if (!m_hProv) return false;
  // Each import that succeeds replaces the key held in its place.
  bool bAny = false;
  for (HCRYPTKEY* phField : {&m_hPacketKey, &m_hReceiveKey, &m_hSendKey}) {
    HCRYPTKEY hKey = 0;
    if (!ImportKey(pBlob, *pdwLength, &hKey)) continue;
    DropKey(*phField);
    *phField = hKey;
    bAny = true;
  }
  return bAny;
}

bool CSessionCrypto::Encrypt(HCRYPTKEY hKey, BYTE* pData, DWORD* pdwLength, DWORD dwBufferSize, bool bFinal) {
  return CryptEncrypt(hKey, 0, bFinal, 0, pData, pdwLength, dwBufferSize) || Fail();
}

bool CSessionCrypto::Decrypt(HCRYPTKEY hKey, BYTE* pData, DWORD* pdwLength, bool bFinal) {
  return CryptDecrypt(hKey, 0, bFinal, 0, pData, pdwLength) || Fail();
}

bool CSessionCrypto::EncryptPacket(BYTE* pData, DWORD* pdwLength, DWORD dwBufferSize) {
  return Encrypt(m_hPacketKey, pData, pdwLength, dwBufferSize, true);
}

bool CSessionCrypto::DecryptPacket(BYTE* pData, DWORD* pdwLength) {
  return Decrypt(m_hPacketKey, pData, pdwLength, true);
}

bool CSessionCrypto::DestroyKey(HCRYPTKEY hKey) { return CryptDestroyKey(hKey) || Fail(); }

bool CSessionCrypto::Skip(HCRYPTKEY hKey, bool bEncrypt, uint32_t& nPosition, uint32_t nTarget, DWORD dwStep) {
  if (!IsAhead(nTarget, nPosition)) return true;
  std::vector<BYTE> scratch(dwStep);
  while (IsAhead(nTarget, nPosition)) {
    DWORD dwDone = dwStep;
    const bool bOk = bEncrypt ? Encrypt(hKey, scratch.data(), &dwDone, dwStep, false)
                              : Decrypt(hKey, scratch.data(), &dwDone, false);
    if (!bOk) return false;
    nPosition += dwStep;
  }
  return true;
}

int CSessionCrypto::EncryptStream(BYTE* pData, DWORD dwLength, bool bPacketMode, DWORD dwPosition) {
  if (dwLength == 0) return 1;
  DWORD dwDone = dwLength;
  if (bPacketMode) return Encrypt(m_hPacketKey, pData, &dwDone, dwLength, true) ? 1 : 0;
  // A position behind the send position is enciphered at the current one.
  if (!Skip(m_hSendKey, true, m_nSendPosition, dwPosition, dwLength)) return 0;
  m_nSendPosition += dwLength;
  return Encrypt(m_hSendKey, pData, &dwDone, dwLength, false) ? 1 : 0;
}

int CSessionCrypto::DecryptStream(BYTE* pData, DWORD dwLength, bool bPacketMode, DWORD dwPosition) {
  if (dwLength == 0) return 1;
  DWORD dwDone = dwLength;
  if (bPacketMode) return Decrypt(m_hPacketKey, pData, &dwDone, true) ? 1 : 0;
  // Behind the receive position, or too far ahead: refused untouched.
  if (dwPosition != m_nReceivePosition && uint32_t(dwPosition - m_nReceivePosition) >= kMaxReceiveSkip) return 0;
  if (!Skip(m_hReceiveKey, false, m_nReceivePosition, dwPosition, dwLength)) return 0;
  m_nReceivePosition += dwLength;
  return Decrypt(m_hReceiveKey, pData, &dwDone, false) ? 1 : 0;
}

void CSessionCrypto::ResetStreams() {
  // A final-mode pass restarts an RC4 key at the start of its keystream.
  m_nReceivePosition = 0;
  m_nSendPosition = 0;
  BYTE abScratch[kResetScratchBytes] = {};
  DWORD dwLength = sizeof(abScratch);
  if (m_hReceiveKey) CryptDecrypt(m_hReceiveKey, 0, TRUE, 0, abScratch, &dwLength);
  dwLength = sizeof(abScratch);
  if (m_hSendKey) CryptEncrypt(m_hSendKey, 0, TRUE, 0, abScratch, &dwLength, sizeof(abScratch));
}
