// The value of State_PowerStatus, taken from the platform's power information.
#pragma once

namespace platform {
struct PowerInfo;
}

constexpr int kPowerOnMains = -1;   // plugged in
constexpr int kPowerUnknown = -2;   // no battery reading to give
// -1 when plugged in (with or without a battery), the battery charge 0..100 when
// running on the battery, else -2; a charge outside 0..100 (unknown) also gives -2.
int KilnPowerStatusFrom(const platform::PowerInfo& info);
