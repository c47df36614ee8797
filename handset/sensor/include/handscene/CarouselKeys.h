#ifndef HANDSCENE_CAROUSELKEYS_H
#define HANDSCENE_CAROUSELKEYS_H

namespace handscene {

// Key-down lParam values (scan code << 16) of the carousel keys that tilt sends to the main
// window. 0 means no key.
constexpr unsigned long kKeyPrevItem = 0xEC0000;
constexpr unsigned long kKeyNextItem = 0xED0000;
constexpr unsigned long kKeyPrevUser = 0xEE0000;
constexpr unsigned long kKeyNextUser = 0xEF0000;

// WM_COMMAND identifier of "Connect Sensor", sent by a link that lost its sensor.
constexpr int kConnectSensorCommand = 40009;

}

#endif
