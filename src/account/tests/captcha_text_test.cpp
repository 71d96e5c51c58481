// The captcha text: which characters it draws, and that only a digest of
// it stays to check typed texts against.
#include <gtest/gtest.h>

#include <cstring>

#include "account/captcha_text.h"
#include "account/tests/fixed_random_source.h"

namespace {

// Draws values 0, 1, 2, ... so that every code the generator can make
// comes up in order.
class CCountingSource : public IRandomSource {
 public:
  bool Fill(void* pBuffer, size_t nLength) override {
    if (nLength != sizeof(uint32_t)) return false;
    memcpy(pBuffer, &m_nNext, sizeof(m_nNext));
    ++m_nNext;
    return true;
  }
  uint32_t m_nNext = 0;
};

TEST(CaptchaText, DrawsOnlyLettersThatCannotBeConfused) {
  CCountingSource source;
  const CString text = RandomCaptchaText(200, kCaptchaExcludedLetters, source);
  ASSERT_EQ(200, text.GetLength());
  CString seen;
  for (int i = 0; i < text.GetLength(); ++i) {
    const char c = text[i];
    EXPECT_TRUE((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'y')) << c;
    EXPECT_EQ(nullptr, strchr("oOlLiIz", c)) << c;
    if (seen.Find(c) < 0) seen.AppendChar(c);
  }
  // 51 letters of A-Z and a-y, less the six excluded ones.
  EXPECT_EQ(45, seen.GetLength());
}

TEST(CaptchaText, MapsDrawsOntoTheAlphabet) {
  // 0 -> 'A', 25 -> 'Z', 26..31 fall between 'Z' and 'a' and are drawn
  // again, 32 -> 'a', 56 -> 'y', 57 wraps to 'A'.
  CFixedRandomSource source({0, 25, 26, 31, 32, 56, 57});
  EXPECT_STREQ("AZay", RandomCaptchaText(4, "", source).GetString());
  // The same draws with 'Z' excluded take the next value instead.
  CFixedRandomSource again({25, 0});
  EXPECT_STREQ("A", RandomCaptchaText(1, "Z", again).GetString());
}

TEST(CaptchaText, ChecksTypedTextInAnyCaseAgainstItsDigest) {
  CCaptchaText captcha;
  CString typed;
  EXPECT_FALSE(captcha.Check(typed)) << "no text made yet";
  typed = "ABCDEF";
  EXPECT_FALSE(captcha.Check(typed));

  CFixedRandomSource source({0, 33, 2, 35, 4, 37});
  const CString text = captcha.MakeText(source);
  EXPECT_STREQ("AbCdEf", text.GetString());
  EXPECT_FALSE(captcha.NeedsText());
  struct {
    const char* pszTyped;
    bool bMatches;
  } const cases[] = {{"AbCdEf", true}, {"abcdef", true}, {"ABCDEF", true}, {"abcde", false}, {"abcdefg", false},
                     {"", false}};
  for (const auto& c : cases) {
    CString entered = c.pszTyped;
    EXPECT_EQ(c.bMatches, captcha.Check(entered)) << c.pszTyped;
  }
  // The typed text is lower-cased in place.
  CString entered = "ABC";
  captcha.Check(entered);
  EXPECT_STREQ("abc", entered.GetString());
}

TEST(CaptchaText, RegenerateDropsTheTextAndSetsTheNextLength) {
  CCaptchaText captcha;
  EXPECT_EQ(6, captcha.GetCount());
  CFixedRandomSource source({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
  captcha.MakeText(source);
  captcha.Regenerate(4);
  EXPECT_TRUE(captcha.NeedsText());
  CString typed = "abcdef";
  EXPECT_FALSE(captcha.Check(typed));
  EXPECT_EQ(4, captcha.MakeText(source).GetLength());
}

TEST(CaptchaText, RandomBelowDrawsAgainAboveTheLastWholeRange) {
  // 0xFFFFFFFF lies in the incomplete last range of 57 and is drawn again.
  CFixedRandomSource source({0xFFFFFFFFu, 58});
  EXPECT_EQ(1u, RandomBelow(source, 57));
  EXPECT_EQ(2u, source.Used());
  CFixedRandomSource empty({});
  EXPECT_EQ(0u, RandomBelow(empty, 57)) << "a failing source gives 0, not a loop";
}

}  // namespace
