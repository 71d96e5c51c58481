/*
 * Carries the audio of one participant in each direction, in 20 ms frames. Received frames are
 * length-checked, decoded, brought to the mix rate if needed and queued in a jitter buffer whose
 * own thread feeds the speaker. Mixed frames go the other way: to the codec rate, through the
 * encoder and out by a callback on the caller's thread. Init must succeed before frames pass;
 * until then, and after Stop, both directions drop them.
 */
#include "voice/conference/conference_streams.h"

#include <algorithm>
#include <cstring>

#include "base/zelbase.h"
#include "dsp/core/memory.h"
#include "voice/frame_lengths.h"

namespace {

// Bytes of 20 ms of 16-bit samples at a rate.
int FrameBytesAt(int nRate) { return nRate * 40 / 1000; }

void LogMajor(CZelBase* pLog, const char* pszText) {
  if (pLog) pLog->Log(SEVERITY_MAJOR, "%s", pszText);
}

}  // namespace

// Receive path ---------------------------------------------------------------

bool CConferenceInputStream::Init(CZelBase* pLog, CSyncObject* pFrameLock, TCodecId nCodec, int nMixRate,
                                  int nSpeakerBufferMs, int nHeaderRoom) {
  // Releases what an earlier successful Init set up, so the stream can be initialised again; on a
  // fresh object it returns at once.
  Stop();
  m_pLog = pLog;
  m_nCodec = nCodec;
  m_nHeaderRoom = nHeaderRoom;
  const int nCodecRate = GetCodecSampleRate(nCodec);
  m_nCodecFrameBytes = FrameBytesAt(nCodecRate);
  m_bResample = nMixRate != nCodecRate;
  // Counts samples, not bytes: 16000 Hz gives 320 samples, hence the 2 * f wherever a size in
  // bytes is wanted.
  m_nFrameSamples = nMixRate * 20 / 1000;
  const int f = m_nFrameSamples;

  m_pFrame = ippsMalloc_16s(f);
  if (!m_pFrame) {
    LogMajor(pLog, "CConferenceInputStream::Init - Can not alloc framebuffer, probably not enough memory");
    return false;
  }
  if (m_bResample) {
    m_pResampled = ippsMalloc_16s(f);
    if (!m_pResampled) {
      LogMajor(pLog, "CConferenceInputStream::Init - Can not alloc resampling buffer, out of memory");
      // Stop does nothing until m_bInitialised is set, so each failure branch has to undo the
      // earlier steps itself.
      FreeBuffers();
      return false;
    }
    if (!m_resampler.Init(pLog, nCodecRate, nMixRate)) {
      LogMajor(pLog, "CConferenceInputStream::Init - Can not init resampler, probably not enough memory");
      FreeBuffers();
      return false;
    }
  }
  if (!m_vocoder.Init(nCodec, m_nCodecFrameBytes, false)) {
    LogMajor(pLog, "CConferenceInputStream::Init - Can not init codec, probably not enough memory");
    m_resampler.Close();
    FreeBuffers();
    return false;
  }
  if (!m_jitterBuffer.Init(pLog, pFrameLock, &m_speaker, 0, nMixRate, 16, 2 * f, 20, nHeaderRoom)) {
    LogMajor(pLog, "CConferenceInputStream::Init - Can not init jitterbuffer, probably not enough memory");
    m_vocoder.Stop();
    m_resampler.Close();
    FreeBuffers();
    return false;
  }
  // The jitter buffer already holds a pointer to m_speaker, but its thread starts only after this
  // succeeds, so it never plays into a speaker that is not set up.
  if (!m_speaker.Init(pLog, 18 * f, 2 * f, nMixRate, nSpeakerBufferMs)) {
    LogMajor(pLog, "CConferenceInputStream::Init - Can not init speaker");
    m_jitterBuffer.Stop();
    m_vocoder.Stop();
    m_resampler.Close();
    FreeBuffers();
    return false;
  }
  // The jitter buffer's thread is what plays the stream into its speaker.
  if (!m_jitterBuffer.Start()) {
    LogMajor(pLog, "CConferenceInputStream::Init - Can not start jitterbuffer");
    m_speaker.Stop();
    m_jitterBuffer.Stop();
    m_vocoder.Stop();
    m_resampler.Close();
    FreeBuffers();
    return false;
  }
  // Set last, because WriteFrame and Stop take it to mean that every part is ready.
  m_bInitialised = true;
  return true;
}

void CConferenceInputStream::WriteFrame(const uint8_t* pData, int nLength, uint16_t nSequence) {
  if (!m_bInitialised) return;
  if (!CheckReceivedFrameLength(m_pLog, "CConferenceInputStream::WriteFrame", m_nCodec, nLength)) return;
  int nDecoded = 0;
  m_vocoder.Decode(pData, nLength, m_pFrame, 2 * m_nFrameSamples, nDecoded);
  if (nDecoded <= 0) return;  // nothing to play: the jitter buffer conceals it
  if (m_bResample) {
    int nResampled = 0;
    // The decoder counts bytes and the resampler counts samples. For G.711 into a 16000 Hz mix,
    // 160 received bytes decode to 320 bytes, which is 160 samples in, 320 samples out and 640
    // bytes put into the jitter buffer.
    m_resampler.Process(m_pFrame, nDecoded / 2, m_pResampled, &nResampled);
    // Caps the queued count at one mix frame, the size the jitter buffer was initialised with.
    nResampled = std::min(nResampled, m_nFrameSamples);
    m_jitterBuffer.Put(m_pResampled, 2 * nResampled, nSequence, m_nHeaderRoom + 2 * nResampled);
  } else {
    m_jitterBuffer.Put(m_pFrame, nDecoded, nSequence, nDecoded + m_nHeaderRoom);
  }
}

void CConferenceInputStream::ChangeCodec(TCodecId nCodec) {
  m_vocoder.Stop();
  // WriteFrame checks lengths against m_nCodec, so it has to change together with the vocoder.
  m_nCodec = nCodec;
  m_nCodecFrameBytes = FrameBytesAt(GetCodecSampleRate(nCodec));
  m_vocoder.Init(nCodec, m_nCodecFrameBytes, false);
}

void CConferenceInputStream::GetStatistics(TConferenceStreamStatistics& statistics) {
  m_jitterBuffer.GetStreamStatistics(int(m_speaker.GetBufferedBytes()), statistics);
}

void CConferenceInputStream::Stop() {
  if (!m_bInitialised) return;
  m_bInitialised = false;
  // The jitter buffer goes first because its thread plays into the speaker; stopping the speaker
  // before it would leave that thread using a stopped one.
  m_jitterBuffer.Stop();
  m_speaker.Stop();
  m_vocoder.Stop();
  m_resampler.Close();
  FreeBuffers();
}

void CConferenceInputStream::FreeBuffers() {
  ippsFree(m_pFrame);
  ippsFree(m_pResampled);
  // Cleared so that a later call, or the next Init without resampling, does not free the same
  // memory twice.
  m_pFrame = m_pResampled = nullptr;
}

// Send path ------------------------------------------------------------------

bool CConferenceOutputStream::Init(CZelBase* pLog, void* pEngine, void* pUser, TSendCallback pSend, TCodecId nCodec,
                                   int nStream, int nMixRate, int nHeaderRoom) {
  Stop();
  m_pLog = pLog;
  // The engine and user pointers are not used here, only handed back to the callback with the
  // stream number.
  m_pEngine = pEngine;
  m_pUser = pUser;
  m_pSend = pSend;
  m_nStream = nStream;
  m_nHeaderRoom = nHeaderRoom;
  m_nFrameSamples = nMixRate * 20 / 1000;
  const int nCodecRate = GetCodecSampleRate(nCodec);
  m_nCodecFrameBytes = nCodecRate * 20 / 1000 * 2;
  // Sized for 20 ms of plain 16-bit samples, the size a linear codec sends; G.711 fills only half
  // of the part behind the header room.
  m_pEncoded = ippsMalloc_8u(nHeaderRoom + m_nCodecFrameBytes);
  if (!m_pEncoded) {
    LogMajor(pLog, "CConferenceOutputStream::Init - Could not claim memory for frame bufer");
    return false;
  }
  m_bResample = nMixRate != nCodecRate;
  if (m_bResample) {
    // One sample more than a frame: a down-sampling pass may give one more.
    m_pResampled = ippsMalloc_16s(m_nCodecFrameBytes / 2 + 1);
    if (!m_pResampled) {
      LogMajor(pLog, "CConferenceOutputStream::Init - Could not claim memory for frame bufer");
      FreeBuffers();
      return false;
    }
    if (!m_resampler.Init(pLog, nMixRate, nCodecRate)) {
      LogMajor(pLog, "CConferenceOutputStream::Init - Could not init resampler, probably not enough memory");
      FreeBuffers();
      return false;
    }
  }
  if (!m_vocoder.Init(nCodec, m_nCodecFrameBytes, false)) {
    LogMajor(pLog, "CConferenceOutputStream::Init - Could not init codec, probably not enough memory");
    m_resampler.Close();
    FreeBuffers();
    return false;
  }
  m_bInitialised = true;
  return true;
}

// The callback gets a pointer into m_pEncoded, which the next frame overwrites, so the receiver
// must use or copy the data before then.
void CConferenceOutputStream::SendFrame(const int16_t* pSamples) {
  if (!m_bInitialised) return;
  const int16_t* pPcm = pSamples;
  int nPcmBytes = 2 * m_nFrameSamples;
  if (m_bResample) {
    int nResampled = 0;
    // The resampler filters its input in place; the mix stays untouched.
    int16_t aInput[960];
    // 960 samples are 20 ms at 48000 Hz; the limit keeps the copy inside the array at higher mix
    // rates.
    const int nInput = std::min(m_nFrameSamples, int(sizeof(aInput) / 2));
    memcpy(aInput, pSamples, size_t(nInput) * 2);
    m_resampler.Process(aInput, nInput, m_pResampled, &nResampled);
    pPcm = m_pResampled;
    // Drops the extra sample a pass may give, so the encoder gets at most one codec frame: at 8000
    // Hz, 161 samples become 160, or 320 bytes.
    nPcmBytes = 2 * std::min(nResampled, m_nCodecFrameBytes / 2);
  }
  int nEncoded = 0;
  m_vocoder.Encode(pPcm, nPcmBytes, m_pEncoded + m_nHeaderRoom, nEncoded);
  // The length includes the header room: with 12 bytes of it, a G.711 frame goes out as 172 bytes.
  if (m_pSend) m_pSend(m_pEngine, m_pUser, m_nStream, m_pEncoded, m_nHeaderRoom + nEncoded);
}

void CConferenceOutputStream::ChangeCodec(TCodecId nCodec) {
  m_vocoder.Stop();
  m_vocoder.Init(nCodec, GetCodecSampleRate(nCodec) * 40 / 1000, false);
}

void CConferenceOutputStream::Stop() {
  if (!m_bInitialised) return;
  // Cleared first, so a second Stop, such as the destructor's, finds nothing to do.
  m_bInitialised = false;
  m_vocoder.Stop();
  m_resampler.Close();
  FreeBuffers();
}

void CConferenceOutputStream::FreeBuffers() {
  ippsFree(m_pEncoded);
  ippsFree(m_pResampled);
  m_pEncoded = nullptr;
  m_pResampled = nullptr;
}
