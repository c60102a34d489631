// The settings, as they travel through the program.
#pragma once

#include "util/MultibyteText.h"

struct OptionData {
    char dir[kPathBufferSize];     // wallpaper directory
    char plugin[kPathBufferSize];  // Susie plug-in directory; empty: no plug-ins
    int size;                      // 1: only pictures of the screen's size
    int save;                      // also store the wallpaper in the registry
    int bitmapOnly;                // load no plug-ins
    int noRepeat;                  // draw each picture once per round
    int eachMonitor;               // a picture of its own for every monitor
    int fit;                       // 1: fill the screen, 2: fit inside it
    int orientation;               // 1: portrait monitors get portrait pictures, landscape ones landscape
    int span;                      // 1: one picture across all monitors
    int interval;                  // minutes between changes of the companion; 0: no companion
    int onUnlock;                  // the companion changes the picture when the session is unlocked
    int onResume;                  // the companion changes the picture on resume from sleep
    int hotkey;                    // "next picture" key: modifiers * 256 + virtual key; 0: none
    int atLogon;                   // a shortcut in the Startup folder changes the wallpaper at logon
    int holdFullScreen;            // the companion's own changes wait while a window fills a monitor
    int holdOnBattery;             // the companion's own changes wait while on battery
    char favorites[kPathBufferSize];  // お気に入りにコピー's folder; empty: asked for on first use
};
