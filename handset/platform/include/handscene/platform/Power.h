#ifndef HANDSCENE_PLATFORM_POWER_H
#define HANDSCENE_PLATFORM_POWER_H

#include <string>

namespace handscene {

// A request that a device stay at full power while the program runs. Linux has no such
// request for a display backlight here, so holding one does nothing but remember the device.
class PowerRequirement {
public:
    explicit PowerRequirement(std::string device) : m_device(std::move(device)) {}
    const std::string& device() const { return m_device; }
    bool held() const { return true; }

private:
    std::string m_device;
};

}

#endif
