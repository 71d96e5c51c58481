#include "calls/client_identity.h"

void AddClientIdentity(ICallPlatform& platform, CVoipSignalingMessageV2& message) {
  int32_t nMajor = 0;
  int32_t nMinor = 0;
  int32_t nBuild = 0;
  if (platform.GetProductVersion(nMajor, nMinor, nBuild)) {
    message.m_ieProcessVersionV1 = {1, uint32_t(nMajor), uint32_t(nMinor), uint32_t(nBuild)};
    message.SetPresent(CVoipSignalingMessageV2::eProcessVersionV1);
  }
  if (platform.GetMacAddress(message.m_ieMacAddressV1.abAddress))
    message.SetPresent(CVoipSignalingMessageV2::eMacAddressV1);
}
