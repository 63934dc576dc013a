#pragma once
// A probe bridge whose thermal status the test sets; no lens, a fixed model name.
#include <optional>
#include <string>
#include <vector>

#include "engine/device_probe.h"

namespace vxr::test {

struct FakeProbeBridge : ProbeBridge {
    int* status;  // the status the next poll reads
    explicit FakeProbeBridge(int* s) : status(s) {}
    bool present() const override { return true; }
    bool has_power_service() override { return true; }
    std::optional<int> current_thermal_status() override { return *status; }
    bool has_headroom_forecast() override { return true; }
    std::optional<double> thermal_headroom(int) override { return 0.75; }
    LensService lens_service() override { return LensService::NO_CAMERA_SERVICE; }
    std::optional<std::vector<std::string>> camera_ids() override { return std::nullopt; }
    std::optional<LensFacts> lens_facts(const std::string&) override { return std::nullopt; }
    std::string model_name() override { return "fake"; }
};

}  // namespace vxr::test
