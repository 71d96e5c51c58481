/*
 * Keeps one process-wide table, filled with the real capture functions on first use.
 */
#include "voice/video/capture_api.h"

TCaptureApi RealCaptureApi() { return {&::capCreateCaptureWindowA, &::capGetDriverDescriptionA}; }

TCaptureApi& CaptureApi() {
  static TCaptureApi api = RealCaptureApi();
  return api;
}
