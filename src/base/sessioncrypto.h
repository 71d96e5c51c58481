// CSessionCrypto: the client's key object for enciphered signalling and
// media, over CryptoAPI.
//
// It holds a provider context on a named key container whose RSA
// key-exchange pair (512 bits) stays in the user's key store from one run to
// the next, the pair's exported public key, and up to three RC4 keys that
// carry one 128-bit session key: the packet key, the receive stream key and
// the send stream key.
//
// Key exchange: one side hands out its public key (a PUBLICKEYBLOB, or its
// bytes as lower-case hexadecimal text); the other side makes a fresh
// session key and returns it wrapped for that public key (a SIMPLEBLOB,
// PKCS #1 v1.5), which the first side imports.
//
// Traffic: packet mode enciphers every packet from the start of the packet
// key's keystream; stream mode keeps one keystream per direction and a byte
// position in it, skipping keystream to reach the position a packet names.
//
// Calling order: constructor, AcquireContext, then GetPublicKeyBlob or
// GetPublicKeyHex (and later ImportSessionKey of the answer), or
// CreateSessionKey (the answering side), or ImportSessionKey of a blob held
// elsewhere; ResetStreams before stream mode; EncryptStream / DecryptStream.
//
// Failures are results; when a CryptoAPI call failed, GetLastError returns
// its system error code. The object takes no lock (its owners serialise
// calls) and never logs: no key material leaves it except as the blobs above.
#pragma once

#include <windows.h>
#include <wincrypt.h>

#include <cstdint>
#include <vector>

#include "afx/afxstr.h"

class CSessionCrypto {
 public:
  // The container and provider type every user passes.
  static constexpr char kContainerName[] = "P2P Phonaro";
  static constexpr DWORD kProviderType = PROV_RSA_FULL;
  // A receive position this far or farther ahead is refused.
  static constexpr uint32_t kMaxReceiveSkip = 4800000;

  CSessionCrypto() = default;
  CSessionCrypto(const CSessionCrypto&) = delete;
  CSessionCrypto& operator=(const CSessionCrypto&) = delete;
  ~CSessionCrypto();

  // Makes sure the container exists, then acquires it with the type's
  // default provider. False when a context is already held (it stays).
  bool AcquireContext(LPCTSTR pszContainer, DWORD dwProviderType);

  // The exchange key's PUBLICKEYBLOB (84 bytes for 512 bits); the pair is
  // generated the first time the container is asked for it.
  bool GetPublicKeyBlob(BYTE* pBuffer, DWORD dwBufferSize, DWORD* pdwLength);
  // Appends the blob's bytes as two lower-case hexadecimal digits each;
  // false as soon as the text would pass nLimit characters (the digits
  // appended so far stay).
  bool GetPublicKeyHex(CString& strText, int nLimit);

  // The answering side: a new exportable 128-bit RC4 key becomes the packet
  // key, and its SIMPLEBLOB wrapped for the peer's PUBLICKEYBLOB goes to the
  // out buffer.
  bool CreateSessionKey(const BYTE* pPeerBlob, DWORD dwPeerLength, BYTE* pOut, DWORD dwOutSize,
                        DWORD* pdwOutLength);
  // Imports the SIMPLEBLOB, unwrapped with the container's exchange key, as
  // the packet key and both stream keys (three independent keystreams of
  // one key). True when at least one import succeeded.
  bool ImportSessionKey(const BYTE* pBlob, const DWORD* pdwLength);

  // Packet mode (bPacketMode): one final pass with the packet key, the
  // position ignored. Stream mode: the send (receive) stream key at byte
  // position dwPosition of its keystream. 1 on success, 0 on failure. A
  // zero-length buffer returns 1 at once and changes nothing.
  int EncryptStream(BYTE* pData, DWORD dwLength, bool bPacketMode, DWORD dwPosition);
  int DecryptStream(BYTE* pData, DWORD dwLength, bool bPacketMode, DWORD dwPosition);
  // Both stream keys back to the start of their keystreams, positions 0.
  void ResetStreams();

  DWORD GetLastError() const { return m_dwLastError; }

  // General forms beside the ones above.
  bool EncryptPacket(BYTE* pData, DWORD* pdwLength, DWORD dwBufferSize);
  bool DecryptPacket(BYTE* pData, DWORD* pdwLength);
  bool Encrypt(HCRYPTKEY hKey, BYTE* pData, DWORD* pdwLength, DWORD dwBufferSize, bool bFinal);
  bool Decrypt(HCRYPTKEY hKey, BYTE* pData, DWORD* pdwLength, bool bFinal);
  // Imports a blob into a caller's handle (a SIMPLEBLOB is unwrapped with the
  // container's exchange key); false without a context. The handle is
  // written only on success; what it held before is the caller's.
  bool ImportKey(const BYTE* pBlob, DWORD dwLength, HCRYPTKEY* phKey);
  // CreateSessionKey with the new key going to the caller's handle (also
  // when wrapping it fails).
  bool CreateWrappedKey(const BYTE* pPeerBlob, DWORD dwPeerLength, BYTE* pOut, DWORD dwOutSize,
                        DWORD* pdwOutLength, HCRYPTKEY* phKey);
  bool DestroyKey(HCRYPTKEY hKey);

 private:
  bool EnsureKeyContainer(LPCTSTR pszContainer, DWORD dwProviderType);
  bool PrepareExchangeKey();
  // The exchange key handle, fetched from the container when not yet held.
  bool LoadExchangeKey();
  void ReleaseAll();
  // Records the calling thread's last error and returns false.
  bool Fail();
  // Runs dwLength bytes of keystream through the key in steps of dwStep
  // while the position lies behind dwTarget (modulo 2^32).
  bool Skip(HCRYPTKEY hKey, bool bEncrypt, uint32_t& nPosition, uint32_t nTarget, DWORD dwStep);
  static void DropKey(HCRYPTKEY& hKey);

  std::vector<BYTE> m_publicKeyBlob;
  HCRYPTPROV m_hProv = 0;
  HCRYPTKEY m_hPacketKey = 0;
  HCRYPTKEY m_hExchangeKey = 0;
  DWORD m_dwLastError = 0;
  HCRYPTKEY m_hReceiveKey = 0;
  HCRYPTKEY m_hSendKey = 0;
  uint32_t m_nReceivePosition = 0;
  uint32_t m_nSendPosition = 0;
};
