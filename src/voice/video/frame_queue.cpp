/*
 * Moves picture buffers round a loop: AddFrame fills one, GetEncodedFrame encodes it on the
 * caller's thread and lends it out, and ReleaseFrame returns it for the next AddFrame. Buffers are
 * allocated only when no free one is at hand. A buffer belongs to one queue or one caller at a
 * time, and whoever holds it last passes it on or frees it.
 */
#include "voice/video/frame_queue.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "base/zelbase.h"

namespace {

constexpr int kEncoderQuality = 9000;

int PictureBytes(int nResolution, int nInputBits) {
  const int nPixels = nResolution == 1 ? 320 * 240 : 160 * 120;
  // Bits round up to whole bytes: 320 x 240 at 24 bits takes 230400 bytes, 160 x 120 takes 57600
  // and so gets the usual 120000.
  return nPixels * ((nInputBits + 7) / 8);
}

}  // namespace

CFrameQueue::~CFrameQueue() { Close(); }

bool CFrameQueue::Init(CZelBase* pLog, int nResolution, int nInputBits, CString& errorText,
                       int nKeyFrameInterval) {
  if (nResolution != 0 && nResolution != 1) {
    errorText.Format("CFrameQueue::Init - Unsupported resolution specified [%d]", nResolution);
    return false;
  }
  int nBufferSize = 0;
  if (!m_encoder.InitEncoder(nResolution, nInputBits, nBufferSize)) {
    errorText.Append("CFrameQueue::Init - Could not intialize encoder");
    return false;
  }
  m_pLog = pLog;
  // The larger resolution's pictures do not fit the usual 120000 bytes.
  m_nMaxPictureBytes = std::max(kMaxPictureBytes, PictureBytes(nResolution, nInputBits));
  m_nMaxQueued = kMaxQueued;
  if (!m_filled.Init(kMaxQueued) || !m_free.Init(kMaxQueued)) {
    // The encoder is already set up at this point, so a failure here has to release it.
    m_encoder.ReleaseEncoder();
    errorText = "CFrameQueue::Init - insufficient memory";
    return false;
  }
  m_filled.Reset();
  m_free.Reset();
  m_encoder.SetEncoderParam(CVideoCodec::eParamQuality, kEncoderQuality);
  // An interval below 1 would divide by zero: every picture is then a key frame.
  m_nKeyFrameInterval = std::max(1, nKeyFrameInterval);
  m_nFrames = 0;
  // Set last, so that AddFrame on the capture thread refuses pictures until the sizes, queues and
  // encoder are in place.
  m_bInitialised = true;
  return true;
}

void CFrameQueue::FreeQueued(CMessageQueue<TFrameBuffer*>& queue) {
  queue.Close();
  TFrameBuffer* pBuffer = nullptr;
  while (queue.Get(pBuffer, 0) == eQueueDone) FreeBuffer(pBuffer);
}

void CFrameQueue::Close() {
  // Cleared first: a buffer still lent out is then freed by ReleaseFrame instead of joining a
  // closed queue.
  m_bInitialised = false;
  FreeQueued(m_filled);
  FreeQueued(m_free);
  m_encoder.ReleaseEncoder();
}

CFrameQueue::TFrameBuffer* CFrameQueue::NewBuffer() {
  // Both pointers start as null, so FreeBuffer can also clean up after a half-failed allocation.
  TFrameBuffer* pBuffer = new (std::nothrow) TFrameBuffer{nullptr, nullptr, 0};
  if (pBuffer) {
    pBuffer->pPicture = new (std::nothrow) uint8_t[size_t(m_nMaxPictureBytes)];
    pBuffer->pCoded = new (std::nothrow) uint8_t[size_t(m_nMaxPictureBytes)];
  }
  if (!pBuffer || !pBuffer->pPicture || !pBuffer->pCoded) {
    FreeBuffer(pBuffer);
    return nullptr;
  }
  return pBuffer;
}

void CFrameQueue::FreeBuffer(TFrameBuffer* pBuffer) {
  if (!pBuffer) return;
  delete[] pBuffer->pPicture;
  delete[] pBuffer->pCoded;
  delete pBuffer;
}

bool CFrameQueue::AddFrame(const uint8_t* pPicture, int nBytes) {
  if (!m_bInitialised || int(m_filled.GetCount()) >= m_nMaxQueued) return false;
  // This limit is what makes the copy below fit, since every buffer holds m_nMaxPictureBytes.
  if (!pPicture || nBytes < 0 || nBytes > m_nMaxPictureBytes) return false;
  TFrameBuffer* pBuffer = nullptr;
  if (m_free.Get(pBuffer, 0) != eQueueDone) pBuffer = NewBuffer();
  if (!pBuffer) {
    if (m_pLog) m_pLog->Log(SEVERITY_MAJOR, "CFrameQueue::AddFrame - insufficient memory");
    return false;
  }
  memcpy(pBuffer->pPicture, pPicture, size_t(nBytes));
  pBuffer->nPictureBytes = nBytes;
  if (m_filled.Put(pBuffer) != eQueueDone) {
    FreeBuffer(pBuffer);
    return false;
  }
  return true;
}

bool CFrameQueue::GetEncodedFrame(const uint8_t*& pCoded, TFrameBuffer*& pBuffer, bool& bKeyFrame,
                                  int& nCodedBytes) {
  if (!m_bInitialised) return false;
  TFrameBuffer* pTaken = nullptr;
  if (m_filled.Get(pTaken, 0) != eQueueDone) return false;
  // Tested before the count goes up, so the first picture is a key frame; an interval of 10 makes
  // pictures 0, 10 and 20 key frames. The count covers pictures taken, not frames delivered.
  const bool bKey = m_nFrames % uint32_t(m_nKeyFrameInterval) == 0;
  ++m_nFrames;
  int nBytes = 0;
  if (!m_encoder.Encode(pTaken->pPicture, pTaken->nPictureBytes, pTaken->pCoded, m_nMaxPictureBytes, nBytes,
                        bKey)) {
    ReleaseFrame(pTaken);
    return false;
  }
  // The outputs are set only on success. pCoded points into the lent buffer and must not be used
  // after ReleaseFrame.
  pCoded = pTaken->pCoded;
  pBuffer = pTaken;
  bKeyFrame = bKey;
  nCodedBytes = nBytes;
  return true;
}

void CFrameQueue::ReleaseFrame(TFrameBuffer* pBuffer) {
  if (!pBuffer) return;
  // A buffer the free queue does not take is deleted, so none is lost.
  if (!m_bInitialised || m_free.Put(pBuffer) != eQueueDone) FreeBuffer(pBuffer);
}
