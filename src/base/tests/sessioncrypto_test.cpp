// CSessionCrypto against an independent OpenSSL peer: the peer reads our
// public key in both wire forms, wraps session keys for it and unwraps the
// ones we wrap for it, and applies the RC4 keystream at any offset, so every
// packet and stream byte we produce or accept is checked by the other side.
#include <winsock2.h>

#include <gtest/gtest.h>

#include <string>

#include "base/sessioncrypto.h"
#include "cryptopeer.h"

namespace {

using cryptopeer::Bytes;

constexpr char kContainer[] = "Phonaro test session keys";
constexpr DWORD kBlobBuffer = 100;

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

Bytes Pattern(size_t nLength, uint8_t nSeed) {
  Bytes data(nLength);
  for (size_t i = 0; i < nLength; ++i) data[i] = uint8_t(nSeed + i * 7);
  return data;
}

class SessionCryptoTest : public testing::Test {
 protected:
  static void TearDownTestSuite() {
    HCRYPTPROV hProv = 0;
    CryptAcquireContextA(&hProv, kContainer, nullptr, PROV_RSA_FULL, CRYPT_DELETEKEYSET);
  }

  void SetUp() override {
    std::string error;
    ASSERT_TRUE(m_peer.Start(error)) << error;
    ASSERT_TRUE(m_crypto.AcquireContext(kContainer, PROV_RSA_FULL)) << m_crypto.GetLastError();
  }

  static Bytes PublicKey(CSessionCrypto& crypto) {
    Bytes blob(kBlobBuffer);
    DWORD dwLength = 0;
    EXPECT_TRUE(crypto.GetPublicKeyBlob(blob.data(), DWORD(blob.size()), &dwLength)) << crypto.GetLastError();
    blob.resize(dwLength);
    return blob;
  }

  // The peer makes a session key for our public key, and we import it.
  void TakeSessionKeyFromPeer(CSessionCrypto& crypto) {
    const Bytes simpleBlob = m_peer.WrapSessionKeyFor(PublicKey(crypto));
    ASSERT_EQ(76u, simpleBlob.size());
    const DWORD dwLength = DWORD(simpleBlob.size());
    ASSERT_TRUE(crypto.ImportSessionKey(simpleBlob.data(), &dwLength)) << crypto.GetLastError();
  }

  // Our packets and the peer's, both ways, in packet mode.
  void ExpectPacketsBothWays(CSessionCrypto& crypto) {
    const Bytes plain = Pattern(33, 1);
    Bytes first = plain, second = plain;
    ASSERT_EQ(1, crypto.EncryptStream(first.data(), DWORD(first.size()), true, 12345));
    ASSERT_EQ(1, crypto.EncryptStream(second.data(), DWORD(second.size()), true, 0));
    EXPECT_EQ(first, second);  // every packet starts the keystream afresh
    EXPECT_NE(plain, first);
    EXPECT_EQ(plain, m_peer.ApplyKeystream(0, first));

    Bytes fromPeer1 = m_peer.ApplyKeystream(0, Pattern(20, 9));
    Bytes fromPeer2 = m_peer.ApplyKeystream(0, Pattern(40, 3));
    ASSERT_EQ(1, crypto.DecryptStream(fromPeer2.data(), DWORD(fromPeer2.size()), true, 0));
    ASSERT_EQ(1, crypto.DecryptStream(fromPeer1.data(), DWORD(fromPeer1.size()), true, 0));
    EXPECT_EQ(Pattern(20, 9), fromPeer1);
    EXPECT_EQ(Pattern(40, 3), fromPeer2);
  }

  // Sends one stream packet at a position and checks the offset at which the
  // peer finds its plaintext.
  void ExpectSent(uint32_t nPosition, uint32_t nExpectedOffset, size_t nLength = 160) {
    const Bytes plain = Pattern(nLength, uint8_t(nPosition));
    Bytes data = plain;
    ASSERT_EQ(1, m_crypto.EncryptStream(data.data(), DWORD(data.size()), false, nPosition));
    EXPECT_EQ(plain, m_peer.ApplyKeystream(nExpectedOffset, data)) << "position " << nPosition;
  }

  // Receives what the peer enciphered at an offset, announced at a position.
  int Receive(uint32_t nPeerOffset, uint32_t nPosition, bool bExpectPlain, size_t nLength = 160) {
    const Bytes plain = Pattern(nLength, uint8_t(nPeerOffset + 1));
    const Bytes cipher = m_peer.ApplyKeystream(nPeerOffset, plain);
    Bytes data = cipher;
    const int nResult = m_crypto.DecryptStream(data.data(), DWORD(data.size()), false, nPosition);
    EXPECT_EQ(bExpectPlain ? plain : cipher, data) << "position " << nPosition;
    return nResult;
  }

  cryptopeer::CPeer m_peer;
  CSessionCrypto m_crypto;
};

TEST_F(SessionCryptoTest, PublicKeyGoesOutAsBlobAndTextThatThePeerReads) {
  const Bytes blob = PublicKey(m_crypto);
  ASSERT_EQ(84u, blob.size());
  // PUBLICKEYBLOB, version 2, RSA key exchange, "RSA1", 512 bits.
  EXPECT_EQ((Bytes{0x06, 0x02, 0x00, 0x00, 0x00, 0xA4, 0x00, 0x00, 'R', 'S', 'A', '1', 0x00, 0x02, 0x00, 0x00}),
            Bytes(blob.begin(), blob.begin() + 16));

  Bytes small(50);
  DWORD dwLength = 0;
  EXPECT_FALSE(m_crypto.GetPublicKeyBlob(small.data(), DWORD(small.size()), &dwLength));

  CString strHex;
  ASSERT_TRUE(m_crypto.GetPublicKeyHex(strHex, 507));
  EXPECT_EQ(168, strHex.GetLength());
  EXPECT_EQ(CString("0602"), strHex.Left(4));
  CString strExpected;
  for (uint8_t b : blob) strExpected.AppendFormat("%02x", b);
  EXPECT_EQ(strExpected, strHex);
  CString strShort;
  EXPECT_FALSE(m_crypto.GetPublicKeyHex(strShort, 100));
  EXPECT_EQ(strExpected.Left(102), strShort);  // the digits appended before the limit stay

  // The peer takes both forms; each answer imports.
  TakeSessionKeyFromPeer(m_crypto);
  ExpectPacketsBothWays(m_crypto);
  const Bytes fromText = m_peer.WrapSessionKeyFor(Text("PK:" + strHex.Std() + ";"));
  ASSERT_EQ(76u, fromText.size());
  EXPECT_EQ((Bytes{0x01, 0x02, 0x00, 0x00, 0x01, 0x68, 0x00, 0x00, 0x00, 0xA4, 0x00, 0x00}),
            Bytes(fromText.begin(), fromText.begin() + 12));
  CSessionCrypto other;
  ASSERT_TRUE(other.AcquireContext(kContainer, PROV_RSA_FULL));
  const DWORD dwText = DWORD(fromText.size());
  ASSERT_TRUE(other.ImportSessionKey(fromText.data(), &dwText)) << other.GetLastError();
  ExpectPacketsBothWays(other);
}

TEST_F(SessionCryptoTest, AnsweringSideWrapsAKeyThePeerUnwraps) {
  const Bytes peerKey = m_peer.GenerateKeyPair();
  ASSERT_EQ(84u, peerKey.size());
  Bytes wrapped(kBlobBuffer);
  DWORD dwLength = 0;
  ASSERT_TRUE(m_crypto.CreateSessionKey(peerKey.data(), DWORD(peerKey.size()), wrapped.data(),
                                        DWORD(wrapped.size()), &dwLength))
      << m_crypto.GetLastError();
  ASSERT_EQ(76u, dwLength);
  wrapped.resize(dwLength);
  m_peer.UnwrapSessionKey(wrapped);
  ExpectPacketsBothWays(m_crypto);

  // A blob that is no public key, and an answer buffer too small.
  Bytes garbage = peerKey;
  garbage[0] = 0x42;
  Bytes out(kBlobBuffer);
  EXPECT_FALSE(m_crypto.CreateSessionKey(garbage.data(), DWORD(garbage.size()), out.data(), DWORD(out.size()),
                                         &dwLength));
  EXPECT_NE(0u, m_crypto.GetLastError());
  EXPECT_FALSE(m_crypto.CreateSessionKey(peerKey.data(), DWORD(peerKey.size()), out.data(), 50, &dwLength));
  EXPECT_NE(0u, m_crypto.GetLastError());
}

TEST_F(SessionCryptoTest, StreamsFollowTheirPositionsBothWays) {
  TakeSessionKeyFromPeer(m_crypto);
  m_crypto.ResetStreams();
  const uint32_t L = 160;

  // Sending: in order, a jump ahead (skipping whole steps), a position
  // behind (enciphered at the current offset), an empty buffer (nothing).
  ExpectSent(0, 0);
  ExpectSent(L, L);
  ExpectSent(10 * L, 10 * L);
  ExpectSent(0, 11 * L);
  EXPECT_EQ(1, m_crypto.EncryptStream(nullptr, 0, false, 50 * L));
  ExpectSent(12 * L, 12 * L);
  ExpectSent(13 * L + 10, 13 * L + 20, 20);  // off the step grid: the skip overshoots by whole steps
  m_crypto.ResetStreams();
  ExpectSent(0, 0);

  // Receiving: in order and a jump; a position behind or 4,800,000 bytes
  // ahead is refused and changes nothing; 4,799,999 ahead is carried out in
  // whole steps, so it ends on the step beyond.
  EXPECT_EQ(1, Receive(0, 0, true));
  EXPECT_EQ(1, Receive(L, L, true));
  EXPECT_EQ(1, Receive(10 * L, 10 * L, true));
  EXPECT_EQ(0, Receive(0, 0, false));
  EXPECT_EQ(0, Receive(11 * L + CSessionCrypto::kMaxReceiveSkip, 11 * L + CSessionCrypto::kMaxReceiveSkip, false));
  EXPECT_EQ(1, m_crypto.DecryptStream(nullptr, 0, false, 0));
  EXPECT_EQ(1, Receive(11 * L, 11 * L, true));
  const uint32_t nFar = 12 * L + CSessionCrypto::kMaxReceiveSkip - 1;
  EXPECT_EQ(1, Receive(12 * L + 30000 * L, nFar, true));
}

TEST_F(SessionCryptoTest, ContextsKeysAndReplacement) {
  // A second acquisition is refused and the first context stays usable.
  EXPECT_FALSE(m_crypto.AcquireContext(kContainer, PROV_RSA_FULL));
  const Bytes blob = PublicKey(m_crypto);
  ASSERT_FALSE(blob.empty());

  // The pair lives in the container: another object sees the same key.
  CSessionCrypto second;
  ASSERT_TRUE(second.AcquireContext(kContainer, PROV_RSA_FULL));
  EXPECT_EQ(blob, PublicKey(second));

  // Without a context or a key nothing works.
  CSessionCrypto empty;
  Bytes buffer(kBlobBuffer);
  DWORD dwLength = 0;
  EXPECT_FALSE(empty.GetPublicKeyBlob(buffer.data(), DWORD(buffer.size()), &dwLength));
  const DWORD dwBlob = DWORD(blob.size());
  EXPECT_FALSE(empty.ImportSessionKey(blob.data(), &dwBlob));
  Bytes data = Pattern(10, 0);
  EXPECT_EQ(0, empty.EncryptStream(data.data(), DWORD(data.size()), true, 0));
  EXPECT_EQ(0, m_crypto.DecryptStream(data.data(), DWORD(data.size()), false, 0));

  // A damaged session key blob is refused with the provider's error.
  Bytes damaged = m_peer.WrapSessionKeyFor(blob);
  damaged[20] ^= 0xFF;
  const DWORD dwDamaged = DWORD(damaged.size());
  EXPECT_FALSE(m_crypto.ImportSessionKey(damaged.data(), &dwDamaged));
  EXPECT_NE(0u, m_crypto.GetLastError());

  // A second session key replaces all three keys: packets and both streams
  // follow the peer's newest key.
  TakeSessionKeyFromPeer(m_crypto);
  TakeSessionKeyFromPeer(m_crypto);
  ExpectPacketsBothWays(m_crypto);
  m_crypto.ResetStreams();
  ExpectSent(0, 0);
  EXPECT_EQ(1, Receive(0, 0, true));
}

}  // namespace
