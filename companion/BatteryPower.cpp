/*
 * Decides from the system's power status, passed in or freshly queried, whether the battery is in
 * use.
 */
#include "companion/BatteryPower.h"

int RunsOnBattery(const SYSTEM_POWER_STATUS& status)
{
    const BYTE kNoBattery = 128;
    return status.ACLineStatus == 0 && status.BatteryFlag != kNoBattery ? 1 : 0;
}

int RunsOnBatteryNow()
{
    SYSTEM_POWER_STATUS status = {};
    return GetSystemPowerStatus(&status) ? RunsOnBattery(status) : 0;
}
