#pragma once
// The device's model name: the default display name on the video link and the "device" field of reports.
// Does: the DMI product name (/sys/devices/virtual/dmi/id/product_name), unless it is empty or a firmware
// placeholder ("To be filled by O.E.M." and the like); else the host name; else "linux".
// Both sources are injected for tests. Any thread.
#include <filesystem>
#include <functional>
#include <string>

namespace vxr {

constexpr const char* DMI_PRODUCT_NAME = "/sys/devices/virtual/dmi/id/product_name";

std::string system_host_name();

std::string device_model_name(const std::filesystem::path& product_name_file = DMI_PRODUCT_NAME,
                              const std::function<std::string()>& host_name = system_host_name);

}  // namespace vxr
