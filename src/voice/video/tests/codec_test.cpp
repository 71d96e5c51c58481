// The video codec: its tables and transforms against their definitions,
// the bit streams of the cases that fix the format, and round trips of
// generated pictures at a stated quality.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "voice/video/codec_bits.h"
#include "voice/video/codec_context.h"
#include "voice/video/codec_deblock.h"
#include "voice/video/codec_transform.h"
#include "voice/video/tests/video_test_pictures.h"
#include "voice/video/video_codec.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

using VideoTest::MakePicture;
using VideoTest::PicturePsnr;
using VideoTest::ToRgb24;

struct TCoderDeleter {
  void operator()(TVideoCoder* p) const { VideoCodecFree(p); }
};
using TCoderPtr = std::unique_ptr<TVideoCoder, TCoderDeleter>;

constexpr int kFrameCapacity = 120000;

TCoderPtr MakeEncoder(int nResolution, int nBits, int nQuality = 9000) {
  TCoderPtr encoder(VideoCodecCreate());
  EXPECT_EQ(1, VideoEncoderInit(encoder.get(), nResolution, nBits));
  EXPECT_EQ(1, VideoCodecSetParam(encoder.get(), "quality", nQuality));
  return encoder;
}

std::vector<uint8_t> Encode(TVideoCoder* pEncoder, const std::vector<uint8_t>& picture, bool bKey) {
  std::vector<uint8_t> frame(kFrameCapacity);
  int nBytes = 0;
  EXPECT_EQ(1, VideoEncodeFrame(pEncoder, picture.data(), int(picture.size()), frame.data(), int(frame.size()),
                                &nBytes, bKey));
  frame.resize(size_t(nBytes));
  return frame;
}

// A decoder set up from a key frame, as the video engine's receiver does.
TCoderPtr MakeDecoder(const std::vector<uint8_t>& keyFrame) {
  TCoderPtr decoder(VideoCodecCreate());
  EXPECT_EQ(1, VideoDecoderInit(decoder.get(), keyFrame.data(), int(keyFrame.size())));
  return decoder;
}

std::vector<uint8_t> Decode(TVideoCoder* pDecoder, const std::vector<uint8_t>& frame, int nExpected = 1) {
  int nBufferSize = 0;
  EXPECT_EQ(1, VideoCodecGetParam(pDecoder, "buffer_size", &nBufferSize));
  std::vector<uint8_t> picture(static_cast<size_t>(nBufferSize));
  EXPECT_EQ(nExpected, VideoDecodeFrame(pDecoder, frame.data(), int(frame.size()), picture.data()));
  return picture;
}

std::vector<uint8_t> FlatPicture(int nWidth, int nHeight, uint8_t nValue) {
  return std::vector<uint8_t>(size_t(nWidth) * nHeight * 3, nValue);
}

// ---------------------------------------------------------------------------
// Tables and building blocks

TEST(VideoCodecTables, EveryRunAndSizeHasOneCodeAndReadsBack) {
  // Each (run, level) of the encoder's range is written and read back, the
  // end-of-block code between them.
  std::vector<uint8_t> words(64 * 1024);
  CVideoBitWriter writer(words.data(), words.size());
  for (int nRun = 0; nRun <= 15; ++nRun) {
    for (int nLevel : {1, -1, 2, -3, 4, -7, 8, -15, 16, -31, 32, -63, 64, -127, 127}) {
      if (nRun == 15 && std::abs(nLevel) > 1) continue;  // only (15, 1) exists for run 15
      WriteRunLevel(writer, nRun, nLevel);
      writer.Put(kEndOfBlockCode, kEndOfBlockBits);
    }
  }
  writer.Put(0, 32);
  ASSERT_FALSE(writer.HasOverflowed());

  CVideoBitReader reader(words.data(), writer.GetBytes());
  for (int nRun = 0; nRun <= 15; ++nRun) {
    for (int nLevel : {1, -1, 2, -3, 4, -7, 8, -15, 16, -31, 32, -63, 64, -127, 127}) {
      if (nRun == 15 && std::abs(nLevel) > 1) continue;
      SCOPED_TRACE(testing::Message() << "run " << nRun << " level " << nLevel);
      TRunCode code{};
      ASSERT_EQ(eRunCodeLevel, ReadRunCode(reader, code));
      EXPECT_EQ(nRun, code.nRun);
      ASSERT_EQ(LevelSizeClass(std::abs(nLevel)), code.nSize);
      EXPECT_EQ(nLevel, AmplitudeLevel(code.nSize, reader.Get(code.nSize)));
      ASSERT_EQ(eRunCodeEndOfBlock, ReadRunCode(reader, code));
    }
  }
  EXPECT_FALSE(reader.HasFailed());
}

TEST(VideoCodecTables, CodesOfTheFormat) {
  // A few codes by their bits, the amplitude examples, and the sequences
  // that are no code: 27 ones followed by 011, and 28 ones.
  const struct {
    int nRun, nLevel;
    uint64_t nBits;
    int nLength;
  } aCases[] = {
      {0, 1, 0b001, 3},             // 00 + 1
      {0, -1, 0b000, 3},            // 00 + 0
      {0, 2, 0b0111, 4},            // 01 + 11
      {0, -3, 0b0100, 4},           // 01 + 00
      {1, 1, 0b10111, 5},           // 1011 + 1
      {15, 1, 0b1111111110011, 13},  // 2^12 - 7, then +1
      {14, 7 * 16, ((uint64_t(1) << 30) - 6) << 7 | (255 - 224), 37},
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(testing::Message() << "run " << c.nRun << " level " << c.nLevel);
    uint8_t aWords[16] = {};
    CVideoBitWriter writer(aWords, sizeof(aWords));
    WriteRunLevel(writer, c.nRun, c.nLevel);
    writer.Put(0, 32);
    CVideoBitReader reader(aWords, sizeof(aWords));
    uint64_t nRead = 0;
    for (int i = 0; i < c.nLength; ++i) nRead = nRead << 1 | reader.Get(1);
    EXPECT_EQ(c.nBits, nRead);
  }

  for (const uint64_t nBits : {((uint64_t(1) << 27) - 1) << 3 | 0b011, ((uint64_t(1) << 28) - 1) << 2}) {
    uint8_t aWords[8] = {};
    CVideoBitWriter writer(aWords, sizeof(aWords));
    writer.Put(uint32_t(nBits), 30);
    writer.Put(0, 32);
    CVideoBitReader reader(aWords, sizeof(aWords));
    TRunCode code{};
    EXPECT_EQ(eRunCodeInvalid, ReadRunCode(reader, code));
  }
}

TEST(VideoCodecTables, ReaderStopsAtTheLastWord) {
  const uint8_t aWords[4] = {0xFF, 0xFF, 0xFF, 0xFF};
  CVideoBitReader reader(aWords, 6);  // a partial word is not read
  EXPECT_EQ(0xFFFFFFFFu, reader.Get(32));
  EXPECT_FALSE(reader.HasFailed());
  EXPECT_EQ(0u, reader.Get(1));
  EXPECT_TRUE(reader.HasFailed());
}

TEST(VideoCodecTransform, ForwardIsAQuarterOfTheOrthonormalDct) {
  // Against the DCT-II in double precision on random blocks: the computed
  // coefficients (row + column <= 6, column <= 5) agree within the integer
  // rounding, the rest are 0.
  uint32_t nState = 12345;
  for (int nBlock = 0; nBlock < 200; ++nBlock) {
    int32_t aSamples[64], aCoefficients[64];
    for (int32_t& nSample : aSamples) {
      nState = nState * 1664525u + 1013904223u;
      nSample = int32_t(nState >> 24);
    }
    ForwardTransform8x8(aSamples, aCoefficients);
    for (int u = 0; u < 8; ++u) {
      for (int v = 0; v < 8; ++v) {
        double dSum = 0;
        for (int y = 0; y < 8; ++y)
          for (int x = 0; x < 8; ++x)
            dSum += aSamples[y * 8 + x] * std::cos((2 * y + 1) * u * kPi / 16) * std::cos((2 * x + 1) * v * kPi / 16);
        const double dScale = (u == 0 ? std::sqrt(0.125) : 0.5) * (v == 0 ? std::sqrt(0.125) : 0.5);
        const double dExpected = dSum * dScale / 4;
        const bool bComputed = u + v <= 6 && v <= 5;
        SCOPED_TRACE(testing::Message() << "block " << nBlock << " row " << u << " column " << v);
        if (bComputed)
          EXPECT_NEAR(dExpected, aCoefficients[u * 8 + v], 1.6);
        else
          EXPECT_EQ(0, aCoefficients[u * 8 + v]);
      }
    }
  }
}

TEST(VideoCodecTransform, InverseIsFourTimesTheOrthonormalInverse) {
  // Against the inverse DCT in double precision on random dequantised
  // blocks (the DC up to 510, the others up to +-1270): within the integer
  // rounding on quiet blocks, within 0.5 % of the largest sample on loud ones.
  uint32_t nState = 777;
  auto next = [&nState](int nRange) {
    nState = nState * 1664525u + 1013904223u;
    return int32_t((nState >> 8) % uint32_t(2 * nRange + 1)) - nRange;
  };
  double dWorstQuiet = 0, dWorstLoud = 0;
  for (int nBlock = 0; nBlock < 300; ++nBlock) {
    int32_t aBlock[64];
    const int nRange = nBlock < 100 ? 40 : 1270;  // quiet and loud blocks
    for (int i = 0; i < 64; ++i) aBlock[i] = i == 0 ? 255 + next(255) : next(nRange);
    double aExpected[64];
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        double dSum = 0;
        for (int u = 0; u < 8; ++u)
          for (int v = 0; v < 8; ++v)
            dSum += aBlock[u * 8 + v] * (u == 0 ? std::sqrt(0.125) : 0.5) * (v == 0 ? std::sqrt(0.125) : 0.5) *
                    std::cos((2 * y + 1) * u * kPi / 16) * std::cos((2 * x + 1) * v * kPi / 16);
        aExpected[y * 8 + x] = 4 * dSum;
      }
    }
    InverseTransform8x8(aBlock);
    double dPeak = 1, dError = 0;
    for (int i = 0; i < 64; ++i) {
      dPeak = std::max(dPeak, std::abs(aExpected[i]));
      dError = std::max(dError, std::abs(aExpected[i] - aBlock[i]));
    }
    if (nRange == 40)
      dWorstQuiet = std::max(dWorstQuiet, dError);
    else
      dWorstLoud = std::max(dWorstLoud, dError / dPeak);
  }
  EXPECT_LT(dWorstQuiet, 1.5);
  EXPECT_LT(dWorstLoud, 0.005);
}

TEST(VideoCodecQuantiser, DivisorsAndLimits) {
  EXPECT_EQ(2.0, BlockDivisor(9000, false));  // 1.0, at least 2 for luma
  EXPECT_EQ(1.0, BlockDivisor(9000, true));
  EXPECT_EQ(4.5, BlockDivisor(5500, true));
  EXPECT_EQ(10.0, BlockDivisor(0, false));
  EXPECT_EQ(2.0, BlockDivisor(10000, false));

  // Chroma at quality 9000 (divisor 1): 121 at position 5 goes out as 120;
  // positions 1 and 2 are divided by 4 toward zero; from position 3 on the
  // quotient rounds at 0.6; nothing beyond the count.
  int32_t aCoefficients[64] = {}, aLevels[64];
  aCoefficients[kZigZag[0]] = 255;
  aCoefficients[kZigZag[1]] = -7;
  aCoefficients[kZigZag[2]] = 600;
  aCoefficients[kZigZag[5]] = 121;
  aCoefficients[kZigZag[27]] = -300;
  aCoefficients[kZigZag[28]] = 50;
  QuantiseBlock(aCoefficients, kVideoCoefficients, 1.0, aLevels);
  EXPECT_EQ(127, aLevels[0]);
  EXPECT_EQ(-1, aLevels[1]);
  EXPECT_EQ(120, aLevels[2]);
  EXPECT_EQ(120, aLevels[5]);
  EXPECT_EQ(-120, aLevels[27]);
  EXPECT_EQ(0, aLevels[28]);

  aCoefficients[kZigZag[3]] = 8;   // 8 / 5 = 1.6 -> 2
  aCoefficients[kZigZag[4]] = -7;  // -1.4 -> -1
  aCoefficients[kZigZag[6]] = -8;  // -1.6 -> -2
  QuantiseBlock(aCoefficients, kVideoCoefficients, 5.0, aLevels);
  EXPECT_EQ(2, aLevels[3]);
  EXPECT_EQ(-1, aLevels[4]);
  EXPECT_EQ(-2, aLevels[6]);
}

TEST(VideoCodecDeblock, SmoothsFlatSeamsAndKeepsRealEdges) {
  // A plane of 8 x 8 blocks with a small step at every block edge: the
  // seams get smoothed. A plane with a strong edge keeps it.
  const int nWidth = 32, nHeight = 16;
  std::vector<uint8_t> seams(nWidth * nHeight), edge(nWidth * nHeight);
  for (int y = 0; y < nHeight; ++y) {
    for (int x = 0; x < nWidth; ++x) {
      seams[y * nWidth + x] = uint8_t(100 + 4 * (x / 8) + 4 * (y / 8));
      edge[y * nWidth + x] = x < 16 ? 20 : 220;
    }
  }
  DeblockPlane(seams.data(), nWidth, nHeight);
  for (int y = 0; y < nHeight; ++y) {
    for (int x = 1; x < nWidth; ++x)
      EXPECT_LE(std::abs(seams[y * nWidth + x] - seams[y * nWidth + x - 1]), 2) << x << "," << y;
  }
  const std::vector<uint8_t> original = edge;
  DeblockPlane(edge.data(), nWidth, nHeight);
  EXPECT_EQ(original, edge);
}

// ---------------------------------------------------------------------------
// Bit streams that fix the format

TEST(VideoCodecFormat, FlatGreyKeyFrameCodesOnlyDcAndEndOfBlock) {
  for (int nResolution : {kVideoResolutionQqvga, kVideoResolutionQvga}) {
    const int nWidth = nResolution ? 320 : 160, nHeight = nResolution ? 240 : 120;
    SCOPED_TRACE(nWidth);
    TCoderPtr encoder = MakeEncoder(nResolution, 24);
    const std::vector<uint8_t> frame = Encode(encoder.get(), FlatPicture(nWidth, nHeight, 128), true);
    ASSERT_GE(frame.size(), 20u);
    const uint8_t aHeader[20] = {0x00, 0x01, 0x28, 0x23, uint8_t(nWidth), uint8_t(nWidth >> 8),
                                 uint8_t(nHeight), 0, 0, 0, 0, 0, 0, 0, 0, 0, 28, 0, 0, 0};
    EXPECT_EQ(0, memcmp(aHeader, frame.data(), 20));
    const int nBlocks = (nWidth / 8) * (nHeight / 8) + 2 * (nWidth / 16) * ((nHeight + 15) / 16);
    CVideoBitReader reader(frame.data() + 20, frame.size() - 20);
    for (int i = 0; i < nBlocks; ++i) {
      ASSERT_EQ(128u, reader.Get(8)) << "block " << i;
      ASSERT_EQ(kEndOfBlockCode, reader.Get(4)) << "block " << i;
    }
    // The stream ends in the word that holds its last bit (zero padded);
    // a stream ending on a word boundary gets a word of zeros.
    const size_t nBits = size_t(nBlocks) * 12;
    EXPECT_EQ(20 + 4 * (nBits / 32 + 1), frame.size());
  }
}

TEST(VideoCodecFormat, RepeatedPictureCodesCopiesOnly) {
  TCoderPtr encoder = MakeEncoder(kVideoResolutionQqvga, 24);
  const std::vector<uint8_t> picture = MakePicture(160, 120, 24, 0);
  const std::vector<uint8_t> key = Encode(encoder.get(), picture, true);
  const std::vector<uint8_t> inter = Encode(encoder.get(), picture, false);
  EXPECT_EQ(1, inter[12]);
  CVideoBitReader reader(inter.data() + 20, inter.size() - 20);
  for (int i = 0; i < 300; ++i) ASSERT_EQ(1u, reader.Get(1)) << "luma block " << i;
  for (int i = 0; i < 160; ++i) ASSERT_EQ(0u, reader.Get(1)) << "chroma block " << i;
  EXPECT_EQ(20u + 4 * (460 / 32 + 1), inter.size());

  TCoderPtr decoder = MakeDecoder(key);
  const std::vector<uint8_t> shownKey = Decode(decoder.get(), key);
  EXPECT_EQ(shownKey, Decode(decoder.get(), inter));
}

// ---------------------------------------------------------------------------
// Contexts and parameters

TEST(VideoCodecContext, InitialisationAndParameters) {
  TCoderPtr coder(VideoCodecCreate());
  int nValue = -1;
  EXPECT_EQ(0, VideoCodecGetParam(coder.get(), "width", &nValue));  // not initialised
  EXPECT_EQ(0, VideoEncoderInit(coder.get(), 2, 24));
  ASSERT_EQ(1, VideoEncoderInit(coder.get(), kVideoResolutionQqvga, 16));
  EXPECT_EQ(0, VideoEncoderInit(coder.get(), kVideoResolutionQqvga, 16));  // once only
  const struct {
    const char* pszName;
    int nValue;
  } aParams[] = {{"buffer_size", 16384}, {"width", 160}, {"height", 120}, {"quality", 0}};
  for (const auto& p : aParams) {
    EXPECT_EQ(1, VideoCodecGetParam(coder.get(), p.pszName, &nValue)) << p.pszName;
    EXPECT_EQ(p.nValue, nValue) << p.pszName;
  }
  EXPECT_EQ(0, VideoCodecGetParam(coder.get(), "depth", &nValue));

  EXPECT_EQ(1, VideoCodecSetParam(coder.get(), "quality", 7000));
  for (int nBad : {10001, -1}) EXPECT_EQ(0, VideoCodecSetParam(coder.get(), "quality", nBad));
  EXPECT_EQ(0, VideoCodecSetParam(coder.get(), "width", 320));
  ASSERT_EQ(1, VideoCodecGetParam(coder.get(), "quality", &nValue));
  EXPECT_EQ(7000, nValue);
  ASSERT_EQ(1, VideoCodecGetParam(coder.get(), "width", &nValue));
  EXPECT_EQ(160, nValue);
}

TEST(VideoCodecContext, DecoderStartsAtAKeyFrameOnly) {
  TCoderPtr encoder = MakeEncoder(kVideoResolutionQvga, 24, 6000);
  const std::vector<uint8_t> key = Encode(encoder.get(), MakePicture(320, 240, 24, 0), true);
  const std::vector<uint8_t> inter = Encode(encoder.get(), MakePicture(320, 240, 24, 1), false);

  TCoderPtr refused(VideoCodecCreate());
  EXPECT_EQ(0, VideoDecoderInit(refused.get(), inter.data(), int(inter.size())));
  EXPECT_EQ(0, VideoDecoderInit(refused.get(), key.data(), 19));
  std::vector<uint8_t> odd = key;
  odd[4] = 176;  // 176 x 240
  EXPECT_EQ(0, VideoDecoderInit(refused.get(), odd.data(), int(odd.size())));

  TCoderPtr decoder = MakeDecoder(key);
  int nValue = 0;
  ASSERT_EQ(1, VideoCodecGetParam(decoder.get(), "buffer_size", &nValue));
  EXPECT_EQ(320 * 240 * 3, nValue);
  ASSERT_EQ(1, VideoCodecGetParam(decoder.get(), "quality", &nValue));
  EXPECT_EQ(6000, nValue);
  EXPECT_EQ(0, VideoCodecSetParam(decoder.get(), "quality", 5000));  // encoders only
  EXPECT_EQ(0, VideoDecoderInit(decoder.get(), key.data(), int(key.size())));

  // An inter frame before any reference fails; the key frame and the inter
  // frame after it decode.
  Decode(decoder.get(), inter, 0);
  Decode(decoder.get(), key);
  Decode(decoder.get(), inter);

  // A frame of the other size is refused.
  TCoderPtr small = MakeEncoder(kVideoResolutionQqvga, 24);
  Decode(decoder.get(), Encode(small.get(), MakePicture(160, 120, 24, 0), true), 0);
}

// ---------------------------------------------------------------------------
// Round trips

TEST(VideoCodecRoundTrip, GeneratedPicturesAtStatedQuality) {
  // A second of video at 8 pictures a second, a key frame every 10th: each
  // decoded picture against the input at quality 9000 (divisor 2 for luma,
  // 1 for chroma). The moving square and the sensor noise keep the inter
  // frames coding blocks.
  const struct {
    int nResolution, nBits;
    double dMinimumDb;
  } aCases[] = {
      {kVideoResolutionQqvga, 24, 33.0},
      {kVideoResolutionQqvga, 16, 32.0},
      {kVideoResolutionQvga, 24, 35.0},
  };
  for (const auto& c : aCases) {
    const int nWidth = c.nResolution ? 320 : 160, nHeight = c.nResolution ? 240 : 120;
    SCOPED_TRACE(testing::Message() << nWidth << " x " << nHeight << " at " << c.nBits << " bits");
    TCoderPtr encoder = MakeEncoder(c.nResolution, c.nBits);
    TCoderPtr decoder;
    size_t nKeyBytes = 0, nInterBytes = 0;
    double dLowest = 100;
    for (int nFrame = 0; nFrame < 20; ++nFrame) {
      const std::vector<uint8_t> picture = MakePicture(nWidth, nHeight, c.nBits, nFrame);
      const bool bKey = nFrame % 10 == 0;
      const std::vector<uint8_t> frame = Encode(encoder.get(), picture, bKey);
      (bKey ? nKeyBytes : nInterBytes) += frame.size();
      if (!decoder) decoder = MakeDecoder(frame);
      const double dPsnr = PicturePsnr(ToRgb24(picture, c.nBits), Decode(decoder.get(), frame));
      EXPECT_GT(dPsnr, c.dMinimumDb) << "frame " << nFrame;
      dLowest = std::min(dLowest, dPsnr);
    }
    printf("[          ] %d x %d, %d bits: lowest PSNR %.1f dB; key frames %zu bytes, inter frames %zu\n", nWidth,
           nHeight, c.nBits, dLowest, nKeyBytes / 2, nInterBytes / 18);
    EXPECT_LT(nInterBytes / 18, nKeyBytes / 2 / 2);
  }
}

TEST(VideoCodecRoundTrip, LowerQualityCodesSmallerFrames) {
  size_t nLastBytes = SIZE_MAX;
  double dLastPsnr = 100;
  const std::vector<uint8_t> picture = MakePicture(160, 120, 24, 3);
  for (int nQuality : {9000, 7000, 4000, 0}) {
    TCoderPtr encoder = MakeEncoder(kVideoResolutionQqvga, 24, nQuality);
    const std::vector<uint8_t> key = Encode(encoder.get(), picture, true);
    TCoderPtr decoder = MakeDecoder(key);
    const double dPsnr = PicturePsnr(picture, Decode(decoder.get(), key));
    EXPECT_LT(key.size(), nLastBytes) << nQuality;
    EXPECT_LE(dPsnr, dLastPsnr + 0.1) << nQuality;
    EXPECT_GT(dPsnr, 24.0) << nQuality;
    nLastBytes = key.size();
    dLastPsnr = dPsnr;
  }
}

TEST(VideoCodecRoundTrip, KeyFrameIsAFreshStart) {
  // A receiver that joins at the second key frame shows exactly what one
  // that saw every frame shows: after a key frame the encoder predicts only
  // from pictures since it.
  TCoderPtr encoder = MakeEncoder(kVideoResolutionQqvga, 24);
  std::vector<std::vector<uint8_t>> frames;
  for (int nFrame = 0; nFrame < 24; ++nFrame) {
    // The square returns to where it was before the second key frame.
    const int nPosition = nFrame < 12 ? nFrame : 24 - nFrame;
    frames.push_back(Encode(encoder.get(), MakePicture(160, 120, 24, nPosition, 9), nFrame % 12 == 0));
  }
  TCoderPtr fromStart = MakeDecoder(frames[0]);
  TCoderPtr joined = MakeDecoder(frames[12]);
  for (int nFrame = 0; nFrame < 24; ++nFrame) {
    const std::vector<uint8_t> shown = Decode(fromStart.get(), frames[size_t(nFrame)]);
    if (nFrame >= 12) {
      EXPECT_EQ(shown, Decode(joined.get(), frames[size_t(nFrame)])) << "frame " << nFrame;
    }
  }
}

// ---------------------------------------------------------------------------
// Failures

TEST(VideoCodecFailures, EncoderRefusesWhatDoesNotFit) {
  const std::vector<uint8_t> first = MakePicture(160, 120, 24, 0), second = MakePicture(160, 120, 24, 1);
  TCoderPtr reference = MakeEncoder(kVideoResolutionQqvga, 24);
  const std::vector<uint8_t> key = Encode(reference.get(), first, true);
  const std::vector<uint8_t> inter = Encode(reference.get(), second, false);

  // Refused: a short picture, a buffer too small for the key frame; the
  // encoder's state is as if nothing had been tried.
  TCoderPtr encoder = MakeEncoder(kVideoResolutionQqvga, 24);
  std::vector<uint8_t> frame(key.size() - 1);
  int nBytes = -1;
  EXPECT_EQ(0, VideoEncodeFrame(encoder.get(), first.data(), int(first.size()) - 1, frame.data(),
                                int(frame.size()), &nBytes, 1));
  EXPECT_EQ(0, VideoEncodeFrame(encoder.get(), first.data(), int(first.size()), frame.data(), int(frame.size()),
                                &nBytes, 1));
  EXPECT_EQ(-1, nBytes);
  EXPECT_EQ(0, VideoEncodeFrame(encoder.get(), first.data(), int(first.size()), frame.data(), 19, &nBytes, 1));
  EXPECT_EQ(key, Encode(encoder.get(), first, true));
  frame.assign(inter.size() - 4, 0);
  EXPECT_EQ(0, VideoEncodeFrame(encoder.get(), second.data(), int(second.size()), frame.data(),
                                int(frame.size()), &nBytes, 0));
  EXPECT_EQ(inter, Encode(encoder.get(), second, false));

  TCoderPtr decoder(VideoCodecCreate());
  EXPECT_EQ(0, VideoEncodeFrame(decoder.get(), first.data(), int(first.size()), frame.data(), int(frame.size()),
                                &nBytes, 1));
}

TEST(VideoCodecFailures, DecoderRejectsDamagedFramesAndKeepsItsReference) {
  TCoderPtr encoder = MakeEncoder(kVideoResolutionQqvga, 24);
  const std::vector<uint8_t> key = Encode(encoder.get(), MakePicture(160, 120, 24, 0), true);
  const std::vector<uint8_t> inter = Encode(encoder.get(), MakePicture(160, 120, 24, 1), false);
  TCoderPtr decoder = MakeDecoder(key);
  TCoderPtr clean = MakeDecoder(key);
  Decode(decoder.get(), key);
  Decode(clean.get(), key);
  const std::vector<uint8_t> expected = Decode(clean.get(), inter);

  // Every cut of the inter frame that loses a needed bit fails (the last
  // word holds only padding), and so does a stream of ones.
  for (size_t nCut = 20; nCut + 4 < inter.size(); nCut += 4) {
    const std::vector<uint8_t> cut(inter.begin(), inter.begin() + long(nCut));
    Decode(decoder.get(), cut, 0);
  }
  std::vector<uint8_t> ones = inter;
  std::fill(ones.begin() + 20, ones.end(), 0xFF);
  Decode(decoder.get(), ones, 0);
  // A count beyond the table's 28 positions is read as 28.
  std::vector<uint8_t> counted = inter;
  counted[16] = 255;
  EXPECT_EQ(expected, Decode(decoder.get(), counted));
}

}  // namespace
