// Speed of the codec switch's coders beside their peers, one 20 ms frame per
// iteration over the speech fixture: G.729 Annex A beside bcg729, G.726
// beside FFmpeg's adpcm_g726, and the speex slots beside direct use of the
// speex library (the wrapper's overhead). Prints microseconds per 10 ms of
// speech and the peer's time over ours.
//
// On a loaded machine one run of each side says little: every benchmark
// runs in several rounds, the rounds of all benchmarks interleaved in random
// order, so that a busy spell slows ours and the peer's alike, and the table
// takes each side's median round of processor time.

#include <benchmark/benchmark.h>

#include <speex/speex.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bench_support.h"
#include "codecs/vocoder.h"

extern "C" {
#include <bcg729/decoder.h>
#include <bcg729/encoder.h>
#include <libavcodec/avcodec.h>
}

namespace {

std::vector<int16_t> ReadFixture(int nRateHz) {
  const std::string strPath = std::string(CODECS_FIXTURE_DIR) + "/speech_" + std::to_string(nRateHz / 1000) + "k.raw";
  std::vector<int16_t> an;
  if (FILE* pFile = std::fopen(strPath.c_str(), "rb")) {
    int16_t anBlock[4096];
    size_t n;
    while ((n = std::fread(anBlock, 2, 4096, pFile)) > 0) an.insert(an.end(), anBlock, anBlock + n);
    std::fclose(pFile);
  }
  an.resize(an.size() / size_t(nRateHz / 50) * size_t(nRateHz / 50));
  return an;
}

const std::vector<int16_t>& Speech(int nRateHz) {
  static const std::vector<int16_t> an8k = ReadFixture(8000), an16k = ReadFixture(16000);
  return nRateHz == 8000 ? an8k : an16k;
}

// One coder call per iteration on consecutive frames of the fixture.
struct TFrames {
  std::vector<std::vector<uint8_t>> aabEncoded;  // the fixture encoded by our coder, frame by frame
  size_t nPcmFrames = 0;
};

TFrames EncodeFixture(TCodecId nId) {
  const int nRate = GetCodecSampleRate(nId);
  const int nFrameBytes = nRate * 40 / 1000;
  const std::vector<int16_t>& an = Speech(nRate);
  TFrames frames;
  CVocoderPtr vocoder;
  vocoder.Init(nId, nFrameBytes, false);
  for (size_t i = 0; i + nFrameBytes / 2 <= an.size(); i += size_t(nFrameBytes / 2)) {
    std::vector<uint8_t> ab(static_cast<size_t>(nFrameBytes));
    int nBytes = 0;
    vocoder.Encode(&an[i], nFrameBytes, ab.data(), nBytes);
    ab.resize(size_t(nBytes));
    frames.aabEncoded.push_back(ab);
  }
  frames.nPcmFrames = frames.aabEncoded.size();
  return frames;
}

void OurEncode(benchmark::State& state, TCodecId nId) {
  const int nRate = GetCodecSampleRate(nId), nFrameBytes = nRate * 40 / 1000, nSamples = nFrameBytes / 2;
  const std::vector<int16_t>& an = Speech(nRate);
  const size_t nFrames = an.size() / size_t(nSamples);
  CVocoderPtr vocoder;
  vocoder.Init(nId, nFrameBytes, false);
  uint8_t abOut[1024];
  size_t k = 0;
  for (auto _ : state) {
    int nBytes = 0;
    vocoder.Encode(&an[k * size_t(nSamples)], nFrameBytes, abOut, nBytes);
    benchmark::DoNotOptimize(abOut);
    k = (k + 1) % nFrames;
  }
}

void OurDecode(benchmark::State& state, TCodecId nId) {
  const int nFrameBytes = GetCodecSampleRate(nId) * 40 / 1000;
  const TFrames frames = EncodeFixture(nId);
  CVocoderPtr vocoder;
  vocoder.Init(nId, nFrameBytes, false);
  int16_t anOut[512];
  size_t k = 0;
  for (auto _ : state) {
    int nBytes = 0;
    const std::vector<uint8_t>& ab = frames.aabEncoded[k];
    vocoder.Decode(ab.data(), int(ab.size()), anOut, sizeof(anOut), nBytes);
    benchmark::DoNotOptimize(anOut);
    k = (k + 1) % frames.nPcmFrames;
  }
}

// bcg729: two 10 ms calls per 20 ms frame, VAD off.
void Bcg729Encode(benchmark::State& state) {
  const std::vector<int16_t>& an = Speech(8000);
  bcg729EncoderChannelContextStruct* pEncoder = initBcg729EncoderChannel(0);
  const size_t nFrames = an.size() / 160;
  uint8_t abOut[20];
  size_t k = 0;
  for (auto _ : state) {
    uint8_t nLength = 0;
    bcg729Encoder(pEncoder, &an[k * 160], abOut, &nLength);
    bcg729Encoder(pEncoder, &an[k * 160 + 80], abOut + 10, &nLength);
    benchmark::DoNotOptimize(abOut);
    k = (k + 1) % nFrames;
  }
  closeBcg729EncoderChannel(pEncoder);
}

void Bcg729Decode(benchmark::State& state) {
  const TFrames frames = EncodeFixture(eCodecG729);
  bcg729DecoderChannelContextStruct* pDecoder = initBcg729DecoderChannel();
  int16_t anOut[160];
  size_t k = 0;
  for (auto _ : state) {
    const std::vector<uint8_t>& ab = frames.aabEncoded[k];
    bcg729Decoder(pDecoder, ab.data(), 10, 0, 0, 0, anOut);
    bcg729Decoder(pDecoder, ab.data() + 10, 10, 0, 0, 0, anOut + 80);
    benchmark::DoNotOptimize(anOut);
    k = (k + 1) % frames.nPcmFrames;
  }
  closeBcg729DecoderChannel(pDecoder);
}

// FFmpeg's G.726 through libavcodec, 160 samples per frame. The 32 kbit/s
// stream is packed from the most significant bit, the 16 kbit/s stream
// from the least, as ours.
AVCodecContext* OpenFfmpeg(const AVCodec* pCodec, int nBits) {
  AVCodecContext* pContext = avcodec_alloc_context3(pCodec);
  pContext->sample_rate = 8000;
  av_channel_layout_default(&pContext->ch_layout, 1);
  pContext->sample_fmt = AV_SAMPLE_FMT_S16;
  pContext->bit_rate = 8000 * nBits;
  pContext->bits_per_coded_sample = nBits;
  pContext->frame_size = 160;
  if (avcodec_open2(pContext, pCodec, nullptr) < 0) avcodec_free_context(&pContext);
  return pContext;
}

void FfmpegEncode(benchmark::State& state, int nBits) {
  const std::vector<int16_t>& an = Speech(8000);
  AVCodecContext* pContext = OpenFfmpeg(avcodec_find_encoder(AV_CODEC_ID_ADPCM_G726), nBits);
  if (!pContext) {
    state.SkipWithError("no FFmpeg G.726 encoder");
    return;
  }
  AVFrame* pFrame = av_frame_alloc();
  pFrame->nb_samples = 160;
  pFrame->format = AV_SAMPLE_FMT_S16;
  av_channel_layout_default(&pFrame->ch_layout, 1);
  av_frame_get_buffer(pFrame, 0);
  AVPacket* pPacket = av_packet_alloc();
  const size_t nFrames = an.size() / 160;
  size_t k = 0;
  for (auto _ : state) {
    av_frame_make_writable(pFrame);
    std::memcpy(pFrame->data[0], &an[k * 160], 320);
    avcodec_send_frame(pContext, pFrame);
    while (avcodec_receive_packet(pContext, pPacket) == 0) av_packet_unref(pPacket);
    k = (k + 1) % nFrames;
  }
  av_packet_free(&pPacket);
  av_frame_free(&pFrame);
  avcodec_free_context(&pContext);
}

void FfmpegDecode(benchmark::State& state, int nBits) {
  const TFrames frames = EncodeFixture(nBits == 4 ? eCodecG726At32 : eCodecG726At16);
  AVCodecContext* pContext =
      OpenFfmpeg(avcodec_find_decoder(nBits == 4 ? AV_CODEC_ID_ADPCM_G726 : AV_CODEC_ID_ADPCM_G726LE), nBits);
  if (!pContext) {
    state.SkipWithError("no FFmpeg G.726 decoder");
    return;
  }
  AVFrame* pFrame = av_frame_alloc();
  AVPacket* pPacket = av_packet_alloc();
  size_t k = 0;
  for (auto _ : state) {
    const std::vector<uint8_t>& ab = frames.aabEncoded[k];
    av_new_packet(pPacket, int(ab.size()));
    std::memcpy(pPacket->data, ab.data(), ab.size());
    avcodec_send_packet(pContext, pPacket);
    av_packet_unref(pPacket);
    while (avcodec_receive_frame(pContext, pFrame) == 0) benchmark::DoNotOptimize(pFrame->data[0]);
    k = (k + 1) % frames.nPcmFrames;
  }
  av_packet_free(&pPacket);
  av_frame_free(&pFrame);
  avcodec_free_context(&pContext);
}

// The speex library used directly with the slots' settings: conversion,
// bit buffer and coder as the slot does them, nothing else.
struct TSpeexDirect {
  void* pEncoder;
  void* pDecoder;
  SpeexBits bits;
  int nSamples;
  explicit TSpeexDirect(TCodecId nId) {
    const SpeexMode* pMode = speex_lib_get_mode(nId == eCodecSpeexWb ? SPEEX_MODEID_WB : SPEEX_MODEID_NB);
    pEncoder = speex_encoder_init(pMode);
    pDecoder = speex_decoder_init(pMode);
    int n = 8;
    speex_encoder_ctl(pEncoder, SPEEX_SET_QUALITY, &n);
    n = 1;
    speex_decoder_ctl(pDecoder, SPEEX_SET_ENH, &n);
    speex_encoder_ctl(pEncoder, SPEEX_GET_FRAME_SIZE, &nSamples);
    speex_bits_init(&bits);
  }
  ~TSpeexDirect() {
    speex_bits_destroy(&bits);
    speex_encoder_destroy(pEncoder);
    speex_decoder_destroy(pDecoder);
  }
};

void SpeexDirectEncode(benchmark::State& state, TCodecId nId) {
  TSpeexDirect direct(nId);
  const std::vector<int16_t>& an = Speech(GetCodecSampleRate(nId));
  const size_t nFrames = an.size() / size_t(direct.nSamples);
  float afFrame[320];
  char acOut[200];
  size_t k = 0;
  for (auto _ : state) {
    for (int i = 0; i < direct.nSamples; ++i) afFrame[i] = an[k * size_t(direct.nSamples) + size_t(i)];
    speex_bits_reset(&direct.bits);
    speex_encode(direct.pEncoder, afFrame, &direct.bits);
    benchmark::DoNotOptimize(speex_bits_write(&direct.bits, acOut, sizeof(acOut)));
    k = (k + 1) % nFrames;
  }
}

void SpeexDirectDecode(benchmark::State& state, TCodecId nId) {
  TSpeexDirect direct(nId);
  const TFrames frames = EncodeFixture(nId);
  float afFrame[320];
  int16_t anOut[320];
  size_t k = 0;
  for (auto _ : state) {
    const std::vector<uint8_t>& ab = frames.aabEncoded[k];
    speex_bits_read_from(&direct.bits, reinterpret_cast<const char*>(ab.data()), int(ab.size()));
    speex_decode(direct.pDecoder, &direct.bits, afFrame);
    for (int i = 0; i < direct.nSamples; ++i) anOut[i] = int16_t(std::nearbyint(afFrame[i]));
    benchmark::DoNotOptimize(anOut);
    k = (k + 1) % frames.nPcmFrames;
  }
}

struct TPair {
  const char* pszName;  // "<codec> <direction>"
  const char* pszPeer;
};
const TPair g_aPairs[] = {
    {"G.729A encode", "bcg729"},     {"G.729A decode", "bcg729"},      {"G.726-32 encode", "FFmpeg"},
    {"G.726-32 decode", "FFmpeg"},   {"G.726-16 encode", "FFmpeg"},    {"G.726-16 decode", "FFmpeg"},
    {"speex-nb encode", "libspeex"}, {"speex-nb decode", "libspeex"},  {"speex-wb encode", "libspeex"},
    {"speex-wb decode", "libspeex"},
};

constexpr int kRounds = 9;

void Register() {
  auto Add = [](const std::string& strName, std::function<void(benchmark::State&)> fn) {
    benchmark::RegisterBenchmark(strName.c_str(), fn)
        ->Unit(benchmark::kMicrosecond)
        ->MinTime(0.1)
        ->Repetitions(kRounds)
        ->ReportAggregatesOnly(true);
  };
  Add("G.729A encode/ours", [](benchmark::State& s) { OurEncode(s, eCodecG729); });
  Add("G.729A encode/peer", Bcg729Encode);
  Add("G.729A decode/ours", [](benchmark::State& s) { OurDecode(s, eCodecG729); });
  Add("G.729A decode/peer", Bcg729Decode);
  Add("G.726-32 encode/ours", [](benchmark::State& s) { OurEncode(s, eCodecG726At32); });
  Add("G.726-32 encode/peer", [](benchmark::State& s) { FfmpegEncode(s, 4); });
  Add("G.726-32 decode/ours", [](benchmark::State& s) { OurDecode(s, eCodecG726At32); });
  Add("G.726-32 decode/peer", [](benchmark::State& s) { FfmpegDecode(s, 4); });
  Add("G.726-16 encode/ours", [](benchmark::State& s) { OurEncode(s, eCodecG726At16); });
  Add("G.726-16 encode/peer", [](benchmark::State& s) { FfmpegEncode(s, 2); });
  Add("G.726-16 decode/ours", [](benchmark::State& s) { OurDecode(s, eCodecG726At16); });
  Add("G.726-16 decode/peer", [](benchmark::State& s) { FfmpegDecode(s, 2); });
  Add("speex-nb encode/ours", [](benchmark::State& s) { OurEncode(s, eCodecSpeexNb); });
  Add("speex-nb encode/peer", [](benchmark::State& s) { SpeexDirectEncode(s, eCodecSpeexNb); });
  Add("speex-nb decode/ours", [](benchmark::State& s) { OurDecode(s, eCodecSpeexNb); });
  Add("speex-nb decode/peer", [](benchmark::State& s) { SpeexDirectDecode(s, eCodecSpeexNb); });
  Add("speex-wb encode/ours", [](benchmark::State& s) { OurEncode(s, eCodecSpeexWb); });
  Add("speex-wb encode/peer", [](benchmark::State& s) { SpeexDirectEncode(s, eCodecSpeexWb); });
  Add("speex-wb decode/ours", [](benchmark::State& s) { OurDecode(s, eCodecSpeexWb); });
  Add("speex-wb decode/peer", [](benchmark::State& s) { SpeexDirectDecode(s, eCodecSpeexWb); });
}

void PrintRatios(const Zel::Bench::CRunCollector& results) {
  std::printf("\n%-18s %10s %10s %-9s %s\n", "per 10 ms", "ours us", "peer us", "peer", "peer/ours");
  for (const TPair& pair : g_aPairs) {
    const double dOurs = results.CpuTime(std::string(pair.pszName) + "/ours") / 2;
    const double dPeer = results.CpuTime(std::string(pair.pszName) + "/peer") / 2;
    if (dOurs <= 0 || dPeer <= 0) continue;
    std::printf("%-18s %10.2f %10.2f %-9s %.2fx\n", pair.pszName, dOurs, dPeer, pair.pszPeer, dPeer / dOurs);
  }
}

}  // namespace

int main(int argc, char** argv) {
  Register();
  // Rounds interleaved unless the command line says otherwise (a later
  // flag wins).
  std::vector<char*> apszArgs(argv, argv + argc);
  static char szInterleave[] = "--benchmark_enable_random_interleaving=true";
  apszArgs.insert(apszArgs.begin() + (argc > 0 ? 1 : 0), szInterleave);
  apszArgs.push_back(nullptr);
  int nArgs = static_cast<int>(apszArgs.size()) - 1;
  Zel::Bench::CRunCollector results;
  return Zel::Bench::RunAndPrint(nArgs, apszArgs.data(), results, PrintRatios);
}
