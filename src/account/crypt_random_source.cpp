/*
 * Fills buffers with random bytes from one CryptoAPI provider, held for the object's lifetime;
 * without a provider each Fill fails.
 */
#include "account/crypt_random_source.h"

#include <windows.h>
#include <wincrypt.h>

CCryptRandomSource::CCryptRandomSource() {
  HCRYPTPROV hProvider = 0;
  if (CryptAcquireContextA(&hProvider, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT | CRYPT_SILENT))
    m_hProvider = hProvider;
}

CCryptRandomSource::~CCryptRandomSource() {
  if (m_hProvider) CryptReleaseContext(HCRYPTPROV(m_hProvider), 0);
}

bool CCryptRandomSource::Fill(void* pBuffer, size_t nLength) {
  // CryptGenRandom takes a DWORD length, so a longer request is refused, not cut.
  if (!m_hProvider || nLength > 0xFFFFFFFFu) return false;
  return CryptGenRandom(HCRYPTPROV(m_hProvider), DWORD(nLength), static_cast<BYTE*>(pBuffer)) != FALSE;
}
