/*
 * Rebuilds frames in one fixed buffer, copying each fragment straight to its place, and calls the
 * frame function from within OnFragment once the final fragment finds all the others received.
 * CKeyFrameWait::Accept decides per packet, before OnFragment, whether the packet may go in at
 * all.
 */
#include "voice/video/frame_assembler.h"

#include <algorithm>
#include <cstring>

void CVideoFrameAssembler::Init(CZelBase* pLog, void* pOwner, TFrameFunction pFrame) {
  m_pLog = pLog;
  m_pOwner = pOwner;
  m_pFrame = pFrame;
  Reset();
  m_bInitialised = true;
}

void CVideoFrameAssembler::Reset() {
  std::fill(m_abReceived, m_abReceived + kMaxFragments + 1, false);
  m_nFragmentBytes = 0;
  m_bStarted = false;
  m_nCount = 0;
}

void CVideoFrameAssembler::OnFragment(uint16_t nPacketNumber, int nIndex, int nCount, bool bKeyFrame,
                                      const uint8_t* pPayload, int nBytes) {
  if (!m_bInitialised || nBytes < 0) return;
  if (nCount == 1) {  // a whole frame in one packet
    // The payload goes on without a copy, and any partial frame is then discarded.
    if (m_pFrame) m_pFrame(m_pOwner, bKeyFrame, pPayload, nBytes);
    Reset();
    return;
  }
  // Index 0 would place the fragment before the frame, and one past the
  // count behind a gap: neither belongs to a frame.
  if (nIndex < 1 || nIndex > nCount) return;
  if (nIndex < nCount) {
    if (nIndex == 1) {
      Reset();
      m_bStarted = true;
      m_nFirstPacket = nPacketNumber;
    } else if (!m_bStarted) {
      // Packet numbers must run on from the first fragment's, and the cast lets them wrap: after a
      // first packet of 65534, fragment 4 must be packet 1.
      return;
    } else if (uint16_t(m_nFirstPacket + nIndex - 1) != nPacketNumber) {
      Reset();  // a fragment of another frame
      return;
    }
    // With 1000-byte fragments number 10 ends at 10000 and fits; number 11 would end past 10500,
    // and the frame is given up.
    const int64_t nEnd = int64_t(nIndex) * nBytes;
    if (nEnd > kFrameBytes) {
      Reset();
      return;
    }
    m_nFragmentBytes = nBytes;
    m_nCount = nCount;
    memcpy(m_abFrame + (nIndex - 1) * nBytes, pPayload, size_t(nBytes));
    m_abReceived[nIndex] = true;
    return;
  }
  // The final fragment.
  if (!m_bStarted || nCount != m_nCount) return;
  for (int i = 1; i < nCount; ++i) {
    if (!m_abReceived[i]) return;  // the partial frame stays
  }
  // The final fragment may have another length, so the others' length places it: fragment 4 after
  // 1000-byte ones starts at 3000, and 250 bytes make a frame of 3250.
  const int64_t nOffset = int64_t(nIndex - 1) * m_nFragmentBytes;
  if (nOffset + nBytes > kFrameBytes) {
    Reset();
    return;
  }
  memcpy(m_abFrame + nOffset, pPayload, size_t(nBytes));
  if (m_pFrame) m_pFrame(m_pOwner, bKeyFrame, m_abFrame, int(nOffset + nBytes));
  std::fill(m_abReceived, m_abReceived + kMaxFragments + 1, false);
  // A repeated final fragment is ignored from here on.
  m_bStarted = false;
}

bool CKeyFrameWait::Accept(int nLost, bool bResynchronised, bool bKeyFrame, int nFragmentIndex,
                           bool& bResetAssembler) {
  bResetAssembler = false;
  const bool bKeyFrameStart = bKeyFrame && nFragmentIndex == 1;
  if (m_nState == eWaitingForKeyFrame) {
    if (!bKeyFrameStart) return false;
    m_nState = ePassing;
    return true;
  }
  if (bResynchronised || nLost > 0) {
    // The flag can be set even when the packet is refused, so the caller has to look at it either
    // way. A plain loss needs no reset, since a key frame's first fragment restarts the assembler
    // itself.
    bResetAssembler = bResynchronised;
    if (!bKeyFrameStart) {
      m_nState = eWaitingForKeyFrame;
      return false;
    }
  }
  return true;
}
