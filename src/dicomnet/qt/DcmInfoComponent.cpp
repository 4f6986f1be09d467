#include "dicomnet/qt/DcmInfoComponent.h"

#include "dicomnet/qt/DcmInfoForm.h"

TRQDicomInfoDialogComponent::TRQDicomInfoDialogComponent(const std::string& settingsPath)
{
    Info.SettingsPath = settingsPath;
    Info.OnBusyStart = [this](TDcmInfoDialog*) {
        if (OnBusyStart)
            OnBusyStart(this);
    };
    Info.OnBusyEnd = [this](TDcmInfoDialog*) {
        if (OnBusyEnd)
            OnBusyEnd(this);
    };
    Info.CreateImageDataSet = &DcmExportedImageDataSet;
    BindDcmInfoForm(Info);
}

void TRQDicomInfoDialogComponent::LoadSettings() { Info.LoadSettings(); }

bool TRQDicomInfoDialogComponent::Execute(const CSafePtr<CImage>& image, const CSafePtr<CImageSeries>& series,
                                          const CSafePtr<CStudy>& study, const CSafePtr<CPatient>& patient)
{
    Info.SetImage(image);
    Info.SetSeries(series);
    Info.SetStudy(study);
    Info.SetPatient(patient);
    const bool result = Info.Execute();
    Info.ClearRecords();
    return result;
}
