// What the engine asks of its conferencer: the streams of a conference
// (the first added is the main stream, which takes the engine's own
// vocoder, jitter buffer and speaker), their frames, and the three mixing
// hooks of IConferenceMixing. The conferencer runs every operation under
// the engine's frame lock and has no lock of its own.
//
// CreateConferencer gives the conference subsystem's implementation
// (conference/conference_mixer.h); null when it cannot be made, and the
// engine then runs without conference mode (InitConference fails) and
// without mixing.
#pragma once

#include <cstdint>

#include "voice/conference_mixing.h"
#include "voice/voice_statistics.h"

class CJitterBufferPlayout;
class CSyncObject;
class CZelBase;

class IConferencer : public IConferenceMixing {
 public:
  // Delivers one encoded frame of a stream other than the main stream:
  // (engine, stream's user pointer, stream handle, data, length).
  typedef void (*TSendCallback)(void* pEngine, void* pUser, int nStream, uint8_t* pData, int nLength);

  virtual ~IConferencer() = default;
  virtual bool Init(CZelBase* pLog, CSyncObject* pFrameLock, void* pEngine, TSendCallback pSend, int nBufferMs,
                    int nMixRate, int nFrameSamples, int nHeaderRoom) = 0;
  virtual void Stop() = 0;
  // A new stream: its handle, its conference speaker (null for the main
  // stream) and whether it became the main stream.
  virtual bool Add(int nCodec, void* pUser, int& nStream, CJitterBufferPlayout*& pSpeaker, bool& bMain) = 0;
  virtual bool GetStreamInfo(int nStream, void*& pUser, int& nCodec, bool& bMain) = 0;
  virtual void Activate(int nStream) = 0;
  virtual bool Remove(int nStream, void** ppUser) = 0;
  virtual bool FindActiveStream(int& nStream) = 0;
  virtual void MakeMain(int nStream) = 0;
  virtual bool ChangeCodec(int nStream, int nCodec) = 0;
  virtual void WriteFrame(int nStream, const uint8_t* pData, int nLength, uint16_t nSequence) = 0;
  virtual bool GetStreamStatistics(int nStream, TConferenceStreamStatistics& statistics, bool& bMain) = 0;
};

IConferencer* CreateConferencer();
