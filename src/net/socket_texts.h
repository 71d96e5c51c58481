// Names and texts of the socket layers' events and error codes.
// Platform-free so that every build can name what a socket reported.
#pragma once

#include <cstdint>
#include <string>

namespace Zel::Net {

// Events of a TCP connection.
enum ESocketEvent : int32_t {
  eConnected = 1,
  eConnectError = 2,
  eClosed = 3,
  eListenStopped = 4,
  eData = 5,
  eSendBufferNotification = 6,
};

// Error codes of the TCP layer, 0 to 31.
enum ESocketError : int32_t {
  eNoError = 0,
  eInitAlreadyInitialized = 1,
  eWSAStartupFailed = 2,
  eWSAConnectError = 3,
  eWSASendFailed = 4,
  eWSARecvFailed = 5,
  eCompletionPortFailed = 6,
  eWorkerThreadFailed = 7,
  eNotInitialized = 8,
  eOpenSocketFailed = 9,
  eBindFailed = 10,
  eListenFailed = 11,
  eSocketFailedShutdown = 12,
  eInvalidHandle = 13,
  eInvalidNullHandle = 14,
  eNoListenSocketActive = 15,
  eUnknownConnectionType = 16,
  eGetHostNameFailed = 17,
  eMaxOpenConnectsReached = 18,
  eEventSelectError = 19,
  eConnextExFailed = 20,
  eDisConnectExFailed = 21,
  eCloseAlreadyInProgress = 22,
  eShutdownInProgress = 23,
  eMaxOpenSendBuffer = 24,
  eBufferTooSmall = 25,
  eReferenceAlreadySet = 26,
  eNoMoreAcceptsPosted = 27,
  eEndByWatchdog = 28,
  eClosedByLocalParty = 29,
  eClosedByLocalOrRemoteParty = 30,
  ePointerHandleIssue = 31,
};

const char* SocketEventName(int32_t nEvent);
const char* SocketErrorName(int32_t nError);
// The text of a TCP error code with the system error filled in.
std::string SocketErrorText(int32_t nError, int32_t nSystemError);

// The text of a UDP socket error code (0 to 14) with the system error.
std::string UdpErrorText(int32_t nError, int32_t nSystemError);

}  // namespace Zel::Net
