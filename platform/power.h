// The machine's power source and battery charge.
#pragma once

namespace platform {

enum class PowerState {
    Unknown,    // cannot tell
    OnBattery,  // not plugged in, running on the battery
    NoBattery,  // plugged in, no battery
    Charging,   // plugged in, charging the battery
    Charged,    // plugged in, battery full
};

struct PowerInfo {
    PowerState state = PowerState::Unknown;
    int percent = -1;  // battery charge 0..100, -1 when unknown
};

// Asks the system now. Any thread.
PowerInfo QueryPowerInfo();

namespace testing {
// Makes QueryPowerInfo answer this (null: ask the system again).
void SetPowerInfo(const PowerInfo* info);
}  // namespace testing

}  // namespace platform
