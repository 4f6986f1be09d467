/*
 * Plays the sensor's side of a capture from plain fields. StartCapture arms a device by its id,
 * Expose builds a frame for the armed device, keeps it in Waiting and raises two events, and
 * GetImage then hands that frame out once. Callbacks go through Raise, which defers them and drops
 * them once the control is destroyed, so a caller sees no event before Defer runs it.
 */
#include "capture/SimulatedZuDazuduzControl.h"

#include <algorithm>

#include "capture/ZorvLibrary.h"
#include "settings/MainThreadInvoker.h"

CSimulatedZuDazuduzControl::CSimulatedZuDazuduzControl(std::function<void(std::function<void()>)> defer)
    : Defer(std::move(defer))
{
    if (!Defer) {
        Defer = [](std::function<void()> call) { GetMainThreadInvoker().Post(std::move(call)); };
    }
    ZuDazuduzDevice sensor;
    sensor.Id = 1;
    sensor.Name = "TRM-450";
    sensor.Width = 1000;
    sensor.Height = 1400;
    sensor.Serial = "SIM-0001";
    sensor.Firmware = "1.0";
    sensor.Filters = {"Standard", "Sharp"};
    Devices.push_back(sensor);
}

CSimulatedZuDazuduzControl::~CSimulatedZuDazuduzControl() { *Alive = false; }

// The weak token is copied into the call, so a call that runs after the destructor finds the token
// gone or false and never touches this.
void CSimulatedZuDazuduzControl::Raise(std::function<void(CSimulatedZuDazuduzControl&)> event)
{
    std::weak_ptr<bool> alive = Alive;
    Defer([this, alive, event = std::move(event)] {
        if (auto token = alive.lock(); token && *token) {
            event(*this);
        }
    });
}

// One device that knows the filter is enough. An empty name is accepted while the list holds a
// device, and an empty device list refuses every name.
bool CSimulatedZuDazuduzControl::SetFilter(const std::string& filter)
{
    for (const ZuDazuduzDevice& d : Devices) {
        if (filter.empty() || std::find(d.Filters.begin(), d.Filters.end(), filter) != d.Filters.end()) {
            Filter = filter;
            return true;
        }
    }
    return false;
}

bool CSimulatedZuDazuduzControl::StartCapture(std::int32_t device)
{
    const bool known = std::any_of(Devices.begin(), Devices.end(), [&](const auto& d) { return d.Id == device; });
    if (!Starts || !known) {
        return false;
    }
    // Armed is set before Expose, which looks the device up by it.
    Armed = device;
    if (ExposeOnStart) {
        Expose();
    }
    return true;
}

bool CSimulatedZuDazuduzControl::StopCapture()
{
    if (!Stops) {
        return false;
    }
    // Events already raised still arrive after this, but GetImage then has no frame to give.
    Armed = -1;
    Waiting.reset();
    return true;
}

bool CSimulatedZuDazuduzControl::Expose()
{
    auto device = std::find_if(Devices.begin(), Devices.end(), [&](const auto& d) { return d.Id == Armed; });
    if (device == Devices.end()) {
        return false;
    }
    auto frame = std::make_unique<ZuDazuduzImage>();
    frame->Width = device->Width;
    frame->Height = device->Height;
    frame->Bits = Bits;
    frame->Pixels = CSimulatedZorvLibrary::MakeFrame(device->Width, device->Height, Bits);
    // A frame nobody fetched is replaced here. The id is copied next, so the events name this
    // device even if Armed changes before they run.
    Waiting = std::move(frame);
    const std::int32_t id = Armed;
    Raise([id](CSimulatedZuDazuduzControl& c) {
        if (c.OnExposureStarted) {
            c.OnExposureStarted(id);
        }
    });
    Raise([id](CSimulatedZuDazuduzControl& c) {
        if (c.OnImageReady) {
            c.OnImageReady(id);
        }
    });
    return true;
}

bool CSimulatedZuDazuduzControl::GetImage(ZuDazuduzImage& image)
{
    if (!Waiting) {
        return false;
    }
    image = std::move(*Waiting);
    Waiting.reset();
    return true;
}

bool CSimulatedZuDazuduzControl::ShowSetup()
{
    if (!SetupOpens) {
        return false;
    }
    ++SetupShown;
    return true;
}

void CSimulatedZuDazuduzControl::RaiseError(std::int32_t code, const std::string& text)
{
    const std::int32_t id = Armed;
    Raise([id, code, text](CSimulatedZuDazuduzControl& c) {
        if (c.OnError) {
            c.OnError(id, code, text);
        }
    });
}

void CSimulatedZuDazuduzControl::RaiseDeviceRemoved()
{
    const std::int32_t id = Armed;
    Raise([id](CSimulatedZuDazuduzControl& c) {
        if (c.OnDeviceRemoved) {
            c.OnDeviceRemoved(id);
        }
    });
}
