#include "voice/conference/conference_mixer.h"

#include <cstring>
#include <new>

#include "base/zelbase.h"
#include "voice/dsp/reference_reader.h"

struct CConferencer::TStream {
  CConferenceInputStream* pInput = nullptr;  // null for the main stream
  CConferenceOutputStream* pOutput = nullptr;
  const int16_t* pLastPlayout = nullptr;  // a frame of its speaker, from the last MixPlayout
  CReferenceReader playout;               // reads its speaker along with the main stream's reader
  CFrameAdder adder;
  bool bActive = false;
  bool bMain = false;
  void* pUser = nullptr;
  TCodecId nCodec = 0;
};

CConferencer::CConferencer(ITickSource* pTicks, TRunnerFactory runners)
    : m_pTicks(pTicks), m_runners(std::move(runners)) {}

CConferencer::~CConferencer() { Stop(); }

bool CConferencer::Init(CZelBase* pLog, CSyncObject* pFrameLock, void* pEngine, TSendCallback pSend, int nBufferMs,
                        int nMixRate, int nFrameSamples, int nHeaderRoom) {
  Stop();
  m_pLog = pLog;
  m_pFrameLock = pFrameLock;
  m_pEngine = pEngine;
  m_pSend = pSend;
  m_nSpeakerBufferMs = nBufferMs;
  m_nMixRate = nMixRate;
  m_nFrameSamples = nFrameSamples;
  m_nHeaderRoom = nHeaderRoom;
  m_nLastStream = 0;
  m_nMainStream = -1;
  m_bInitialised = m_mainAdder.Init(nFrameSamples);
  return m_bInitialised;
}

void CConferencer::DeleteStreamParts(TStream& stream) {
  stream.adder.Free();
  delete stream.pInput;
  delete stream.pOutput;
  stream.pInput = nullptr;
  stream.pOutput = nullptr;
  stream.pLastPlayout = nullptr;
}

void CConferencer::Stop() {
  if (!m_bInitialised) return;
  m_bInitialised = false;
  ForEachStream([this](int, TStream& stream) {
    if (!stream.bMain) DeleteStreamParts(stream);
    delete &stream;
  });
  m_streams.RemoveAll();
  m_mainAdder.Free();
  m_nMainStream = -1;
}

template <class F>
void CConferencer::ForEachStream(F f) {
  int nStream = 0;
  void* pRecord = nullptr;
  for (int bFound = m_streams.GetLowest(nStream, pRecord); bFound;
       bFound = m_streams.FindNextKey(nStream, pRecord))
    f(nStream, *static_cast<TStream*>(pRecord));
}

CConferencer::TStream* CConferencer::Find(int nStream) {
  void* pRecord = nullptr;
  return m_streams.Find(nStream, pRecord) ? static_cast<TStream*>(pRecord) : nullptr;
}

bool CConferencer::Add(int nCodec, void* pUser, int& nStream, CJitterBufferPlayout*& pSpeaker, bool& bMain) {
  if (!m_bInitialised) return false;
  ++m_nLastStream;
  auto* pStream = new (std::nothrow) TStream;
  if (!pStream) return false;
  pStream->nCodec = nCodec;
  pStream->pUser = pUser;

  if (m_nMainStream == -1) {
    pStream->bMain = true;
    pSpeaker = nullptr;
    nStream = m_nMainStream = m_nLastStream;
    bMain = true;
  } else {
    bMain = false;
    pSpeaker = nullptr;
    if (!pStream->adder.Init(m_nFrameSamples) || !pStream->playout.Init(m_nFrameSamples)) {
      if (m_pLog) m_pLog->Log(SEVERITY_MAJOR, "CConferencer::Add - Can not init frame adder");
      delete pStream;
      return false;
    }
    IJitterBufferRunner* pRunner = m_runners ? m_runners() : nullptr;
    pStream->pInput = new (std::nothrow) CConferenceInputStream(m_pTicks, pRunner);
    if (!pStream->pInput) {
      if (m_pLog)
        m_pLog->Log(SEVERITY_MAJOR,
                    "CConferencer::Add - Can not create conference input stream, probably not enough memory");
      delete pStream;
      return false;
    }
    if (!pStream->pInput->Init(m_pLog, m_pFrameLock, nCodec, m_nMixRate, m_nSpeakerBufferMs, m_nHeaderRoom)) {
      DeleteStreamParts(*pStream);
      delete pStream;
      return false;
    }
    pStream->pOutput = new (std::nothrow) CConferenceOutputStream;
    if (!pStream->pOutput) {
      if (m_pLog)
        m_pLog->Log(SEVERITY_MAJOR,
                    "CConferencer::Add - Can not create conference output stream, probably not enough memory");
      DeleteStreamParts(*pStream);
      delete pStream;
      return false;
    }
    if (!pStream->pOutput->Init(m_pLog, m_pEngine, pUser, m_pSend, nCodec, m_nLastStream, m_nMixRate,
                                m_nHeaderRoom)) {
      DeleteStreamParts(*pStream);
      delete pStream;
      return false;
    }
    pSpeaker = &pStream->pInput->Speaker();
    nStream = m_nLastStream;
  }
  m_streams.AddTail(nStream, pStream);
  return true;
}

bool CConferencer::GetStreamInfo(int nStream, void*& pUser, int& nCodec, bool& bMain) {
  TStream* pStream = Find(nStream);
  if (!pStream) return false;
  pUser = pStream->pUser;
  nCodec = pStream->nCodec;
  bMain = pStream->bMain;
  return true;
}

void CConferencer::Activate(int nStream) {
  if (TStream* pStream = Find(nStream)) pStream->bActive = true;
}

bool CConferencer::Remove(int nStream, void** ppUser) {
  TStream* pStream = Find(nStream);
  if (!pStream) return false;
  if (nStream == m_nMainStream) {
    m_nMainStream = -1;
    if (ppUser) *ppUser = pStream->pUser;
  } else {
    if (ppUser) *ppUser = pStream->pOutput ? pStream->pOutput->GetUser() : pStream->pUser;
    DeleteStreamParts(*pStream);
  }
  m_streams.Delete(nStream);
  delete pStream;
  return true;
}

bool CConferencer::FindActiveStream(int& nStream) {
  bool bFound = false;
  ForEachStream([&](int nHandle, TStream& stream) {
    if (!bFound && !stream.bMain && stream.bActive) {
      nStream = nHandle;
      bFound = true;
    }
  });
  return bFound;
}

void CConferencer::MakeMain(int nStream) {
  TStream* pStream = Find(nStream);
  if (!pStream) return;
  m_nMainStream = nStream;
  pStream->bMain = true;
  DeleteStreamParts(*pStream);
}

bool CConferencer::ChangeCodec(int nStream, int nCodec) {
  TStream* pStream = Find(nStream);
  if (!pStream || pStream->bMain || !pStream->pInput || !pStream->pOutput) return false;
  pStream->pInput->ChangeCodec(nCodec);
  pStream->pOutput->ChangeCodec(nCodec);
  pStream->nCodec = nCodec;
  return true;
}

void CConferencer::WriteFrame(int nStream, const uint8_t* pData, int nLength, uint16_t nSequence) {
  TStream* pStream = Find(nStream);
  if (pStream && !pStream->bMain && pStream->pInput) pStream->pInput->WriteFrame(pData, nLength, nSequence);
}

bool CConferencer::GetStreamStatistics(int nStream, TConferenceStreamStatistics& statistics, bool& bMain) {
  TStream* pStream = Find(nStream);
  if (!pStream) return false;
  bMain = pStream->bMain;
  if (pStream->bMain || !pStream->pInput) return false;
  pStream->pInput->GetStatistics(statistics);
  return true;
}

// Mixing ---------------------------------------------------------------------

void CConferencer::MixSpeaker(int16_t* pFrame, int nBytes, uint64_t nStreamPosition) {
  if (m_streams.GetCount() == 0 || !pFrame) return;
  const int nSamples = nBytes / 2;
  if (!m_mainAdder.SetGrow(pFrame, nSamples)) return;  // the frame stays unmixed
  ForEachStream([&](int, TStream& stream) {
    const int16_t* pPlayed = nullptr;
    if (!stream.bMain && stream.pInput && stream.pInput->Speaker().ReadFrame(pPlayed, nBytes, nStreamPosition))
      m_mainAdder.AddCurrent(pPlayed);
  });
  memcpy(pFrame, m_mainAdder.GetBuffer(), size_t(nSamples) * 2);
}

void CConferencer::MixPlayout(uint32_t nPosition, const CReferenceReader& mainReader, int16_t* pFrame) {
  if (m_streams.GetCount() == 0 || !pFrame) return;
  m_mainAdder.Set(pFrame);
  ForEachStream([&](int, TStream& stream) {
    if (stream.bMain || !stream.pInput) return;
    // The position moves by what the main reader consumed, which is a
    // frame only at a step of exactly one: frames looked up there and
    // joined as they are would skip or repeat samples at every frame.
    stream.pLastPlayout = stream.playout.ReadAlong(mainReader, stream.pInput->GetPlayoutFrame(nPosition));
    if (stream.pLastPlayout) m_mainAdder.Add(stream.pLastPlayout);
  });
  memcpy(pFrame, m_mainAdder.GetBuffer(), size_t(m_nFrameSamples) * 2);
}

void CConferencer::MixSend(int16_t* pFrame, const int16_t* pMainPlayout) {
  if (!m_bInitialised || !pFrame) return;
  m_mainAdder.Set(pFrame);
  if (m_streams.GetCount() > 0) {
    ForEachStream([&](int nStream, TStream& stream) {
      if (stream.bMain || !stream.pOutput) return;
      // Participant i hears the user, the main participant and every other
      // participant, never himself.
      stream.adder.Set(pFrame);
      stream.adder.Add(pMainPlayout);
      ForEachStream([&](int nOther, TStream& other) {
        if (nOther != nStream && !other.bMain && other.pLastPlayout) stream.adder.Add(other.pLastPlayout);
      });
      if (stream.bActive) stream.pOutput->SendFrame(stream.adder.GetBuffer());
      if (stream.pLastPlayout) m_mainAdder.Add(stream.pLastPlayout);
    });
  }
  memcpy(pFrame, m_mainAdder.GetBuffer(), size_t(m_nFrameSamples) * 2);
}
