// The entry points of the Video for Windows capture library through which
// the video capture reaches a camera: the capture window and the driver
// descriptions. This table holds the real functions; a test puts a
// stand-in capture window in their place (Wine has no camera and its
// capture window is a stub) and puts the table back afterwards. Nothing
// may be replaced while a capture runs.
#pragma once

#include <windows.h>

#include <vfw.h>

struct TCaptureApi {
  decltype(&::capCreateCaptureWindowA) capCreateCaptureWindowA;
  decltype(&::capGetDriverDescriptionA) capGetDriverDescriptionA;
};

// The process's table.
TCaptureApi& CaptureApi();
// A table of the real functions.
TCaptureApi RealCaptureApi();
