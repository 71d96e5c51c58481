/*
 * Turns calibration records for microphones and devices into XML text and back. Loading hands the
 * text to the document object and parses it into two maps keyed by decoded element names; saving
 * walks the maps and rebuilds the document from nothing. Fractional values travel as integers
 * scaled by about 1e12, so the text holds no decimal points. The reader looks for sections and
 * fields in the order the writer adds them, so a change to one side needs the same change on the
 * other.
 */
#include "voice/calibration_profile.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>

#include "base/zelbase.h"
#include "xml/xml_text_doc.h"

namespace {

using Zel::Tables::TDeviceCalibration;
using Zel::Tables::TMicCalibration;

// The writer's fixed point: the value times 1e12, truncated to 64 bits.
int64_t ToFixed(double fValue) { return int64_t(fValue * 1000000000000.0); }

CString Decimal(const char* pszFormat, ...) __attribute__((format(printf, 1, 2)));
// The longest 64-bit decimal takes 20 characters, sign included, so it fits the 32-byte buffer;
// vsnprintf would cut longer text.
CString Decimal(const char* pszFormat, ...) {
  char sz[32];
  va_list args;
  va_start(args, pszFormat);
  vsnprintf(sz, sizeof(sz), pszFormat, args);
  va_end(args);
  return CString(sz);
}

// On unreadable text nValue keeps its old value, so the caller's default stands.
bool ReadUnsigned64(const CString& text, uint64_t& nValue) {
  unsigned long long n = 0;
  if (sscanf(text.GetString(), "%llu", &n) != 1) return false;
  nValue = n;
  return true;
}

bool ReadSigned64(const CString& text, int64_t& nValue) {
  long long n = 0;
  if (sscanf(text.GetString(), "%lld", &n) != 1) return false;
  nValue = n;
  return true;
}

bool ReadInt(const CString& text, int& nValue) { return sscanf(text.GetString(), "%d", &nValue) == 1; }

}  // namespace

// The log line, skipped when pLog is null, also appears when the text held devices but Read
// dropped them for their version.
void CCalibrationProfile::SupplyConfiguration(CXmlTextDoc& doc, const char* pszText, CZelBase* pLog) {
  doc.SetText(pszText);
  Read(doc);
  if (m_devices.GetCount() == 0 && pLog) pLog->Log(SEVERITY_INFO, "No previous device configuration loaded");
}

CString CCalibrationProfile::GetConfiguration(CXmlTextDoc& doc) {
  Write(doc, kVersionHigh, kVersionLow);
  return doc.GetText();
}

// An unknown key yields an all-zero record, so a caller cannot tell it from a stored record of
// zeros.
TDeviceCalibration CCalibrationProfile::GetDevice(const CString& key) {
  TDeviceCalibration record{};
  if (!m_devices.Find(key, record)) record = TDeviceCalibration{};
  return record;
}

void CCalibrationProfile::StoreDevice(const CString& key, const TDeviceCalibration& record) {
  m_devices.Insert(key, record);
}

void CCalibrationProfile::Read(CXmlTextDoc& doc) {
  m_devices.RemoveAll();
  // Text without a Version section thus counts as 0.0 and fails the version check at the end.
  m_nVersionHigh = m_nVersionLow = 0;
  doc.ResetMainPosition();
  if (doc.FindElement("Version")) {
    while (doc.FindChildElement(nullptr)) {
      const CString name = doc.GetChildElementName();
      if (name.CompareNoCase("versionhigh") == 0) ReadInt(doc.GetChildElementText(), m_nVersionHigh);
      if (name.CompareNoCase("versionlow") == 0) ReadInt(doc.GetChildElementText(), m_nVersionLow);
    }
  }
  if (doc.FindElement("MicSpecific")) {
    while (doc.FindChildElement(nullptr)) {
      const CString key = CXmlTextDoc::DecodeName(doc.GetChildElementName().GetString());
      // The key is taken first, because after this step searches run inside the entry; the
      // matching OutOfElement lets the loop reach the next one.
      doc.IntoElement();
      TMicCalibration record{0.0f, 0.0f, 0.0f};
      uint64_t nStep = 0;
      int64_t nValue = 0;
      if (doc.FindChildElement("StepSize") && ReadUnsigned64(doc.GetChildElementText(), nStep))
        record.m_fStepSize = float(double(nStep) / 999999995904.0);
      if (doc.FindChildElement("TimeLine1") && ReadSigned64(doc.GetChildElementText(), nValue))
        record.m_fTimeLine1 = float(double(nValue) / 999999995904.0);
      if (doc.FindChildElement("TimeLine2") && ReadSigned64(doc.GetChildElementText(), nValue))
        record.m_fTimeLine2 = float(double(nValue) / 999999995904.0);
      m_microphones.Insert(key, record);
      doc.OutOfElement();
    }
  }
  if (doc.FindElement("DeviceSpecific")) {
    while (doc.FindChildElement(nullptr)) {
      const CString key = CXmlTextDoc::DecodeName(doc.GetChildElementName().GetString());
      doc.IntoElement();
      // An entry without this element adds no record to the map.
      if (doc.FindChildElement("SpeakerMicCorrection")) {
        doc.IntoElement();
        TDeviceCalibration record{};
        uint64_t nCorrection = 0;
        int nBoost = 0;
        if (doc.FindChildElement("MicGain")) ReadInt(doc.GetChildElementText(), record.m_nMicGain);
        if (doc.FindChildElement("fCorrection") && ReadUnsigned64(doc.GetChildElementText(), nCorrection))
          record.m_fCorrection = double(nCorrection) / 1000000000000.0;
        if (doc.FindChildElement("iFrames")) ReadInt(doc.GetChildElementText(), record.m_iFrames);
        // The flag is true only if the element exists, parses and is above zero.
        record.m_bBoostEnabled =
            doc.FindChildElement("bBoostEnabled") && ReadInt(doc.GetChildElementText(), nBoost) && nBoost > 0;
        m_devices.Insert(key, record);
        doc.OutOfElement();
      }
      doc.OutOfElement();
    }
  }
  // Version 5.13 loses its device records, while 5.14 and 6.3 keep them. Microphone records stay
  // in either case.
  if (m_nVersionHigh <= 5 && m_nVersionLow < 14) m_devices.RemoveAll();
}

void CCalibrationProfile::Write(CXmlTextDoc& doc, int nVersionHigh, int nVersionLow) {
  doc.SetText("");
  // With no devices the document stays cleared, even if microphone records exist.
  if (m_devices.GetCount() == 0) return;
  doc.AddElement("Version");
  doc.AddChildElement("VersionHigh", Decimal("%d", nVersionHigh).GetString());
  doc.AddChildElement("VersionLow", Decimal("%d", nVersionLow).GetString());
  doc.AddElement("MicSpecific");
  CString key;
  TMicCalibration mic{};
  while (m_microphones.FindNextKey(key, mic)) {
    doc.AddChildElement(CXmlTextDoc::EncodeName(key.GetString()).GetString());
    doc.IntoElement();
    doc.AddChildElement("StepSize", Decimal("%" PRIu64, uint64_t(ToFixed(mic.m_fStepSize))).GetString());
    doc.AddChildElement("TimeLine1", Decimal("%" PRId64, ToFixed(mic.m_fTimeLine1)).GetString());
    // Time lines are written signed and may be negative; 0.5 becomes 500000000000 and reads back
    // as 0.5 after rounding to float.
    doc.AddChildElement("TimeLine2", Decimal("%" PRId64, ToFixed(mic.m_fTimeLine2)).GetString());
    doc.OutOfElement();
  }
  doc.AddElement("DeviceSpecific");
  // The key is also the cursor of the walk, so it must be emptied before the second map is walked
  // from its start.
  key = CString();
  TDeviceCalibration device{};
  while (m_devices.FindNextKey(key, device)) {
    doc.AddChildElement(CXmlTextDoc::EncodeName(key.GetString()).GetString());
    doc.IntoElement();
    doc.AddChildElement("SpeakerMicCorrection");
    doc.IntoElement();
    doc.AddChildElement("MicGain", Decimal("%d", device.m_nMicGain).GetString());
    doc.AddChildElement("fCorrection", Decimal("%" PRIu64, uint64_t(ToFixed(device.m_fCorrection))).GetString());
    doc.AddChildElement("iFrames", Decimal("%d", device.m_iFrames).GetString());
    doc.AddChildElement("bBoostEnabled", Decimal("%d", device.m_bBoostEnabled ? 1 : 0).GetString());
    // Two levels were entered, the correction element and the device entry, so two are left.
    doc.OutOfElement();
    doc.OutOfElement();
  }
}
