// Whether the computer runs on its battery, for holdOnBattery.
#pragma once

#include <windows.h>

// 1 when `status` (as GetSystemPowerStatus fills it) says the computer runs
// on its battery: the power line is off and a battery is there. A line state Windows does not know
// (255), as on a desktop without a battery driver, is not the battery.
int RunsOnBattery(const SYSTEM_POWER_STATUS& status);

// RunsOnBattery of the state now; 0 when it cannot be read.
int RunsOnBatteryNow();
