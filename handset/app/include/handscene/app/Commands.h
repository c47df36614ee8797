/*
 * Menu command identifiers of the main window; enable and disable commands for tilt and for
 * gestures are separate values, one for each state.
 */
#ifndef HANDSCENE_APP_COMMANDS_H
#define HANDSCENE_APP_COMMANDS_H

namespace handscene {

// Menu command identifiers of the main window.
constexpr int IDM_CONNECT_SENSOR = 40009;
constexpr int IDM_EXIT = 40010;
constexpr int IDM_GESTURE_RECORD = 40011;
constexpr int IDM_GESTURE_RECOGNIZE = 40012;
constexpr int IDM_TILT_DISABLE = 40013;
constexpr int IDM_TILT_ENABLE = 40014;
constexpr int IDM_GESTURE_ENABLE = 40017;
constexpr int IDM_GESTURE_DISABLE = 40018;

}

#endif
