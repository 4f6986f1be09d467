#include "capture/qt/WorkstationCapture.h"

#include "capture/RQImageCapture.h"
#include "capture/SaneDsm.h"
#include "capture/TwainCapture.h"
#include "capture/qt/QtClassEventSink.h"
#include "capture/qt/TwainSourcePicker.h"
#include "settings/RQRegistry.h"

std::unique_ptr<TRQImageCapture> CreateWorkstationImageCapture(const TRQRegistry& registry)
{
    auto capture = std::make_unique<TRQImageCapture>();
    const bool flip = ReadTwainFlipSetting(registry, nullptr);
    auto dsmFactory = []() -> std::shared_ptr<IDsmEntry> {
        auto dsm = std::make_shared<CSaneDsm>();
        dsm->OnUserSelect = &TTwainSourcePicker::Pick;
        return dsm;
    };
    capture->SetSource(csiTWAIN, std::make_unique<TRQTWAINCapture>(dsmFactory, flip, QtClassEventSinkFactory()));
    return capture;
}
