/*
 * Chooses the HID backend. The simulated one gets the requested module count, and every device
 * gets the write stall and, if given, the load pulses. Otherwise the hidapi backend is used.
 */
#include "backendfactory.h"

#include "hidapibackend.h"
#include "simulatedbackend.h"
#include "simulatedmodule.h"

std::unique_ptr<HidBackend> makeHidBackend(const BackendOptions &options)
{
    if (options.simulate) {
        auto backend = SimulatedBackend::withModule(options.simulatedModules);
        for (const HidDeviceInfo &info : backend->enumerate())
            backend->device(info.path)->setWriteStall(
                std::chrono::milliseconds(options.simulatedWriteStallMs));
        if (options.simulatedPulses)
            for (const HidDeviceInfo &info : backend->enumerate())
                if (auto module =
                        std::dynamic_pointer_cast<SimulatedModule>(backend->device(info.path)))
                    module->setPulses(options.simulatedPulses);
        return backend;
    }
    return std::make_unique<HidapiBackend>();
}
