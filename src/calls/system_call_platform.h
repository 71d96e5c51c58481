// The program's services around the calls (the Windows build's adapters of
// ICallPlatform and ICallTexts): windows and ticks of the system, the log,
// machine facts and error reports through the kernel's host, the product
// version of the version resource, the audio devices of the multimedia
// API, CryptoAPI key objects, and the string table and locale formats.
//
// A call's voice engine is the voice engine on the real devices
// (CSystemCallEngine), its sound slots wave-out players
// (CSystemCallSoundPlayer), and an SMS delivery notification is read with
// MSXML (sms_delivery_xml.h).
#pragma once

// winsock2.h goes before anything that brings windows.h.
#include <winsock2.h>

#include <functional>
#include <utility>

#include "calls/call_services.h"
#include "kernel/kernel_services.h"

class CSystemCallPlatform final : public ICallPlatform {
 public:
  explicit CSystemCallPlatform(IKernelHost& host) : m_host(host) {}
  // Where connected calls and click-to-calls are counted (the program's
  // usage statistics, by counter id); without one they are not counted.
  void SetUsageCounter(std::function<void(int32_t nCounter)> fnCount) { m_fnCountUsage = std::move(fnCount); }

  bool IsWindow(TCallWindow hWnd) override;
  bool NotifyWindow(TCallWindow hWnd, uint32_t nMessage, uintptr_t wParam, intptr_t lParam) override;
  uint32_t GetTickCount() override;
  void LogLine(const char* pszText) override { m_host.LogLine(pszText); }
  void SendErrorReport(const CString& strTitle, const CString& strText) override {
    m_host.SendErrorReport(strTitle, strText);
  }
  void IncrementUsage(int32_t nCounter) override {
    if (m_fnCountUsage) m_fnCountUsage(nCounter);
  }
  bool IsAutoPhonebookEnabled() override { return m_host.IsAutoPhonebookEnabled(); }
  int32_t GetProcessorSpeedMHz() override;
  bool GetMacAddress(uint8_t abAddress[6]) override { return m_host.GetMacAddress(abAddress); }
  bool CreateGuidString(CString& strGuid) override { return m_host.CreateGuidString(strGuid); }
  bool GetProductVersion(int32_t& nMajor, int32_t& nMinor, int32_t& nBuild) override;
  bool ParseSmsDeliveryNotification(const CString& strXml, int32_t& nStatus) override;
  int32_t ResolveAudioDevice(int32_t nKind, const CString& strName) override;
  CString GetAudioDeviceName(int32_t nKind, int32_t nDevice) override;
  std::unique_ptr<ICallEngine> CreateVoiceEngine() override;
  std::unique_ptr<ICallSoundPlayer> CreateSoundPlayer() override;
  std::unique_ptr<ICallSessionKey> CreateSessionKey() override;

 private:
  IKernelHost& m_host;
  std::function<void(int32_t)> m_fnCountUsage;
};

class CSystemCallTexts final : public ICallTexts {
 public:
  CString LoadString(uint32_t nId) override;
  CString FormatMoneyAmount(int64_t nAmount) override;
  CString FormatLongDate(int nYear, int nMonth, int nDay) override;
  CString FormatShortTime(int nHour, int nMinute, int nSecond) override;
};
