#include "voice/frame_lengths.h"

#include "base/zelbase.h"

int ExpectedFrameLength(TCodecId nCodec) {
  switch (nCodec) {
    case eCodecAlaw:
    case eCodecUlaw: return 160;
    case eCodecG726At32:
    case eCodecIma: return 80;
    case eCodecG726At16: return 40;
    case eCodecIlbc:
    case eCodecSpeexNb: return 38;
    case eCodecSpeexWb: return 70;
    case eCodecLinear8k: return 320;
    case eCodecLinear16k: return 640;
    case eCodecLinear22k: return 882;
    case eCodecG729: return 0;
    default: return -1;
  }
}

bool IsAcceptedFrameLength(TCodecId nCodec, int nLength) {
  const int nExpected = ExpectedFrameLength(nCodec);
  if (nExpected > 0) return nLength == nExpected;
  if (nCodec != eCodecG729) return false;
  return nLength > 0 && nLength <= 20 && (nLength % 10 == 0 || nLength % 10 == 2);
}

bool CheckReceivedFrameLength(CZelBase* pLog, const char* pszWhere, TCodecId nCodec, int nLength) {
  if (IsAcceptedFrameLength(nCodec, nLength)) return true;
  if (!pLog) return false;
  const int nExpected = ExpectedFrameLength(nCodec);
  if (nExpected > 0)
    pLog->Log("%s - Invalid datasize [%d] received ignored, %d bytes expected", pszWhere, nLength, nExpected);
  else if (nCodec == eCodecG729)
    pLog->Log("%s - Invalid datasize [%d] received ignored, up to 20 bytes of G.729 frames expected", pszWhere,
              nLength);
  else
    pLog->Log("%s - Frame of unknown codec %d received ignored", pszWhere, nCodec);
  return false;
}
