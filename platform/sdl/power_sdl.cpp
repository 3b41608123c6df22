/*
 * Answers the power query from SDL, or from a stored answer while a test has set one.
 */
#include "platform/power.h"

#include <SDL.h>

#include <atomic>

namespace platform {
namespace {
std::atomic<bool> g_overridden{false};
PowerInfo g_override;
}  // namespace

PowerInfo QueryPowerInfo() {
    if (g_overridden.load()) return g_override;
    int seconds = -1;
    int percent = -1;
    PowerInfo info;
    switch (SDL_GetPowerInfo(&seconds, &percent)) {
        case SDL_POWERSTATE_ON_BATTERY: info.state = PowerState::OnBattery; break;
        case SDL_POWERSTATE_NO_BATTERY: info.state = PowerState::NoBattery; break;
        case SDL_POWERSTATE_CHARGING: info.state = PowerState::Charging; break;
        case SDL_POWERSTATE_CHARGED: info.state = PowerState::Charged; break;
        default: info.state = PowerState::Unknown; break;
    }
    // SDL also reports an unknown charge as -1, so the value passes through unchanged.
    info.percent = percent;
    return info;
}

namespace testing {
void SetPowerInfo(const PowerInfo* info) {
    // The answer is filled in before the flag goes up, so a query that sees the flag turn true
    // finds it complete.
    if (info) g_override = *info;
    g_overridden.store(info != nullptr);
}
}  // namespace testing

}  // namespace platform
