// Password encipherment against an independent model: RC4 keyed with the
// 16-byte MD5 digest of the phrase (the digests are RFC 1321's test values).
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "base/stringcrypt.h"

namespace {

using Bytes = std::vector<BYTE>;

// Reads the digits two at a time, so "9001" gives 0x90, 0x01 and a 32-digit digest gives the 16
// key bytes. A lone last digit is dropped, and a pair that is not hex makes std::stoi throw.
Bytes FromHex(const char* pszHex) {
  Bytes bytes;
  for (; pszHex[0] && pszHex[1]; pszHex += 2) bytes.push_back(BYTE(std::stoi(std::string(pszHex, 2), nullptr, 16)));
  return bytes;
}

// RC4 as its published description gives it.
Bytes Rc4(const Bytes& key, const Bytes& data) {
  BYTE s[256];
  for (int i = 0; i < 256; ++i) s[i] = BYTE(i);
  // Key setup: the key repeats over the 256 steps, so with 16 bytes step 16 uses key[0] again. The
  // key must not be empty, as its size is the divisor.
  for (int i = 0, j = 0; i < 256; ++i) {
    j = (j + s[i] + key[size_t(i) % key.size()]) & 0xFF;
    std::swap(s[i], s[j]);
  }
  Bytes out(data);
  // Both indices start at zero in each call, so every call begins the keystream at its first byte.
  // Since the keystream is only XORed in, the same function enciphers and deciphers.
  for (size_t n = 0, i = 0, j = 0; n < out.size(); ++n) {
    i = (i + 1) & 0xFF;
    j = (j + s[i]) & 0xFF;
    std::swap(s[i], s[j]);
    out[n] ^= s[(s[i] + s[j]) & 0xFF];
  }
  return out;
}

// Pairs a phrase with its MD5 digest in hex. The model takes its key from the digest and does no
// hashing itself, so a new entry needs a digest obtained independently of the code under test.
struct TPhrase {
  const char* pszPhrase;
  const char* pszMd5;
};
const TPhrase kPhrases[] = {
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
};

class StringCryptTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(SetUpDefaultKeyContainer()); }
};

TEST_F(StringCryptTest, EncryptStringIsRc4OfTheTextAndTerminatorUnderMd5OfThePhrase) {
  // The empty text still yields one enciphered byte, its terminator. The long one has 303
  // characters, 304 bytes with the terminator, which takes the model's index past its wrap at 256
  // and includes bytes above 0x7F.
  const std::string aTexts[] = {"", "secret", std::string(300, 'x') + "\xE9t\xE9"};
  for (const TPhrase& phrase : kPhrases) {
    for (const std::string& text : aTexts) {
      BYTE* pBuffer = nullptr;
      DWORD dwLength = 0;
      ASSERT_TRUE(EncryptString(phrase.pszPhrase, text.c_str(), pBuffer, dwLength));
      const Bytes plain(text.c_str(), text.c_str() + text.size() + 1);
      EXPECT_EQ(Rc4(FromHex(phrase.pszMd5), plain), Bytes(pBuffer, pBuffer + dwLength))
          << phrase.pszPhrase << " / " << text.size();

      // The preset value shows that DecryptString really writes its result: with an empty text, an
      // untouched empty string would pass unnoticed.
      CString strBack = "untouched";
      EXPECT_TRUE(DecryptString(phrase.pszPhrase, pBuffer, dwLength, strBack));
      EXPECT_EQ(text, strBack.Std());
      delete[] pBuffer;
    }
  }
}

TEST_F(StringCryptTest, WrongPhraseDeciphersToSomethingElseWithoutFailing) {
  BYTE* pBuffer = nullptr;
  DWORD dwLength = 0;
  ASSERT_TRUE(EncryptString(kPhrases[0].pszPhrase, "password", pBuffer, dwLength));
  // The other phrase's keystream, applied to the same bytes, and cut at the
  // first zero, as the model predicts.
  Bytes expected = Rc4(FromHex(kPhrases[1].pszMd5), Bytes(pBuffer, pBuffer + dwLength));
  // When no zero turns up, find returns end() and the resize keeps all nine bytes.
  expected.resize(std::find(expected.begin(), expected.end(), 0) - expected.begin());
  CString strOther;
  // RC4 carries no integrity check, so a wrong phrase still reports success and only the text
  // differs.
  EXPECT_TRUE(DecryptString(kPhrases[1].pszPhrase, pBuffer, dwLength, strOther));
  EXPECT_EQ(std::string(expected.begin(), expected.end()), strOther.Std());
  EXPECT_NE(CString("password"), strOther);
  delete[] pBuffer;

  // Bytes without any zero come back whole.
  const Bytes noZero = Rc4(FromHex(kPhrases[0].pszMd5), Bytes{'a', 'b', 'c'});
  CString strWhole;
  EXPECT_TRUE(DecryptString(kPhrases[0].pszPhrase, noZero.data(), DWORD(noZero.size()), strWhole));
  EXPECT_EQ(CString("abc"), strWhole);
}

TEST_F(StringCryptTest, BufferFormsAgreeWithTheModelAndEachOther) {
  const Bytes key = FromHex(kPhrases[0].pszMd5);
  // Zeros at the start and in the middle show that the buffer forms go by the length and do not
  // stop at a terminator.
  const Bytes data = {0x00, 0x01, 0xFE, 0xFF, 0x00, 0x42};
  BYTE* pCopy = nullptr;
  DWORD dwCopy = 0;
  ASSERT_TRUE(EncryptBuffer(kPhrases[0].pszPhrase, data.data(), DWORD(data.size()), pCopy, dwCopy));
  EXPECT_EQ(Rc4(key, data), Bytes(pCopy, pCopy + dwCopy));

  Bytes inPlace = data;
  ASSERT_TRUE(EncryptBufferInPlace(kPhrases[0].pszPhrase, inPlace.data(), DWORD(inPlace.size())));
  EXPECT_EQ(Bytes(pCopy, pCopy + dwCopy), inPlace);
  ASSERT_TRUE(DecryptBufferInPlace(kPhrases[0].pszPhrase, inPlace.data(), DWORD(inPlace.size())));
  EXPECT_EQ(data, inPlace);

  BYTE* pPlain = nullptr;
  DWORD dwPlain = 0;
  ASSERT_TRUE(DecryptBuffer(kPhrases[0].pszPhrase, pCopy, dwCopy, pPlain, dwPlain));
  EXPECT_EQ(data, Bytes(pPlain, pPlain + dwPlain));
  delete[] pCopy;
  delete[] pPlain;

  // The reusable key gives the same keystream on every pass.
  CPhraseKey phraseKey;
  Bytes before(data);
  EXPECT_FALSE(phraseKey.Encrypt(before.data(), DWORD(before.size())));
  ASSERT_TRUE(phraseKey.Init(kPhrases[0].pszPhrase));
  // Four operations run on one key. If the cipher state carried over, the Decrypt after a six-byte
  // Encrypt would start at keystream byte 6 and not restore the data.
  for (int nPass = 0; nPass < 2; ++nPass) {
    Bytes pass(data);
    ASSERT_TRUE(phraseKey.Encrypt(pass.data(), DWORD(pass.size())));
    EXPECT_EQ(Rc4(key, data), pass);
    ASSERT_TRUE(phraseKey.Decrypt(pass.data(), DWORD(pass.size())));
    EXPECT_EQ(data, pass);
  }
  phraseKey.Release();
  EXPECT_FALSE(phraseKey.Decrypt(before.data(), DWORD(before.size())));
}

TEST_F(StringCryptTest, BuildPhrasesArePrintableAndDistinct) {
  const CString strAccount = GetAccountKeyPhrase(), strProxy = GetProxyKeyPhrase();
  EXPECT_FALSE(strAccount.IsEmpty());
  EXPECT_FALSE(strProxy.IsEmpty());
  EXPECT_NE(strAccount, strProxy);
  // isgraph also rejects spaces. The BYTE cast keeps characters above 0x7F from reaching it as
  // negative values, for which its behaviour is undefined.
  for (const CString* pPhrase : {&strAccount, &strProxy})
    for (int i = 0; i < pPhrase->GetLength(); ++i) EXPECT_TRUE(isgraph(BYTE(pPhrase->GetAt(i))));
}

TEST(RandomNonZero, StaysWithinSixteenBitsAndVaries) {
  std::set<unsigned> seen;
  for (int i = 0; i < 1000; ++i) {
    const unsigned n = GetRandomNonZero();
    ASSERT_GE(n, 1u);
    ASSERT_LE(n, 65535u);
    seen.insert(n);
  }
  // A uniform draw of 1000 from 65535 values repeats only about eight times, so the bound leaves a
  // wide margin against chance failures.
  EXPECT_GT(seen.size(), 500u);
}

TEST_F(StringCryptTest, DefaultContainerSetUpKeepsItsKeys) {
  // Run twice: the second run finds both pairs and replaces neither.
  auto publicKey = [](DWORD dwKeySpec) {
    HCRYPTPROV hProv = 0;
    HCRYPTKEY hKey = 0;
    Bytes blob(1024);
    // Goes in as the buffer's capacity and comes back as the blob's real size, to which the vector
    // is then cut.
    DWORD dwLength = DWORD(blob.size());
    EXPECT_TRUE(CryptAcquireContextA(&hProv, nullptr, nullptr, PROV_RSA_FULL, 0));
    EXPECT_TRUE(CryptGetUserKey(hProv, dwKeySpec, &hKey));
    EXPECT_TRUE(CryptExportKey(hKey, 0, PUBLICKEYBLOB, 0, blob.data(), &dwLength));
    blob.resize(dwLength);
    // The key handle belongs to the provider context, so it is destroyed before the context is
    // released.
    CryptDestroyKey(hKey);
    CryptReleaseContext(hProv, 0);
    return blob;
  };
  ASSERT_TRUE(SetUpDefaultKeyContainer());
  const Bytes signature = publicKey(AT_SIGNATURE), exchange = publicKey(AT_KEYEXCHANGE);
  ASSERT_TRUE(SetUpDefaultKeyContainer());
  EXPECT_EQ(signature, publicKey(AT_SIGNATURE));
  EXPECT_EQ(exchange, publicKey(AT_KEYEXCHANGE));
  EXPECT_NE(signature, exchange);
}

}  // namespace
