// Stand-ins of the wave-out players, the mixers and the kernel's call
// counts behind the main window's sounds.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "mainwnd/tone_players.h"

// Plays nothing: each call only changes public fields, which a test reads afterwards or sets
// beforehand to script the player's answers.
class CFakePlayer final : public ITonePlayer {
 public:
  bool Open(int32_t nDevice, const CString& strDevice, const TCallSound& format) override {
    m_nDevice = nDevice;
    m_strDevice = strDevice.GetString();
    m_nRate = format.nSampleRate;
    return true;
  }
  // Marks the notice and then records through Open, so device and rate are noted either way. The
  // mark stays set until a test clears it.
  bool OpenWithDoneNotice(int32_t nDevice, const CString& strDevice, const TCallSound& format) override {
    m_bNotify = true;
    return Open(nDevice, strDevice, format);
  }
  // Only a successful play is noted. With m_bWorks false, both m_plays and m_bPlaying keep what
  // they held.
  bool Play(const TCallSound& sound, uint32_t nLoops) override {
    if (!m_bWorks) return false;
    m_bPlaying = true;
    m_plays.push_back({sound.nSize, nLoops});
    return true;
  }
  // No time passes here: a sound goes on until Stop, or until the test clears m_bPlaying to act
  // out its end.
  bool IsPlaying() override { return m_bPlaying; }
  void Stop() override { m_bPlaying = false; }
  void Close() override { ++m_nCloses; }

  struct TPlay {
    uint32_t nSize;
    uint32_t nLoops;
  };
  bool m_bWorks = true;
  bool m_bPlaying = false;
  bool m_bNotify = false;
  // Open has not run while this is -2, a number ResolveWaveOut does not give with the default
  // names.
  int32_t m_nDevice = -2;
  std::string m_strDevice;
  uint32_t m_nRate = 0;
  int m_nCloses = 0;
  std::vector<TPlay> m_plays;
};

class CFakeTonePlatform final : public ITonePlatform, public IToneCalls {
 public:
  TToneDevices Devices() override { return m_devices; }
  // A name not in m_deviceIds resolves to 0: "Ring" gives 3, "Desk" gives 0.
  int32_t ResolveWaveOut(const CString& strDevice) override {
    auto it = m_deviceIds.find(strDevice.GetString());
    return it == m_deviceIds.end() ? 0 : it->second;
  }
  // The enumerator is the index, so its value must stay below the array's size of 5.
  ITonePlayer& Player(ETonePlayer ePlayer) override { return m_players[ePlayer]; }
  void AcquireMixer(int32_t nDevice) override { ++m_mixersHeld[nDevice]; }
  void ReleaseMixer(int32_t nDevice) override { --m_mixersHeld[nDevice]; }
  void StartPcSpeakerRing() override { m_events.push_back("pc ring start"); }
  void StopPcSpeakerRing() override { m_events.push_back("pc ring stop"); }
  void SetTimer(uint32_t nTimer, uint32_t nMs) override {
    m_events.push_back("timer " + std::to_string(nTimer) + " " + std::to_string(nMs));
  }
  void KillTimer(uint32_t nTimer) override { m_events.push_back("kill " + std::to_string(nTimer)); }
  void LogLine(const CString& strLine) override { m_log.push_back(strLine.GetString()); }

  int32_t GetConnectedCallId() override { return m_nConnected; }
  int32_t GetEstablishedCallCount() override { return m_nEstablished; }
  int32_t GetRingingCallCount() override { return m_nRinging; }
  void SendDtmf(int32_t nCallId, char chKey) override { m_dtmf.push_back({nCallId, chKey}); }

  // The sum over the devices, 0 once acquires and releases balance. Two acquires on device 3 and
  // one release there give 1. The count per device is in m_mixersHeld.
  int Held() const {
    int n = 0;
    for (const auto& entry : m_mixersHeld) n += entry.second;
    return n;
  }

  TToneDevices m_devices;
  std::map<std::string, int32_t> m_deviceIds{{"Ring", 3}, {"Speakers", 1}, {"Headset", 2}};
  CFakePlayer m_players[5];
  std::map<int32_t, int> m_mixersHeld;
  // Ring and timer calls share one list, so their order among each other can be checked;
  // SetTimer(7, 200) adds "timer 7 200".
  std::vector<std::string> m_events;
  std::vector<std::string> m_log;
  int32_t m_nConnected = -1;
  int32_t m_nEstablished = 0;
  int32_t m_nRinging = 0;
  std::vector<std::pair<int32_t, char>> m_dtmf;
};
