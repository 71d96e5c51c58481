// The other process of the shared-memory channel's test: opens the channel
// named on its command line with the pool size given there and answers
// each message: "size?" with "size=<the pool size it got>", "quit" by
// closing and ending, anything else with "echo:" and the message.
//
//   kernel_ipc_peer <channel> <pool size>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "kernel/inter_process_com.h"

namespace {

struct TPeer {
  CInterProcessCom* pChannel = nullptr;
  uint32_t nPoolSize = 0;
  HANDLE hQuit = nullptr;
};

void OnEvent(void* pUser, int32_t nEvent, const uint8_t* pData, uint32_t nLength) {
  TPeer& peer = *static_cast<TPeer*>(pUser);
  if (nEvent != CInterProcessCom::eMessage) return;
  const std::string strMessage(reinterpret_cast<const char*>(pData), nLength);
  std::string strAnswer;
  if (strMessage == "quit") {
    SetEvent(peer.hQuit);
    return;
  }
  strAnswer = strMessage == "size?" ? "size=" + std::to_string(peer.nPoolSize) : "echo:" + strMessage;
  peer.pChannel->Send(reinterpret_cast<const uint8_t*>(strAnswer.data()), uint32_t(strAnswer.size()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  TPeer peer;
  peer.nPoolSize = uint32_t(std::strtoul(argv[2], nullptr, 10));
  peer.hQuit = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  CInterProcessCom channel;
  peer.pChannel = &channel;
  if (!channel.Open(argv[1], peer.nPoolSize, OnEvent, &peer)) return 1;
  WaitForSingleObject(peer.hQuit, INFINITE);
  channel.Close();
  CloseHandle(peer.hQuit);
  return 0;
}
