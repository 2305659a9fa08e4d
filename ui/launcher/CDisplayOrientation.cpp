/*
 * Turns the display between four orientations, held as the values 0, 1, 2 and 4, while the
 * platform layer works in degrees; Query and Apply convert between the two. Rotate is the whole
 * path: it checks the version, queries, computes a target, fits it to the supported mask and
 * applies it only if it differs. Nothing is cached, so each call starts from what the device
 * reports.
 */
#include "ui/launcher/CDisplayOrientation.h"

#include "app/AppLog.h"
#include "platform/Device.h"
#include "platform/LastError.h"

namespace {

constexpr uint32_t kValueBits = 0x7;
constexpr uint32_t kMinimumMajor = 4;
constexpr uint32_t kMinimumMinor = 20;

// Next value when turning counter-clockwise: 0, 1, 2, 4, then 0 again.
uint32_t NextCounterClockwise(uint32_t nValue) { return nValue == CDisplayOrientation::kAngle270 ? 0 : nValue ? nValue << 1 : 1; }

// The shift walks 4, 2, 1, 0; only 0 needs its own case, to wrap to 4.
uint32_t NextClockwise(uint32_t nValue) { return nValue == 0 ? CDisplayOrientation::kAngle270 : nValue >> 1; }

}  // namespace

bool CDisplayOrientation::IsAvailable() {
  const platform::OsVersion version = platform::Device::GetVersion();
  // The minor number counts only when the major is exactly 4: 4.20 and 5.0 pass, 4.19 does not.
  return version.dwMajor > kMinimumMajor || (version.dwMajor == kMinimumMajor && version.dwMinor >= kMinimumMinor);
}

// The device's display turns to every orientation.
bool CDisplayOrientation::Query(uint32_t* pCurrent, uint32_t* pSupported) {
  uint32_t nDegrees = 0;
  // On failure both outputs stay untouched, so callers must test the result first.
  if (!platform::Device::GetDisplayOrientation(&nDegrees)) return false;
  *pCurrent = FromDegrees(nDegrees);
  *pSupported = kValueBits;
  return true;
}

uint32_t CDisplayOrientation::Target(uint32_t nCommand, uint32_t nCurrent) {
  switch (nCommand) {
    case kCmdRotateCCW: return NextCounterClockwise(nCurrent);
    case kCmdRotateCW: return NextClockwise(nCurrent);
    // Two quarter turns make the half turn and wrap correctly: 4 goes to 0, then to 1.
    case kCmdRotate180: return NextCounterClockwise(NextCounterClockwise(nCurrent));
    case kCmdPortrait0: return kAngle0;
    case kCmdLandscape90: return kAngle90;
    case kCmdPortrait180: return kAngle180;
    case kCmdLandscape270: return kAngle270;
  }
  // An unknown command keeps the current value, which makes Rotate return false without touching
  // the display.
  return nCurrent;
}

// With a mask of 4, the value 1 becomes 2, then 4. With a mask of 1, the value 4 shifts out of the
// three bits and ends as 0, which is accepted without looking at the mask.
uint32_t CDisplayOrientation::FitSupported(uint32_t nValue, uint32_t dwSupported) {
  while (nValue != 0 && !(nValue & dwSupported)) nValue = (nValue << 1) & kValueBits;
  return nValue;
}

bool CDisplayOrientation::Apply(uint32_t nValue) {
  const platform::DisplayChange change = platform::Device::SetDisplayOrientation(ToDegrees(nValue));
  if (change == platform::DisplayChange::kNotKept)
    LogError("  Unable to keep the display orientation: %s", platform::ErrorCodeText(platform::LastErrorCode()));
  // kNotKept is logged but still counts as turned, so the caller lays out for the new orientation.
  return change != platform::DisplayChange::kFailed;
}

bool CDisplayOrientation::Rotate(uint32_t nCommand) {
  uint32_t nCurrent = 0;
  uint32_t dwSupported = 0;
  if (!IsAvailable() || !Query(&nCurrent, &dwSupported)) return false;
  const uint32_t nTarget = FitSupported(Target(nCommand, nCurrent), dwSupported);
  return nTarget != nCurrent && Apply(nTarget);
}

uint32_t CDisplayOrientation::FromDegrees(uint32_t nDegrees) {
  switch (nDegrees) {
    case 90: return kAngle90;
    case 180: return kAngle180;
    case 270: return kAngle270;
  }
  return kAngle0;
}

uint32_t CDisplayOrientation::ToDegrees(uint32_t nValue) {
  switch (nValue) {
    case kAngle90: return 90;
    case kAngle180: return 180;
    case kAngle270: return 270;
  }
  return 0;
}
