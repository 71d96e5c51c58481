/*
 * Runs CTonePlayers on a fake platform that records plays, timers, events, log lines and mixer
 * holds. A test sets the fake's devices and call state, calls the players, then compares what was
 * recorded. Most cases turn on the mixer hold: a tone that starts on a device takes one, and it
 * must be given back once, when the tone is turned off or its done notice arrives. In the expected
 * values device 1 is "Speakers", 2 is "Headset" and 3 is "Ring".
 */
#include "mainwnd/tone_players.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mainwnd/tests/fake_tone_platform.h"

namespace {

TCallSound Sound(uint32_t nRate, uint32_t nSize) {
  TCallSound sound;
  sound.nSampleRate = nRate;
  sound.nSize = nSize;
  return sound;
}

class TonePlayersTest : public ::testing::Test {
 protected:
  // The body runs after m_players is constructed, so these names take effect only because the
  // players look the devices up when a tone starts. Tests rely on the same thing when they change
  // m_devices halfway.
  TonePlayersTest() {
    m_fake.m_devices.strRingDevice = "Ring";
    m_fake.m_devices.strOutputDevice = "Speakers";
    m_fake.m_devices.strOutputDeviceSP = "Headset";
    // The counter is a global that outlives a test, so expectations are relative to this starting
    // value and not to zero.
    m_nCounterBefore = g_nMuteCounter;
  }
  CFakePlayer& Player(ETonePlayer e) { return m_fake.m_players[e]; }

  // Declared before m_players, which is built from m_fake and m_sounds; members are constructed in
  // declaration order and destroyed in reverse.
  CFakeTonePlatform m_fake;
  TToneSounds m_sounds{Sound(44100, 1000), Sound(44100, 200), Sound(8000, 3000), Sound(11025, 500)};
  CTonePlayers m_players{m_fake, m_fake, m_sounds};
  int32_t m_nCounterBefore = 0;
};

// PlayRing(false) ends the ring here because m_nRinging has gone back to 0; the count must be
// changed before the call, as the players ask for it during the call.
TEST_F(TonePlayersTest, RingHoldsTheRingDevicesMixerOnceAndReleasesItWhenNoCallRings) {
  m_fake.m_devices.bPcSpeaker = true;
  m_fake.m_nRinging = 1;
  m_players.PlayRing(true);
  m_players.PlayRing(true);  // already ringing: no second hold, PC speaker restarts
  EXPECT_EQ(1, m_fake.m_mixersHeld[3]);
  ASSERT_EQ(1u, Player(eTonePlayerRing).m_plays.size());
  EXPECT_EQ(CTonePlayers::kLoopForever, Player(eTonePlayerRing).m_plays[0].nLoops);
  EXPECT_EQ(3, Player(eTonePlayerRing).m_nDevice);
  EXPECT_EQ((std::vector<std::string>{"pc ring start", "pc ring start"}), m_fake.m_events);
  // The first hold raises the counter by one, and the log line quotes the value after the change.
  EXPECT_EQ("MUTE: UnMuteDevice(3) PlayRing(on) [counter = " + std::to_string(m_nCounterBefore + 1) + "]",
            m_fake.m_log.at(0));

  m_fake.m_nRinging = 0;
  m_fake.m_events.clear();
  m_players.PlayRing(false);
  EXPECT_EQ(0, m_fake.Held());
  EXPECT_FALSE(Player(eTonePlayerRing).m_bPlaying);
  EXPECT_EQ((std::vector<std::string>{"kill 32", "pc ring stop"}), m_fake.m_events);
  EXPECT_EQ(m_nCounterBefore, g_nMuteCounter);
}

// With an established call, PlayRing(true) plays one beep at once and arms timer 32 instead of
// looping the ring sound, and no mixer is held for it.
TEST_F(TonePlayersTest, RingDuringAConversationBecomesCallWaitingBeepsOnTheSpeakerInUse) {
  m_fake.m_devices.bSpeakerPhone = true;
  m_fake.m_nEstablished = 1;
  m_players.PlayRing(true);
  EXPECT_TRUE(Player(eTonePlayerRing).m_plays.empty());
  EXPECT_EQ(0, m_fake.Held());
  ASSERT_EQ(1u, Player(eTonePlayerCallWaiting).m_plays.size());
  EXPECT_EQ(2, Player(eTonePlayerCallWaiting).m_nDevice);  // the speaker-phone's speaker
  EXPECT_EQ((std::vector<std::string>{"timer 32 5000"}), m_fake.m_events);

  // Beeps at 5, 12.5 and 20 s, then every 10 s.
  m_fake.m_events.clear();
  // Four ticks stand for 5, 12.5, 20 and 30 s. The timer is set again only when the interval
  // changes, to 7500 and later to 10000, hence two events; the first beep plus four make five
  // plays.
  for (int i = 0; i < 4; ++i) m_players.OnCallWaitingTimer();
  EXPECT_EQ((std::vector<std::string>{"timer 32 7500", "timer 32 10000"}), m_fake.m_events);
  EXPECT_EQ(5u, Player(eTonePlayerCallWaiting).m_plays.size());
}

// Turning the ring off while m_nRinging is still 1 depends on the connected call: with one, the
// ring stops and the waiting beeps take over; with -1, meaning none, the request is ignored.
TEST_F(TonePlayersTest, RingOffWhileAnotherCallIsConnectedSwitchesToCallWaiting) {
  m_fake.m_devices.bPcSpeaker = true;
  m_fake.m_nRinging = 1;
  m_players.PlayRing(true);
  m_fake.m_nConnected = 7;  // the first call was answered, a second still rings
  m_fake.m_events.clear();
  m_players.PlayRing(false);
  EXPECT_EQ(0, m_fake.Held());
  EXPECT_FALSE(Player(eTonePlayerRing).m_bPlaying);
  EXPECT_EQ((std::vector<std::string>{"pc ring stop", "timer 32 5000"}), m_fake.m_events);

  // Still ringing with nothing connected: nothing changes.
  m_fake.m_nConnected = -1;
  m_fake.m_events.clear();
  m_players.PlayRing(false);
  EXPECT_TRUE(m_fake.m_events.empty());
}

// The second start must not take a second hold, since a single stop has to bring both the device's
// holds and the global counter back to where they were.
TEST_F(TonePlayersTest, RingBackTwiceOnOnceOffLeavesNoMixerHeld) {
  m_players.PlayRingBack(true);
  m_players.PlayRingBack(true);
  EXPECT_TRUE(m_players.IsRingBackPlaying());
  EXPECT_EQ(1, m_fake.m_mixersHeld[1]);
  m_players.PlayRingBack(false);
  EXPECT_FALSE(m_players.IsRingBackPlaying());
  EXPECT_EQ(0, m_fake.Held());
  EXPECT_EQ(m_nCounterBefore, g_nMuteCounter);
  EXPECT_EQ("MUTE: RestoreMuteStatus(1) PlayRingBack(off) [counter = " + std::to_string(m_nCounterBefore) + "]",
            m_fake.m_log.back());
}

// Unlike the ring and ring-back tones, each PlayDialTones takes its own hold, so two plays need
// two notices. Both holds are on device 1 and must be released there, although the speaker phone
// would now select device 2.
TEST_F(TonePlayersTest, DialTonesReleaseTheDeviceTheyPlayedOnWhenEachNoticeArrives) {
  m_players.PlayDialTones();
  m_players.PlayDialTones();
  EXPECT_TRUE(Player(eTonePlayerDialTones).m_bNotify);
  EXPECT_EQ(2, m_fake.m_mixersHeld[1]);
  // The user switches to the speaker phone before the notices arrive.
  m_fake.m_devices.bSpeakerPhone = true;
  m_players.OnDialTonesDone(1);
  m_players.OnDialTonesDone(1);
  EXPECT_EQ(0, m_fake.Held());
  EXPECT_EQ(m_nCounterBefore, g_nMuteCounter);
}

// A hold whose sound fails to start would have nothing to end it, so it must already be gone when
// the play call returns.
TEST_F(TonePlayersTest, ASoundThatDoesNotStartHoldsNoMixer) {
  for (ETonePlayer e : {eTonePlayerRing, eTonePlayerRingBack, eTonePlayerDialTones}) Player(e).m_bWorks = false;
  m_fake.m_nRinging = 1;
  m_players.PlayRing(true);
  m_players.PlayRingBack(true);
  m_players.PlayDialTones();  // no notice will come for it
  EXPECT_EQ(0, m_fake.Held());
  EXPECT_EQ(m_nCounterBefore, g_nMuteCounter);
}

// The digit is sent to the connected call whether or not a tone is heard: 'A' reaches call 4 but
// adds no play. Without a connected call nothing is sent, so the count stays at 2.
TEST_F(TonePlayersTest, KeyTonesGoToTheConnectedCallAndPlayOnlyForDialPadKeys) {
  m_fake.m_nConnected = 4;
  m_players.PlayKeyTone('7');
  m_players.PlayKeyTone('A');
  EXPECT_EQ((std::vector<std::pair<int32_t, char>>{{4, '7'}, {4, 'A'}}), m_fake.m_dtmf);
  ASSERT_EQ(1u, Player(eTonePlayerKeys).m_plays.size());
  // None of the fixture's four sounds has 1600 bytes, so the key tone is not one of them.
  EXPECT_EQ(1600u, Player(eTonePlayerKeys).m_plays[0].nSize);
  EXPECT_EQ(8000u, Player(eTonePlayerKeys).m_nRate);
  EXPECT_EQ(0, m_fake.Held());

  m_fake.m_nConnected = -1;
  m_players.PlayKeyTone('1');
  EXPECT_EQ(2u, m_fake.m_dtmf.size());
}

}  // namespace
