// Ids of the program's icons and of the settings dialog's controls, shared
// by the resource script and the code. The dialog template itself is named
// by the string "IDD_OPTION_DIALOG".
#pragma once

// The lowest id is the one Explorer shows for the executable.
#define IDI_VELMORA 1
#define IDI_VELMORA_PAUSED 2

#define IDC_CHANGE_NOW 3
#define IDC_FORMATS 4
#define IDC_BROWSE_WALLPAPER 5
#define IDC_BROWSE_PLUGIN 6
#define IDC_WALLPAPER_DIR 16
#define IDC_PLUGIN_DIR 17
#define IDC_MATCH_SIZE 32
#define IDC_TEMPORARY 33
#define IDC_BITMAP_ONLY 34
#define IDC_AT_LEAST_SIZE 35
#define IDC_FIT 36
#define IDC_ORIENTATION 37
#define IDC_SPAN 38
#define IDC_NO_REPEAT 39
#define IDC_EACH_MONITOR 40
#define IDC_INTERVAL 41
#define IDC_ON_UNLOCK 42
#define IDC_ON_RESUME 43
#define IDC_NEXT_KEY 44
#define IDC_KEY_TAKEN 45
#define IDC_AT_LOGON 46
#define IDC_SET_ASIDE_COUNT 48
#define IDC_CLEAR_SET_ASIDE 49
#define IDC_HOLD_FULL_SCREEN 50
#define IDC_HOLD_ON_BATTERY 51
#define IDC_FAVORITES 52
#define IDC_BROWSE_FAVORITES 53
#define IDC_FOLDER_LIST 60
#define IDC_ADD_FOLDER 61
#define IDC_REMOVE_FOLDER 62
#define IDC_FOLDER_UP 63
#define IDC_FOLDER_DOWN 64
#define IDC_FOLDER_SUBFOLDERS 65
#define IDC_FOLDER_MONITORS 66
#define IDC_IDENTIFY_MONITORS 67
#define IDC_FOLDER_WEIGHT 68
#define IDC_SUMMARY 75
