#pragma once
// SoakRun: a timed frame-time log named in the settings ([perf] s4_run, s4_secs, s4_delay, read only):
// armed at the end of start-up (a one-shot timer of s4_delay seconds), then a frame sampler fed once a
// frame that ends itself after s4_secs and stays, so a run happens at most once per start. The log's head
// holds the show's context at the start. The run name becomes part of a file name, so only letters,
// digits, '_' and '-' of it are kept (at most 40; "run" when nothing is left). Main thread.
#include <functional>
#include <memory>
#include <string>

#include "controller/kit/show_module.h"
#include "controller/kit/show_ports.h"
#include "platform/scene/main_queue.h"

namespace vxr {

class Timers;
struct SettingsRecord;

// The soak run's name as it may stand in a file name.
std::string soak_run_name(const std::string& raw);

class SoakRun : public ShowModule {
public:
    // `host` makes the frame sampler when the run starts.
    SoakRun(Timers& timers, ShowHost& host) : _timers(timers), _host(host) {}

    void apply_settings(const SettingsRecord& r) override;
    const std::string& run() const { return _run; }
    double secs() const { return _secs; }
    double delay() const { return _delay; }

    // Start-up step 26: logs and starts the delay, when a run is named. `context` is asked at the start.
    void arm(std::function<SoakContext()> context);
    // Nothing without a name or when a run already exists.
    void start();
    // Frame step 9.
    void frame(double) override {
        if (_sampler) _sampler->frame();
    }
    void note(const std::string& text) {
        if (_sampler) _sampler->note(text);
    }
    SoakSampler* sampler() const { return _sampler.get(); }

private:
    Timers& _timers;
    ShowHost& _host;
    std::function<SoakContext()> _context;
    std::unique_ptr<SoakSampler> _sampler;
    std::string _run;
    double _secs = 600.0;
    double _delay = 20.0;
    Lifetime _alive;
};

}  // namespace vxr
