// CDoneNotices: the buffers a wave-out device hands back, as reads of the
// position it plays at. A buffer comes back once its last sample sounded,
// so the bytes of every buffer handed back so far, at the moment the
// notice came, are a point where the device played: on Wine, notices
// delivered on time lie within a millisecond of one line, while the
// reported position there runs up to 110 ms ahead of the sound.
//
// The device's notice thread adds each notice; the thread that times the
// speaker takes the notices that came since it last looked, oldest first.
// Only the newest kKept are kept between two takes.
#pragma once

#include <cstdint>

#include "os/os.h"

struct TDoneNotice {
  uint64_t nDoneBytes;  // of every buffer handed back, this one included
  uint64_t nTime;       // when it came, 100 ns of the engine's clock
  uint64_t nFine;       // the same on the finer clock
};

class CDoneNotices {
 public:
  static constexpr int kKept = 16;

  void Reset();
  // A buffer of nBytes handed back at nTime (nFine on the finer clock).
  void Add(uint32_t nBytes, uint64_t nTime, uint64_t nFine);
  // The bytes of every buffer handed back so far.
  uint64_t GetDoneBytes();
  // Copies up to nMax of the notices that came since the last take, oldest
  // first (the oldest are left out when more came); their count.
  int Take(TDoneNotice* pNotices, int nMax);

 private:
  Zel::Os::CLock m_lock;
  TDoneNotice m_aNotices[kKept] = {};
  uint64_t m_nAdded = 0;
  uint64_t m_nTaken = 0;
  uint64_t m_nDoneBytes = 0;
};
