#pragma once
// The film settings of DICOM printing and the page set-up dialog's logic.
// The dialog widget is dicomnet/qt/DcmPageSetupForm.h.

#include <functional>
#include <string>
#include <vector>

#include "settings/IniWrapper.h"
#include "settings/SizeInfo.h"
#include "dicom/DcmPageSetupInfo.h"


struct TDcmFilmSize {
    const char* Id;
    const char* Shown;
    double Width;   // mm, portrait
    double Height;  // mm, portrait
};
const std::vector<TDcmFilmSize>& DcmFilmSizes();

struct TDcmMedium {
    const char* Value;
    const char* Shown;
};
const std::vector<TDcmMedium>& DcmMediums();

// The controls of the page set-up form.
class TDcmPageSetupFormModel {
public:
    // FormCreate: Paper, A4, Portrait, one copy, no colour.
    TDcmPageSetupFormModel();

    int MediumIndex = 0;
    int SizeIndex = 10;
    bool Portrait = true;
    bool Landscape = false;
    int Copies = 1;
    bool ColorPrinting = false;
    static constexpr int kMinCopies = 1;
    static constexpr int kMaxCopies = 20;
    void SetCopies(int copies);

    void SetPageSetup(const TDcmPageSetupInfo& info);
    void GetPageSetup(TDcmPageSetupInfo& info) const;
    bool GetPageSize(double& width, double& height) const;
};

class TDcmPageSetup {
public:
    TDcmPageSetup();

    TRQIniWrapperType SaveSettingsTo = rqiwXml;
    std::string SettingsPath;
    std::string DictionaryName = "Dictionary1";
    TDcmPageSetupInfo Info;
    double PageWidth = 210.0;
    double PageHeight = 297.0;
    TRQSizeInfo SizeInfo;

    std::function<void(TDcmPageSetup*)> OnBusyStart;
    std::function<void(TDcmPageSetup*)> OnBusyEnd;
    // Shows the form modally with the model (the widget layer sets it); true on OK.
    // The form moves SizeInfo as the user moves it.
    std::function<bool(TDcmPageSetup*, TDcmPageSetupFormModel& form, TRQSizeInfo& placement)> ShowDialog;

    bool LoadSettings();
    bool SaveSettings();
    bool Execute();
    bool IsFormOpen() const { return FormOpen; }

private:
    bool FormOpen = false;
};
