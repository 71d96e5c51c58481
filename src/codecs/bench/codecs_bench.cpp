// Speed of the codec switch's coders beside their peers, one 20 ms frame per
// iteration over the speech fixture: G.729 Annex A beside bcg729, G.726
// beside spandsp and beside FFmpeg's adpcm_g726, and the speex slots beside
// direct use of the speex library (the wrapper's overhead; the direct use
// converts samples with the same signal-library calls as the wrapper).
// Prints microseconds per 10 ms of speech and our time over the peer's.
//
// On a loaded machine one run of each side says little: every benchmark
// runs in several rounds, the rounds of all benchmarks interleaved in random
// order, so that a busy spell slows ours and the peer's alike; the table
// takes each side's median round of processor time, and gives the ratio of
// the fastest rounds and the median of the per-round ratios.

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
#include "dsp/core/conversion.h"

extern "C" {
#include <spandsp/telephony.h>
#include <spandsp/g726.h>
#include <bcg729/decoder.h>
#include <bcg729/encoder.h>
#include <libavcodec/avcodec.h>
}

namespace {

// Times our coders and their peers on the same speech, stepping through it a frame per iteration
// and starting again at the end. Register gives every benchmark a name made of codec, direction
// and side, and PrintRatios finds the results by the same names through g_aPairs, so the two lists
// must agree. The decoders, ours and the peers', are fed what EncodeFixture made with our encoder,
// so both sides decode the same bytes. Set-up, reading and that encoding happen before the timed
// loop, and a coder keeps its state from frame to frame within a run.
std::vector<int16_t> ReadFixture(int nRateHz) {
  const std::string strPath = std::string(CODECS_FIXTURE_DIR) + "/speech_" + std::to_string(nRateHz / 1000) + "k.raw";
  std::vector<int16_t> an;
  if (FILE* pFile = std::fopen(strPath.c_str(), "rb")) {
    int16_t anBlock[4096];
    size_t n;
    while ((n = std::fread(anBlock, 2, 4096, pFile)) > 0) an.insert(an.end(), anBlock, anBlock + n);
    std::fclose(pFile);
  }
  // Cuts the tail to whole 20 ms frames: at 8000 Hz a frame is 160 samples, so 1000 samples become
  // 6 * 160 = 960. The callers can then divide by the frame length without a remainder.
  an.resize(an.size() / size_t(nRateHz / 50) * size_t(nRateHz / 50));
  return an;
}

// Both fixtures are read on the first call and kept until the program ends, so the references stay
// valid. Any rate other than 8000 gets the 16 kHz speech.
const std::vector<int16_t>& Speech(int nRateHz) {
  static const std::vector<int16_t> an8k = ReadFixture(8000), an16k = ReadFixture(16000);
  return nRateHz == 8000 ? an8k : an16k;
}

// One coder call per iteration on consecutive frames of the fixture.
struct TFrames {
  std::vector<std::vector<uint8_t>> aabEncoded;  // the fixture encoded by our coder, frame by frame
  size_t nPcmFrames = 0;
};

// Runs one encoder over the whole fixture in order. Each frame depends on the coder state left by
// those before it, so the decoders have to take the frames in the same order.
TFrames EncodeFixture(TCodecId nId) {
  const int nRate = GetCodecSampleRate(nId);
  // Bytes in 20 ms of 16-bit samples: 8000 * 40 / 1000 = 320 bytes, or 160 samples; at 16000 Hz
  // 640 bytes. Halve it wherever samples are counted.
  const int nFrameBytes = nRate * 40 / 1000;
  const std::vector<int16_t>& an = Speech(nRate);
  TFrames frames;
  CVocoderPtr vocoder;
  vocoder.Init(nId, nFrameBytes, false);
  for (size_t i = 0; i + nFrameBytes / 2 <= an.size(); i += size_t(nFrameBytes / 2)) {
    // As large as the PCM frame, then cut to the length the coder reported, so that the size of
    // each entry is the exact length to decode.
    std::vector<uint8_t> ab(static_cast<size_t>(nFrameBytes));
    int nBytes = 0;
    vocoder.Encode(&an[i], nFrameBytes, ab.data(), nBytes);
    ab.resize(size_t(nBytes));
    frames.aabEncoded.push_back(ab);
  }
  frames.nPcmFrames = frames.aabEncoded.size();
  return frames;
}

// The counterpart of the peers' encode functions: only the Encode call and the stepping to the
// next frame are timed.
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
    // Keeps the compiler from dropping work whose result nobody reads.
    benchmark::DoNotOptimize(abOut);
    // Goes back to the first frame after the last. The coder is not reset, so it meets a jump in
    // the signal there, as the peers do.
    k = (k + 1) % nFrames;
  }
}

void OurDecode(benchmark::State& state, TCodecId nId) {
  const int nFrameBytes = GetCodecSampleRate(nId) * 40 / 1000;
  // Encoded before the loop, so none of our encoder's time counts towards decoding.
  const TFrames frames = EncodeFixture(nId);
  CVocoderPtr vocoder;
  vocoder.Init(nId, nFrameBytes, false);
  // 512 samples, more than the 320 of a 16 kHz frame; the capacity is passed to Decode in bytes.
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
  // Room for two G.729 frames of 10 bytes, one for each 10 ms half.
  uint8_t abOut[20];
  size_t k = 0;
  for (auto _ : state) {
    uint8_t nLength = 0;
    bcg729Encoder(pEncoder, &an[k * 160], abOut, &nLength);
    // The second half starts 80 samples into the input and 10 bytes into the output. One call
    // without the other would time only half the speech that our side handles.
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
    // Our 20 ms frame is two 10-byte G.729 frames in a row, which bcg729 takes one at a time. The
    // three zeros say that the frame is not lost, not a silence description and not an RFC 3389
    // payload.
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
  // Serves encoder and decoder alike and returns null if the codec cannot be opened. The caller
  // owns the context and frees it.
  AVCodecContext* pContext = avcodec_alloc_context3(pCodec);
  pContext->sample_rate = 8000;
  av_channel_layout_default(&pContext->ch_layout, 1);
  pContext->sample_fmt = AV_SAMPLE_FMT_S16;
  // 4 bits per sample give 32000 bit/s, 2 give 16000. FFmpeg's encoder works out its code size
  // from this rate, while its decoder takes it from bits_per_coded_sample, so both are set.
  pContext->bit_rate = 8000 * nBits;
  pContext->bits_per_coded_sample = nBits;
  pContext->frame_size = 160;
  // Freeing also sets the pointer to null, which is what the callers test for. A codec absent from
  // the FFmpeg build ends here too, as opening without a codec fails.
  if (avcodec_open2(pContext, pCodec, nullptr) < 0) avcodec_free_context(&pContext);
  return pContext;
}

void FfmpegEncode(benchmark::State& state, int nBits) {
  const std::vector<int16_t>& an = Speech(8000);
  // The same codec id serves both rates: the packets are thrown away, so the order of the bits in
  // them does not matter here, unlike in FfmpegDecode.
  AVCodecContext* pContext = OpenFfmpeg(avcodec_find_encoder(AV_CODEC_ID_ADPCM_G726), nBits);
  if (!pContext) {
    // Reports the benchmark as skipped and leaves before the loop; the others still run.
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
    // The encoder may still hold a reference to the frame's buffer; this makes a private copy if
    // so, before the samples are overwritten.
    av_frame_make_writable(pFrame);
    // 160 samples of 2 bytes. The copy is inside the timed loop and counts as part of FFmpeg's
    // time.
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
  // Expects 4 or 2 bits; the codec id below follows the same choice, so the decoder's bit order
  // matches the stream our coder made.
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
    // Takes a new buffer for every frame, 80 bytes at 4 bits per sample or 40 at 2, and this too
    // is timed.
    av_new_packet(pPacket, int(ab.size()));
    std::memcpy(pPacket->data, ab.data(), ab.size());
    avcodec_send_packet(pContext, pPacket);
    // The codec keeps its own reference to the data, so ours can go at once; without this each
    // iteration would leak a packet.
    av_packet_unref(pPacket);
    while (avcodec_receive_frame(pContext, pFrame) == 0) benchmark::DoNotOptimize(pFrame->data[0]);
    k = (k + 1) % frames.nPcmFrames;
  }
  av_packet_free(&pPacket);
  av_frame_free(&pFrame);
  avcodec_free_context(&pContext);
}

// spandsp's G.726, 160 samples per frame, linear samples in and out.
g726_state_t* OpenSpandsp(int nBits) {
  // With a null state spandsp allocates one, which the callers release with g726_free. The packing
  // follows the bit order of our streams, left for 4 bits and right for 2; otherwise SpandspDecode
  // would read the codes in the wrong order.
  return g726_init(nullptr, 8000 * nBits, G726_ENCODING_LINEAR, nBits == 4 ? G726_PACKING_LEFT : G726_PACKING_RIGHT);
}

void SpandspEncode(benchmark::State& state, int nBits) {
  const std::vector<int16_t>& an = Speech(8000);
  g726_state_t* pState = OpenSpandsp(nBits);
  const size_t nFrames = an.size() / 160;
  // More than enough: 160 samples take 80 bytes at 4 bits each and 40 at 2.
  uint8_t abOut[160];
  size_t k = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(g726_encode(pState, abOut, &an[k * 160], 160));
    k = (k + 1) % nFrames;
  }
  g726_free(pState);
}

void SpandspDecode(benchmark::State& state, int nBits) {
  const TFrames frames = EncodeFixture(nBits == 4 ? eCodecG726At32 : eCodecG726At16);
  g726_state_t* pState = OpenSpandsp(nBits);
  int16_t anOut[320];
  size_t k = 0;
  for (auto _ : state) {
    const std::vector<uint8_t>& ab = frames.aabEncoded[k];
    // The decoder works out the number of samples from the bytes: 80 bytes at 4 bits or 40 at 2
    // both give 160.
    benchmark::DoNotOptimize(g726_decode(pState, anOut, ab.data(), int(ab.size())));
    k = (k + 1) % frames.nPcmFrames;
  }
  g726_free(pState);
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
    // The ctl calls take the address of an int, so one variable carries first the quality (8) and
    // then the switch for the decoder's perceptual enhancement (1).
    int n = 8;
    speex_encoder_ctl(pEncoder, SPEEX_SET_QUALITY, &n);
    n = 1;
    speex_decoder_ctl(pDecoder, SPEEX_SET_ENH, &n);
    // Asked of the library instead of computed: 160 samples in narrow band, 320 in wide band. The
    // loops step by this number.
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
  // Sized for the larger, wide-band frame.
  float afFrame[320];
  char acOut[200];
  size_t k = 0;
  for (auto _ : state) {
    ippsConvert_16s32f(&an[k * size_t(direct.nSamples)], afFrame, direct.nSamples);
    // Empties the buffer first; otherwise each frame's bits would be added to those of the frames
    // before.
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
    // Replaces the contents of the bit buffer, so the decode loop needs no reset.
    speex_bits_read_from(&direct.bits, reinterpret_cast<const char*>(ab.data()), int(ab.size()));
    speex_decode(direct.pDecoder, &direct.bits, afFrame);
    // A scale factor of 0 leaves the samples at their own size; they are only rounded and limited
    // to 16 bits.
    ippsConvert_32f16s_Sfs(afFrame, anOut, direct.nSamples, 1, 0);
    benchmark::DoNotOptimize(anOut);
    k = (k + 1) % frames.nPcmFrames;
  }
}

// One row of the printed table. The names joined with a slash must equal the registered ones, as
// "G.729A encode/ours" and "G.729A encode/bcg729".
struct TPair {
  const char* pszName;  // "<codec> <direction>"
  const char* pszPeer;  // the peer's name, and its benchmark's suffix
};
// The G.726 lines stand twice, once for each peer, and both rows use the same run of ours.
const TPair g_aPairs[] = {
    {"G.729A encode", "bcg729"},     {"G.729A decode", "bcg729"},     {"G.726-32 encode", "spandsp"},
    {"G.726-32 encode", "FFmpeg"},   {"G.726-32 decode", "spandsp"},  {"G.726-32 decode", "FFmpeg"},
    {"G.726-16 encode", "spandsp"},  {"G.726-16 encode", "FFmpeg"},   {"G.726-16 decode", "spandsp"},
    {"G.726-16 decode", "FFmpeg"},   {"speex-nb encode", "libspeex"}, {"speex-nb decode", "libspeex"},
    {"speex-wb encode", "libspeex"}, {"speex-wb decode", "libspeex"},
};

// An odd number, so that one round lies exactly in the middle.
constexpr int kRounds = 9;

// Must run before the benchmarks are started. A new codec needs its two sides here and a row in
// g_aPairs, or it is timed without appearing in the table.
void Register() {
  auto Add = [](const std::string& strName, std::function<void(benchmark::State&)> fn) {
    // PrintRatios prints the times under "us" without converting them, so the unit here has to
    // stay microseconds.
    benchmark::RegisterBenchmark(strName.c_str(), fn)->Unit(benchmark::kMicrosecond);
  };
  Add("G.729A encode/ours", [](benchmark::State& s) { OurEncode(s, eCodecG729); });
  Add("G.729A encode/bcg729", Bcg729Encode);
  Add("G.729A decode/ours", [](benchmark::State& s) { OurDecode(s, eCodecG729); });
  Add("G.729A decode/bcg729", Bcg729Decode);
  Add("G.726-32 encode/ours", [](benchmark::State& s) { OurEncode(s, eCodecG726At32); });
  // The second argument is bits per sample: 4 for 32 kbit/s here, 2 for 16 kbit/s below.
  Add("G.726-32 encode/spandsp", [](benchmark::State& s) { SpandspEncode(s, 4); });
  Add("G.726-32 encode/FFmpeg", [](benchmark::State& s) { FfmpegEncode(s, 4); });
  Add("G.726-32 decode/ours", [](benchmark::State& s) { OurDecode(s, eCodecG726At32); });
  Add("G.726-32 decode/spandsp", [](benchmark::State& s) { SpandspDecode(s, 4); });
  Add("G.726-32 decode/FFmpeg", [](benchmark::State& s) { FfmpegDecode(s, 4); });
  Add("G.726-16 encode/ours", [](benchmark::State& s) { OurEncode(s, eCodecG726At16); });
  Add("G.726-16 encode/spandsp", [](benchmark::State& s) { SpandspEncode(s, 2); });
  Add("G.726-16 encode/FFmpeg", [](benchmark::State& s) { FfmpegEncode(s, 2); });
  Add("G.726-16 decode/ours", [](benchmark::State& s) { OurDecode(s, eCodecG726At16); });
  Add("G.726-16 decode/spandsp", [](benchmark::State& s) { SpandspDecode(s, 2); });
  Add("G.726-16 decode/FFmpeg", [](benchmark::State& s) { FfmpegDecode(s, 2); });
  Add("speex-nb encode/ours", [](benchmark::State& s) { OurEncode(s, eCodecSpeexNb); });
  Add("speex-nb encode/libspeex", [](benchmark::State& s) { SpeexDirectEncode(s, eCodecSpeexNb); });
  Add("speex-nb decode/ours", [](benchmark::State& s) { OurDecode(s, eCodecSpeexNb); });
  Add("speex-nb decode/libspeex", [](benchmark::State& s) { SpeexDirectDecode(s, eCodecSpeexNb); });
  Add("speex-wb encode/ours", [](benchmark::State& s) { OurEncode(s, eCodecSpeexWb); });
  Add("speex-wb encode/libspeex", [](benchmark::State& s) { SpeexDirectEncode(s, eCodecSpeexWb); });
  Add("speex-wb decode/ours", [](benchmark::State& s) { OurDecode(s, eCodecSpeexWb); });
  Add("speex-wb decode/libspeex", [](benchmark::State& s) { SpeexDirectDecode(s, eCodecSpeexWb); });
}

void PrintRatios(const Zel::Bench::CRunCollector& results) {
  std::printf("\n%-18s %10s %10s %-9s %s\n", "per 10 ms", "ours us", "peer us", "peer", "ours/peer (fastest / median)");
  for (const TPair& pair : g_aPairs) {
    const std::string ours = std::string(pair.pszName) + "/ours", peer = std::string(pair.pszName) + "/" + pair.pszPeer;
    // An iteration covers 20 ms of speech and the table is per 10 ms, so a median of 6 us prints
    // as 3.00.
    const double dOurs = results.Rounds(ours).dMedian / 2;
    const double dPeer = results.Rounds(peer).dMedian / 2;
    // Leaves out a row if either side has no time to show, so there is no ratio against nothing.
    if (dOurs <= 0 || dPeer <= 0) continue;
    // Needs no halving, since both sides cover the same 20 ms and the factor cancels out.
    const auto ratio = results.Ratio(ours, peer);
    std::printf("%-18s %10.2f %10.2f %-9s %4.2f / %4.2f\n", pair.pszName, dOurs, dPeer, pair.pszPeer, ratio.dMin,
                ratio.dMedian);
  }
}

}  // namespace

int main(int argc, char** argv) {
  Register();
  Zel::Bench::CRunCollector results;
  // The collector gathers the rounds during the run, and PrintRatios is handed over as the
  // function that prints them.
  return Zel::Bench::RunInterleaved(argc, argv, kRounds, 0.1, results, PrintRatios);
}
