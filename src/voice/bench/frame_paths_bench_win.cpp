// The engine's two frame paths under Wine, on a started engine: the time of
// one 20 ms frame through the send path (OnMicFrame: the send-side
// processing with echo cancellation, encoding and delivery to the owner)
// and through the receive path (WriteFrame: length check, decoding, DTMF
// detection and the jitter buffer's put), beside the vocoder alone coding
// the same frames, and the heap allocations each frame costs (the engine's
// buffers are its members, so none).
//
// The benchmark holds the frame lock while it drives the paths, as the
// capture thread and a call do, so the engine's own threads wait.
#include <windows.h>

#include <objbase.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

#include "afx/afxmt.h"
#include "voice/voice_engine.h"

namespace {

std::atomic<long> g_nAllocations{0};

constexpr int kWarmUpFrames = 200;
constexpr int kFrames = 3000;  // one minute of speech
constexpr int kHeaderRoom = 12;
constexpr double kPi = 3.14159265358979323846;

double Seconds() {
  static LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return double(now.QuadPart) / double(frequency.QuadPart);
}

// A device of the test environment by its name, else the first one.
int FindDevice(bool bInput, const char* pszName) {
  const UINT nCount = bInput ? waveInGetNumDevs() : waveOutGetNumDevs();
  for (UINT i = 0; i < nCount; ++i) {
    char szName[MAXPNAMELEN] = {};
    if (bInput) {
      WAVEINCAPSA caps{};
      if (waveInGetDevCapsA(i, &caps, sizeof(caps)) == MMSYSERR_NOERROR) lstrcpynA(szName, caps.szPname, MAXPNAMELEN);
    } else {
      WAVEOUTCAPSA caps{};
      if (waveOutGetDevCapsA(i, &caps, sizeof(caps)) == MMSYSERR_NOERROR) lstrcpynA(szName, caps.szPname, MAXPNAMELEN);
    }
    if (lstrcmpA(szName, pszName) == 0) return int(i);
  }
  return nCount > 0 ? 0 : -1;
}

// Speech-like test frames: two tones swept over a minute with a little
// noise, at the engine rate.
std::vector<int16_t> MakeSignal(int nRate, int nFrames) {
  const int nSamples = nRate / 50 * nFrames;
  std::vector<int16_t> samples(nSamples);
  uint32_t nSeed = 12345;
  for (int i = 0; i < nSamples; ++i) {
    const double t = double(i) / nRate;
    nSeed = nSeed * 1664525u + 1013904223u;
    const double fNoise = double(int32_t(nSeed) >> 20);
    const double f = 3000.0 * std::sin(2 * kPi * (300.0 + 5.0 * t) * t) +
                     2000.0 * std::sin(2 * kPi * (1100.0 - 3.0 * t) * t) + fNoise;
    samples[i] = int16_t(f);
  }
  return samples;
}

struct TOwner {
  int nFrames = 0;
  static void OnFrame(void* pUser, uint8_t*, int) { static_cast<TOwner*>(pUser)->nFrames++; }
  static void OnEvent(void*, int, uint32_t) {}
};

struct TFigures {
  double fSendUs = 0;
  double fReceiveUs = 0;
  double fEncodeUs = 0;
  double fDecodeUs = 0;
  double fSendAllocations = 0;
  double fReceiveAllocations = 0;
  int nEncodedBytes = 0;
};

bool Measure(int nCodec, int nMic, int nSpeaker, TFigures& figures) {
  CMutex frameLock;
  TOwner owner;
  CVoiceEngine engine;
  if (!engine.Init(nullptr, &frameLock, nullptr, nullptr, kHeaderRoom, 0, nMic, nSpeaker, &owner, &TOwner::OnEvent,
                   &TOwner::OnFrame, false))
    return false;
  frameLock.Lock();
  if (!engine.Start(nCodec, &owner)) {
    frameLock.Unlock();
    return false;
  }
  CVoipTransport& transport = *engine.GetTransport();
  // Received frames count once the capture runs.
  for (int i = 0; i < 6000 && !transport.IsCaptureRunning(); ++i) Sleep(10);
  const int nRate = transport.GetEngineRate();
  const int nSamples = nRate / 50;
  const std::vector<int16_t> signal = MakeSignal(nRate, kWarmUpFrames + kFrames);
  std::vector<int16_t> frame(nSamples);
  std::vector<std::vector<uint8_t>> encoded(kWarmUpFrames + kFrames);
  uint64_t nTime = uint64_t(Seconds() * 1e7);

  // The send path; every encoded frame is kept for the receive path.
  double fSend = 0;
  long nSendAllocations = 0;
  int nDelivered = 0;
  for (int i = 0; i < kWarmUpFrames + kFrames; ++i) {
    memcpy(frame.data(), signal.data() + i * nSamples, nSamples * 2);
    const int nBefore = owner.nFrames;
    const long nAllocations = g_nAllocations;
    const double fStart = Seconds();
    transport.OnMicFrame(frame.data(), nSamples * 2, uint32_t(nTime), uint32_t(nTime >> 32), false);
    if (i >= kWarmUpFrames) {
      fSend += Seconds() - fStart;
      nSendAllocations += g_nAllocations - nAllocations;
    }
    nTime += 200000;
    if (owner.nFrames > nBefore) nDelivered++;
  }
  // The lengths of what the encoder gives, from the vocoder alone.
  CVocoderPtr vocoder;
  vocoder.Init(nCodec, nSamples * 2, false);
  std::vector<uint8_t> out(1500);
  std::vector<int16_t> pcm(1500);
  std::vector<int> lengths(kWarmUpFrames + kFrames);
  double fEncode = 0;
  for (int i = 0; i < kWarmUpFrames + kFrames; ++i) {
    const double fStart = Seconds();
    vocoder.Encode(signal.data() + i * nSamples, nSamples * 2, out.data(), lengths[i]);
    if (i >= kWarmUpFrames) fEncode += Seconds() - fStart;
    encoded[i].assign(out.begin(), out.begin() + lengths[i]);
  }
  figures.nEncodedBytes = lengths[kWarmUpFrames];

  // The receive path on the vocoder's own frames, then the vocoder alone.
  double fReceive = 0;
  long nReceiveAllocations = 0;
  for (int i = 0; i < kWarmUpFrames + kFrames; ++i) {
    const long nAllocations = g_nAllocations;
    const double fStart = Seconds();
    transport.WriteFrame(encoded[i].data(), int(encoded[i].size()), uint16_t(i));
    if (i >= kWarmUpFrames) {
      fReceive += Seconds() - fStart;
      nReceiveAllocations += g_nAllocations - nAllocations;
    }
  }
  CVocoderPtr decoder;
  decoder.Init(nCodec, nSamples * 2, false);
  double fDecode = 0;
  for (int i = 0; i < kWarmUpFrames + kFrames; ++i) {
    int nPcmBytes = 0;
    const double fStart = Seconds();
    decoder.Decode(encoded[i].data(), int(encoded[i].size()), pcm.data(), int(pcm.size() * 2), nPcmBytes);
    if (i >= kWarmUpFrames) fDecode += Seconds() - fStart;
  }
  const bool bCaptureRan = transport.IsCaptureRunning();
  engine.Stop();
  engine.Stop();
  frameLock.Unlock();
  // Every frame took its whole path: each sent frame reached the owner,
  // and received frames were not ignored for a capture that stopped.
  if (nDelivered < kWarmUpFrames + kFrames || !bCaptureRan) {
    std::printf("  codec %d: %d of %d frames sent, capture %s\n", nCodec, nDelivered, kWarmUpFrames + kFrames,
                bCaptureRan ? "running" : "stopped");
    return false;
  }

  figures.fSendUs = fSend * 1e6 / kFrames;
  figures.fReceiveUs = fReceive * 1e6 / kFrames;
  figures.fEncodeUs = fEncode * 1e6 / kFrames;
  figures.fDecodeUs = fDecode * 1e6 / kFrames;
  figures.fSendAllocations = double(nSendAllocations) / kFrames;
  figures.fReceiveAllocations = double(nReceiveAllocations) / kFrames;
  return true;
}

}  // namespace

// Every heap allocation of the C++ code is counted.
void* operator new(size_t nBytes) {
  g_nAllocations++;
  if (void* p = std::malloc(nBytes ? nBytes : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t nBytes) { return operator new(nBytes); }
void* operator new(size_t nBytes, const std::nothrow_t&) noexcept {
  g_nAllocations++;
  return std::malloc(nBytes ? nBytes : 1);
}
void* operator new[](size_t nBytes, const std::nothrow_t& tag) noexcept { return operator new(nBytes, tag); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }

int main() {
  // The owner's thread has COM, as the program's threads that start calls do.
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  const int nMic = FindDevice(true, "Monitor of PhonaroMicFeed");
  const int nSpeaker = FindDevice(false, "PhonaroSpeaker");
  if (nMic < 0 || nSpeaker < 0) {
    std::printf("voice engine frame paths: no audio devices\n");
    return 1;
  }
  OSVERSIONINFOA version{};
  version.dwOSVersionInfoSize = sizeof(version);
  GetVersionExA(&version);
  std::printf("voice engine frame paths under Wine (%s), microseconds per 20 ms frame over %d frames\n",
              version.dwMajorVersion > 5 ? "Core Audio" : "wave devices", kFrames);
  std::printf("  %-16s %9s %9s %7s %9s %9s %7s %12s\n", "codec", "send", "encode", "ratio", "receive", "decode",
              "ratio", "allocations");
  const struct {
    int nCodec;
    const char* pszName;
  } aCodecs[] = {{1, "G.711 A-law"}, {16, "G.729"}, {7, "speex wideband"}, {12, "PCM 22050 Hz"}};
  int nFailures = 0;
  for (const auto& codec : aCodecs) {
    TFigures f;
    if (!Measure(codec.nCodec, nMic, nSpeaker, f)) {
      std::printf("  %-16s the engine did not start\n", codec.pszName);
      nFailures++;
      continue;
    }
    std::printf("  %-16s %9.1f %9.1f %6.1fx %9.1f %9.1f %6.1fx %5.2f/%5.2f\n", codec.pszName, f.fSendUs, f.fEncodeUs,
                f.fEncodeUs > 0 ? f.fSendUs / f.fEncodeUs : 0.0, f.fReceiveUs, f.fDecodeUs,
                f.fDecodeUs > 0 ? f.fReceiveUs / f.fDecodeUs : 0.0, f.fSendAllocations, f.fReceiveAllocations);
  }
  std::printf("  (send: OnMicFrame, echo cancellation on; receive: WriteFrame; ratio: beside the vocoder alone;\n"
              "   allocations: heap allocations per frame, send/receive)\n");
  return nFailures ? 1 : 0;
}
