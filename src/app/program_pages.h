// The pages' services that reach the kernel: contacts, groups and the
// most-used list for the contacts page; the calls for the active calls
// page; the logon state, the auto-logon request and the link opener for the
// start page; the history store and its reader for the history page. The
// main window adds what is its own (the dial box, calls,
// pages, message boxes) when it makes the pages.
#pragma once

#include <memory>

#include "pages/main_window_pages.h"
#include "pages/speed_dial_registry.h"

class CKernel;
struct TCallServices;

class CProgramPages {
 public:
  // The call services format the history's dates.
  CProgramPages(CKernel& kernel, const TCallServices& callServices);
  CProgramPages(const CProgramPages&) = delete;
  CProgramPages& operator=(const CProgramPages&) = delete;

  const TMainWindowPageServices& Services() const { return m_services; }

 private:
  void BindStart();
  void BindContacts();
  void BindHistory(const TCallServices& callServices);
  // The prices' switch, cancel and money format, and the senders the
  // user's settings keep.
  void BindPrices();
  // The display pictures the contacts and active calls pages show.
  void BindPictures(const TCallServices& callServices);

  CKernel& m_kernel;
  std::unique_ptr<IActiveCallsKernel> m_pActiveCalls;
  std::unique_ptr<IHistoryEntryReader> m_pHistoryReader;
  // The user's speed-dial list, for the contacts page and the main window's
  // call start; it takes over the slots older versions kept.
  CRegistrySpeedDialSlots m_legacySpeedDial;
  std::unique_ptr<CSpeedDialList> m_pSpeedDial;
  TMainWindowPageServices m_services;
};
