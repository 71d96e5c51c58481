/*
 * Turns a server answer into one synchronous window message, provided this client asked for it.
 * Remember files the window, message and tag with an expiry; Accept matches an answer against that
 * list, consumes the entry and posts the send to the delivery thread, which calls the window
 * outside m_lock. m_nUndelivered and m_idle change together under m_lock, so WaitUntilIdle sees
 * when the last delivery is done.
 */
#include "kernel/window_message_relay.h"

#include <algorithm>

TWindowHandle CWindowMessageRelay::WindowFromElement(uint32_t nWindow) {
  // The cast through int32_t carries the sign: 0x80000010 becomes 0xFFFFFFFF80000010 in a 64-bit
  // process.
  return reinterpret_cast<TWindowHandle>(intptr_t(int32_t(nWindow)));
}

bool CWindowMessageRelay::Start() { return m_delivery.Start(); }

void CWindowMessageRelay::Stop() {
  m_delivery.Stop();
  CSingleLock lock(&m_lock, TRUE);
  m_nUndelivered = 0;
  m_idle.Set();
}

void CWindowMessageRelay::Remember(uint32_t nWindow, uint32_t nMessage, const CString& strTag, uint64_t nNowMs,
                                   uint32_t nLifetimeMs) {
  CSingleLock lock(&m_lock, TRUE);
  // Expired entries are purged only here, so Accept has to test the expiry itself. An entry sent
  // at 1000 with a lifetime of 500 still matches at 1499 and no longer at 1500.
  m_sent.erase(std::remove_if(m_sent.begin(), m_sent.end(), [&](const TSent& sent) { return sent.nExpiresMs <= nNowMs; }),
               m_sent.end());
  m_sent.push_back(TSent{nWindow, nMessage, strTag, nNowMs + nLifetimeMs});
}

bool CWindowMessageRelay::Accept(const CVoipSignalingMessageV2& answer, uint64_t nNowMs) {
  const auto& element = answer.m_ieWindowMsgV1;
  const TWindowHandle hWindow = WindowFromElement(element.nWindow);
  {
    CSingleLock lock(&m_lock, TRUE);
    auto it = std::find_if(m_sent.begin(), m_sent.end(), [&](const TSent& sent) {
      return sent.nWindow == element.nWindow && sent.nMessage == element.nMessage && sent.strTag == element.strTag &&
             sent.nExpiresMs > nNowMs;
    });
    if (it == m_sent.end() || !m_windows.IsWindowOfThisProcess(hWindow)) return false;
    m_sent.erase(it);
    // Counted before the post, since the delivery could otherwise finish first and decrement from
    // zero.
    ++m_nUndelivered;
    m_idle.Reset();
  }
  // wparam points to the tag text, lparam to the message; both are valid
  // only during the call.
  auto pMessage = std::make_shared<CVoipSignalingMessageV2>(answer);
  const uint32_t nMessage = element.nMessage;
  const CString strTag = element.strTag;
  auto delivered = [this] {
    CSingleLock lock(&m_lock, TRUE);
    if (--m_nUndelivered == 0) m_idle.Set();
  };
  const bool bQueued = m_delivery.Post([this, hWindow, nMessage, strTag, pMessage, delivered] {
    m_windows.Send(hWindow, nMessage, reinterpret_cast<uintptr_t>(&strTag), reinterpret_cast<intptr_t>(pMessage.get()));
    delivered();
  });
  // A refused post takes its count back here, or WaitUntilIdle would run into its timeout; the
  // remembered entry stays used up.
  if (!bQueued) delivered();
  return bQueued;
}

bool CWindowMessageRelay::WaitUntilIdle(uint32_t nTimeoutMs) { return m_idle.Wait(nTimeoutMs); }
