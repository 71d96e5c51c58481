// Feeds arbitrary bytes to the frame reader in reads of arbitrary sizes and
// framings, checking that every message it hands over is within its limit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "net/framing.h"

namespace {

class CCheckingSink : public Zel::Net::IFrameSink {
 public:
  explicit CCheckingSink(int32_t nFraming) : m_nFraming(nFraming) {}
  int32_t Framing() const override { return m_nFraming; }
  void OnFramingChanged(int32_t, int32_t nNew) override { m_nFraming = nNew; }
  void OnFrame(const uint8_t* pData, uint32_t nLength) override {
    if (nLength > Zel::Net::kMaxFramePayload) std::abort();
    volatile uint8_t nSum = 0;
    for (uint32_t i = 0; i < nLength; ++i) nSum = uint8_t(nSum + pData[i]);
  }
  void OnPing() override {}
  void OnPong() override {}

 private:
  int32_t m_nFraming;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
  if (nSize < 2) return 0;
  // First byte: framing type; second: the read size pattern.
  CCheckingSink sink(int32_t(pData[0] % 5));
  const size_t nStep = size_t(pData[1]) + 1;
  Zel::Net::CFrameReader reader;
  for (size_t nPos = 2; nPos < nSize; nPos += nStep) {
    const size_t nChunk = nSize - nPos < nStep ? nSize - nPos : nStep;
    if (reader.Feed(pData + nPos, nChunk, sink) != Zel::Net::EFrameError::eNone) break;
  }
  return 0;
}
