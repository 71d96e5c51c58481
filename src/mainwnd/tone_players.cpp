/*
 * Plays call sounds on the five players that ITonePlatform hands out, looking up the device by its
 * configured name at each start. Ring, ring-back and dialling tones take the mixer before playing
 * and give it back on a stop, a failed start or, for the dialling tones, the done notice. PlayRing
 * picks ring or call-waiting beeps from the current call counts, and the beeps then run off a
 * timer that OnCallWaitingTimer re-arms.
 */
#include "mainwnd/tone_players.h"

#include "mainwnd/key_tones.h"

int32_t g_nMuteCounter = 0;

// Returns the resolved device, so that a caller can hold the mixer of the very device the player
// was opened on.
int32_t CTonePlayers::OpenOnSpeaker(ETonePlayer ePlayer, const TCallSound& sound, CString* pDevice) {
  const TToneDevices devices = m_platform.Devices();
  const CString strDevice = devices.bSpeakerPhone ? devices.strOutputDeviceSP : devices.strOutputDevice;
  const int32_t nDevice = m_platform.ResolveWaveOut(strDevice);
  if (pDevice) *pDevice = strDevice;
  m_platform.Player(ePlayer).Open(nDevice, strDevice, sound);
  return nDevice;
}

void CTonePlayers::HoldMixer(int32_t nDevice, const char* pszWhat) {
  ++g_nMuteCounter;
  CString strLine;
  strLine.Format("MUTE: UnMuteDevice(%d) %s [counter = %d]", int(nDevice), pszWhat, int(g_nMuteCounter));
  m_platform.LogLine(strLine);
  m_platform.AcquireMixer(nDevice);
}

void CTonePlayers::ReleaseMixer(int32_t nDevice, const char* pszWhat) {
  --g_nMuteCounter;
  CString strLine;
  strLine.Format("MUTE: RestoreMuteStatus(%d) %s [counter = %d]", int(nDevice), pszWhat, int(g_nMuteCounter));
  m_platform.LogLine(strLine);
  m_platform.ReleaseMixer(nDevice);
}

void CTonePlayers::PlayKeyTone(char chKey) {
  const int32_t nConnected = m_calls.GetConnectedCallId();
  // The digit is sent only into a connected call; the local tone is tried either way.
  if (nConnected != -1) m_calls.SendDtmf(nConnected, chKey);
  TCallSound format;
  format.nChannels = 1;
  format.nSampleRate = kKeyToneSampleRate;
  format.nBitsPerSample = 16;
  // Opened before the tone is looked up, so the key tones have to be in this one format. A key
  // without a tone stays silent.
  OpenOnSpeaker(eTonePlayerKeys, format);
  if (const TCallSound* pTone = KeyToneSound(chKey)) m_platform.Player(eTonePlayerKeys).Play(*pTone, 1);
}

void CTonePlayers::StopRingPlayer(int32_t nDevice) {
  ITonePlayer& ring = m_platform.Player(eTonePlayerRing);
  // Without this check, stopping a silent ring would release a mixer that is not held and take the
  // counter below zero.
  if (!ring.IsPlaying()) return;
  ReleaseMixer(nDevice, "PlayRing(off)");
  ring.Stop();
}

void CTonePlayers::PlayRing(bool bOn) {
  const TToneDevices devices = m_platform.Devices();
  const int32_t nDevice = m_platform.ResolveWaveOut(devices.strRingDevice);
  ITonePlayer& ring = m_platform.Player(eTonePlayerRing);
  ring.Open(nDevice, devices.strRingDevice, m_sounds.ring);
  if (bOn) {
    // A second call while one is in conversation waits with beeps instead.
    if (m_calls.GetEstablishedCallCount() != 0) {
      PlayCallWaiting(true);
      return;
    }
    // A sound that does not start holds no mixer, so the ring's end
    // releases only what a playing ring holds.
    if (!ring.IsPlaying()) {
      // Held before Play so that the speaker is already unmuted when the sound begins. A ring
      // still playing skips this, so a repeated start adds no second hold.
      HoldMixer(nDevice, "PlayRing(on)");
      if (!ring.Play(m_sounds.ring, kLoopForever)) ReleaseMixer(nDevice, "PlayRing(off)");
    }
    if (devices.bPcSpeaker) m_platform.StartPcSpeakerRing();
    return;
  }
  // Off means that one call stopped ringing; others may go on. With one still ringing and none
  // connected, neither branch runs.
  if (m_calls.GetRingingCallCount() == 0) {
    PlayCallWaiting(false);
    StopRingPlayer(nDevice);
    m_platform.StopPcSpeakerRing();
  } else if (m_calls.GetConnectedCallId() != -1) {
    // The ringing call now waits behind the connected one.
    m_platform.StopPcSpeakerRing();
    StopRingPlayer(nDevice);
    PlayCallWaiting(true);
  }
}

void CTonePlayers::PlayCallWaiting(bool bOn) {
  if (!bOn) {
    // Only the timer ends; a beep already sounding plays out.
    m_platform.KillTimer(kCallWaitingTimer);
    return;
  }
  PlayCallWaitingBeep();
  m_nCallWaitingBeeps = 1;
  m_platform.SetTimer(kCallWaitingTimer, 5000);
}

void CTonePlayers::OnCallWaitingTimer() {
  // The count includes the beep about to sound. At 5 s it becomes 2 and sets 7.5 s, so the next
  // comes at 12.5 s; 3 keeps that period, giving 20 s; 4 sets 10 s.
  ++m_nCallWaitingBeeps;
  if (m_nCallWaitingBeeps == 4)
    m_platform.SetTimer(kCallWaitingTimer, 10000);
  else if (m_nCallWaitingBeeps == 2)
    m_platform.SetTimer(kCallWaitingTimer, 7500);
  PlayCallWaitingBeep();
}

void CTonePlayers::PlayCallWaitingBeep() {
  OpenOnSpeaker(eTonePlayerCallWaiting, m_sounds.callWaiting);
  m_platform.Player(eTonePlayerCallWaiting).Play(m_sounds.callWaiting, 1);
}

void CTonePlayers::PlayRingBack(bool bOn) {
  const int32_t nDevice = OpenOnSpeaker(eTonePlayerRingBack, m_sounds.ringBack);
  ITonePlayer& player = m_platform.Player(eTonePlayerRingBack);
  // Follows the request rather than the player, so IsRingBackPlaying tells what was last asked
  // for.
  m_bRingBackPlaying = bOn;
  if (bOn) {
    if (player.IsPlaying()) return;
    HoldMixer(nDevice, "PlayRingBack(on)");
    if (!player.Play(m_sounds.ringBack, kLoopForever)) ReleaseMixer(nDevice, "PlayRingBack(off)");
  } else if (player.IsPlaying()) {
    ReleaseMixer(nDevice, "PlayRingBack(off)");
    player.Stop();
  }
}

void CTonePlayers::PlayDialTones() {
  const TToneDevices devices = m_platform.Devices();
  const CString strDevice = devices.bSpeakerPhone ? devices.strOutputDeviceSP : devices.strOutputDevice;
  const int32_t nDevice = m_platform.ResolveWaveOut(strDevice);
  ITonePlayer& player = m_platform.Player(eTonePlayerDialTones);
  // Every playback posts its done notice, also one cut short by the next
  // start, so each hold below meets its release in OnDialTonesDone.
  player.OpenWithDoneNotice(nDevice, strDevice, m_sounds.dialTones);
  HoldMixer(nDevice, "PlayDtmfToonjes()");
  // A playback that never started sends no notice: its hold ends here.
  if (!player.Play(m_sounds.dialTones, 1)) ReleaseMixer(nDevice, "PlayDtmfToonjes()");
}

void CTonePlayers::OnDialTonesDone(int32_t nDevice) {
  // The device they played on, not the speaker in use now.
  ReleaseMixer(nDevice, "PlayDtmfToonjes()");
}
