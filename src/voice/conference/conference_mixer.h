// CConferencer: the conference inside one voice engine. It keeps a stream
// for every participant and mixes so that every participant hears the user
// and every other participant but not himself, and the user hears every
// participant.
//
// The first stream added is the main stream: its media takes the engine's
// own path (vocoder, jitter buffer, device speaker). Every further stream
// has its own receive path and send path (conference_streams.h). The
// engine calls the three mixing hooks: MixSpeaker for every frame the
// device plays, MixPlayout and MixSend for every captured frame. Outside
// conference mode the engine's conferencer has no streams and leaves every
// frame as it is.
//
// No lock of its own: the engine calls every operation with its frame lock
// held. Handles count from 1 and are not reused while it is initialised.
#pragma once

#include <cstdint>
#include <functional>

#include "base/ticksource.h"
#include "codecs/codec_ids.h"
#include "tables/tableinstances.h"
#include "voice/conference/conference_streams.h"
#include "voice/conference/frame_adder.h"
#include "voice/conferencer.h"

class CJitterBufferPlayout;
class CSyncObject;
class CZelBase;

class CConferencer : public IConferencer {
 public:
  // Gives each new stream's jitter buffer its runner (tests); the
  // platform's own when there is none.
  typedef std::function<IJitterBufferRunner*()> TRunnerFactory;

  explicit CConferencer(ITickSource* pTicks = nullptr, TRunnerFactory runners = nullptr);
  CConferencer(const CConferencer&) = delete;
  CConferencer& operator=(const CConferencer&) = delete;
  ~CConferencer() override;

  // Mixes at nMixRate in frames of nFrameSamples; nHeaderRoom bytes stay
  // free in front of every encoded frame handed to the send callback.
  bool Init(CZelBase* pLog, CSyncObject* pFrameLock, void* pEngine, TSendCallback pSend, int nBufferMs,
            int nMixRate, int nFrameSamples, int nHeaderRoom) override;
  void Stop() override;
  // A new stream: its handle, its conference speaker (null for the main
  // stream) and whether it became the main stream.
  bool Add(int nCodec, void* pUser, int& nStream, CJitterBufferPlayout*& pSpeaker, bool& bMain) override;
  bool GetStreamInfo(int nStream, void*& pUser, int& nCodec, bool& bMain) override;
  // Only active streams are sent to.
  void Activate(int nStream) override;
  bool Remove(int nStream, void** ppUser) override;
  // The first stream in handle order that is neither main nor inactive.
  bool FindActiveStream(int& nStream) override;
  void MakeMain(int nStream) override;
  bool ChangeCodec(int nStream, int nCodec) override;
  // A received frame of a stream other than the main one.
  void WriteFrame(int nStream, const uint8_t* pData, int nLength, uint16_t nSequence) override;
  // The record of a stream other than the main one (the engine keeps the
  // main stream's); false for the main stream and unknown handles.
  bool GetStreamStatistics(int nStream, TConferenceStreamStatistics& statistics, bool& bMain) override;

  void MixSpeaker(int16_t* pFrame, int nBytes, uint64_t nStreamPosition) override;
  void MixPlayout(uint32_t nPosition, const CReferenceReader& mainReader, int16_t* pFrame) override;
  void MixSend(int16_t* pFrame, const int16_t* pMainPlayout) override;

  bool IsInitialised() const { return m_bInitialised; }
  int GetMainStream() const { return m_nMainStream; }

 private:
  struct TStream;

  TStream* Find(int nStream);
  // Calls f(handle, stream) for every stream in handle order.
  template <class F>
  void ForEachStream(F f);
  void DeleteStreamParts(TStream& stream);

  bool m_bInitialised = false;
  CZelBase* m_pLog = nullptr;
  CSyncObject* m_pFrameLock = nullptr;
  void* m_pEngine = nullptr;
  int m_nMixRate = 0;
  int m_nFrameSamples = 0;
  int m_nSpeakerBufferMs = 3000;
  int m_nHeaderRoom = 0;
  int m_nLastStream = 0;
  int m_nMainStream = -1;
  CFrameAdder m_mainAdder;
  TSendCallback m_pSend = nullptr;
  Zel::Tables::CIntPtrTable m_streams;
  ITickSource* m_pTicks;
  TRunnerFactory m_runners;
};
