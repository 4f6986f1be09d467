#include "thumbnails/qt/RQImageDialogComponent.h"

#include <cctype>

#include "thumbnails/qt/FormImageDialog.h"

TRQThumbnailTypes ThumbnailTypesFromNames(const std::vector<std::string>& rows)
{
    static const struct {
        const char* Name;
        int Type;
    } names[] = {{"panorama", rqttPanorama}, {"cephalo", rqttCephalo}, {"intra", rqttIntra},
                 {"fms", rqttSeriesMount},   {"photo", rqttPhoto},     {"vt", rqttVTStudy},
                 {"cbct", rqttCBCTVolume}};
    TRQThumbnailTypes set = 0;
    for (std::string row : rows) {
        for (char& c : row)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        for (const auto& n : names) {
            if (row == n.Name)
                set |= ThumbnailTypeBit(n.Type);
        }
    }
    return set;
}

TRQImageDialogComponent::TRQImageDialogComponent(const std::string& settingsPath)
{
    FDialog.SettingsPath = settingsPath;
    FDialog.MaximumSlotWHRatio = 2.0;
    FDialog.RunForm = RunImageDialogForm;
    FDialog.OnBusyStart = [this](void*) {
        if (OnBusyStart)
            OnBusyStart(this);
    };
    FDialog.OnBusyEnd = [this](void*) {
        if (OnBusyEnd)
            OnBusyEnd(this);
    };
}

void TRQImageDialogComponent::SetVisibleRows(const std::vector<std::string>& rows)
{
    FDialog.VisibleRows = ThumbnailTypesFromNames(rows);
}

bool TRQImageDialogComponent::Execute(const CSafePtr<CPatient>& patient)
{
    if (!FDialog.OnError && OnError) {
        FDialog.OnError = [this](void*, TRQError& error) {
            if (OnError)
                OnError(this, error);
        };
    }
    FDialog.Patient = patient;
    const bool result = FDialog.Execute();
    FDialog.Clear();
    return result;
}
