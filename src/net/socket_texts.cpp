#include "net/socket_texts.h"

#include <cstdio>

namespace Zel::Net {

namespace {

struct TErrorRow {
  const char* pszName;
  const char* pszText;
};

const TErrorRow kTcpErrors[] = {
    {"NoError", "No Error"},
    {"InitAlreadyInitialized", "Object was already initialzied"},
    {"WSAStartupFailed", "WSAStartup failed with error %d"},
    {"WSAConnectError", "WSAConnect failed with error %d"},
    {"WSASendFailed", "WSASend failed with error %d"},
    {"WSARecvFailed", "WSARecv failed with error %d"},
    {"CompletionPortFailed", "Creation of CompletionPort failed with error %d"},
    {"WorkerThreadFailed", "Creation of WorkerThread failed with error %d"},
    {"NotInitialized", "Object is not initialized"},
    {"OpenSocketFailed", "Creation of socket failed with error %d"},
    {"BindFailed", "Binding of socket failed with error %d"},
    {"ListenFailed", "Listening of socket failed with error %d"},
    {"SocketFailedShutdown", "Socket failed, because in shutdown"},
    {"InvalidHandle", "Invalid handle used"},
    {"InvalidNullHandle", "Invalid NULL handle used"},
    {"NoListenSocketActive", "There is no listen socket active"},
    {"UnknownConnectionType", "Unknown connection type %d"},
    {"GetHostNameFailed", "Get hostname failed with error %d"},
    {"MaxOpenConnectsReached", "Max open outstanding connects is reached %d"},
    {"EventSelectError", "Even select error %d"},
    {"ConnextExFailed", "ConnectEx failed with error %d"},
    {"DisConnectExFailed", "DisConnectEx failed with error %d"},
    {"CloseAlreadyInProgress", "Close is already in progress"},
    {"ShutdownInProgress", "Shutdown is already in progress"},
    {"MaxOpenSendBuffer", "Max open send buffers is reached %d"},
    {"BufferTooSmall", "Buffer too small"},
    {"ReferenceAlreadySet", "Reference already set"},
    {"No more Accepts posted", "No more Accepts posted. Watermark dropped to 0: %d"},
    {"End by watchdog", "Closed by watchdog: %d"},
    {"Closed by local party", "Closed by local party: %d"},
    {"Closed by local or remote party", "Closed by local party or remote party: %d"},
    {"64 bit pointer handle issue", nullptr},
};

const char* const kUdpErrors[] = {
    "No Error",
    "Object was already initialized",
    "WSAStartup failed with error %d",
    "WSASendTo failed with error %d",
    "sendto would have blocked: %d",
    "Creation of CompletionPort failed with error %d",
    "Creation of WorkerThread failed with error %d",
    "Object is not initialized",
    "Creation of socket failed with error %d",
    "Binding of socket failed with error %d",
    "WSARecvFrom failed with error %d",
    "Socket failed, because in shutdown",
    "Get hostname failed with error %d",
    "SetSocketOption failed with error %d",
    "This function is not supported in Sync Mode",
};

// Formats a table text whose only conversion, if any, is one %d.
std::string FormatWithCode(const char* pszFormat, int32_t nSystemError) {
  char sz[160];
  std::snprintf(sz, sizeof sz, pszFormat, nSystemError);
  return sz;
}

std::string FormatUnknown(const char* pszFormat, int32_t nError, int32_t nSystemError) {
  char sz[96];
  std::snprintf(sz, sizeof sz, pszFormat, nError, nSystemError);
  return sz;
}

}  // namespace

const char* SocketEventName(int32_t nEvent) {
  switch (nEvent) {
    case eConnected: return "eConnected";
    case eConnectError: return "eConnectError";
    case eClosed: return "eClosed";
    case eListenStopped: return "eListenStopped";
    case eData: return "eData";
    case eSendBufferNotification: return "eSendBufferNotification";
    default: return "Unknown";
  }
}

const char* SocketErrorName(int32_t nError) {
  if (nError < 0 || nError >= int32_t(sizeof kTcpErrors / sizeof kTcpErrors[0])) return "UnknownError";
  return kTcpErrors[nError].pszName;
}

std::string SocketErrorText(int32_t nError, int32_t nSystemError) {
  if (nError < 0 || nError > eClosedByLocalOrRemoteParty) {
    return FormatUnknown("Unknown Error %d with code %d", nError, nSystemError);
  }
  return FormatWithCode(kTcpErrors[nError].pszText, nSystemError);
}

std::string UdpErrorText(int32_t nError, int32_t nSystemError) {
  if (nError < 0 || nError >= int32_t(sizeof kUdpErrors / sizeof kUdpErrors[0])) {
    return FormatUnknown("Unknown error %d with code %d", nError, nSystemError);
  }
  return FormatWithCode(kUdpErrors[nError], nSystemError);
}

}  // namespace Zel::Net
