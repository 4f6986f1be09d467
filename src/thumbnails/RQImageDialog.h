#pragma once
// The image dialog component: the settings and the events through which the
// dialog form reaches the database and the rest of the program. The program
// keeps one for its whole run; a caller sets Patient (and Study), calls
// Execute and then Clear. The form itself is made by the Qt layer, which sets
// RunForm.

#include <functional>
#include <string>
#include <vector>

#include "database/FMSeries.h"
#include "database/Patient.h"
#include "database/Study.h"
#include "documents/StackExport.h"
#include "image/Image.h"
#include "image/ImageSeries.h"
#include "metadata/ToothTable.h"
#include "settings/IniWrapper.h"
#include "settings/RQError.h"
#include "thumbnails/ThumbnailTypes.h"

using TFMSPtr = CSafePtr<CFMSeries>;
using TStringList = std::vector<std::string>;

class TRQImageDialog {
public:
    TRQImageDialog();
    ~TRQImageDialog();
    TRQImageDialog(const TRQImageDialog&) = delete;
    TRQImageDialog& operator=(const TRQImageDialog&) = delete;

    // Shows the form modally; true when it closed with the OK result. False at
    // once while a form of this component is open or no row is visible.
    bool Execute();
    // Releases Patient and Study.
    bool Clear();
    bool IsExecuting() const { return Executing; }

    // Settings.
    TRQIniWrapperType SaveSettingsTo = rqiwXml;
    std::string SettingsPath;
    std::string DictionaryName;
    bool DICOMMode = false;
    bool ShowStoreButton = true;
    bool ShowExportButton = true;
    bool ReadOnly = false;
    TRQStackImageViewMode StackImageViewMode = rqsivmSingle;
    TRQToothNumberSystem ToothNumberSystem = rqtnEuro;
    int SelectToothNumber = 0;
    int SelectToothQuadrant = 0;
    double MaximumSlotWHRatio = 1.33;
    TRQThumbnailTypes VisibleRows = kAllThumbnailTypes;
    // Where the form's settings go; null: GetIniWrapper(SaveSettingsTo).
    TRQIniWrapperPtr SettingsStore;

    TPatientPtr Patient;
    TStudyPtr Study;

    // Creates the form, shows it modally and frees it: true for the OK result.
    // May throw; set by the Qt layer (tests set their own).
    std::function<bool(TRQImageDialog& dialog)> RunForm;

    // Events: Sender first (the component or the form, as each operation
    // says); bool& parameters are the handler's answer.
    std::function<void(void*, TPatientPtr, TStudyPtr, TSeriesList&)> OnGetSeriesList;
    std::function<void(void*, TPatientPtr, TSeriesPtr, bool&)> OnSeriesOpen;
    std::function<void(void*, TSeriesPtr, bool&)> OnSeriesRestore;
    std::function<void(void*, TSeriesPtr, bool&)> OnSeriesDelete;
    std::function<void(void*, TSeriesPtr, bool&)> OnSeriesArchivedQuery;
    std::function<void(void*, TPatientPtr&, bool&)> OnGetTransferTarget;
    std::function<void(void*, TSeriesPtr, TPatientPtr, bool&)> OnSeriesTransfer;
    std::function<void(void*, TSeriesPtr, bool&)> OnSeriesOpenQuery;
    std::function<void(void*, TSeriesPtr, bool&)> OnSeriesLock;
    std::function<void(void*, TSeriesPtr, bool&)> OnSeriesUnlock;
    std::function<void(void*, TPatientPtr, TStudyPtr, TFMSList&)> OnGetFMSList;
    std::function<void(void*, TPatientPtr, TFMSPtr, bool&)> OnFMSOpen;
    std::function<void(void*, TPatientPtr, TFMSPtr, bool&)> OnFMSArchivedQuery;
    std::function<void(void*, TFMSPtr, bool&)> OnFMSRestore;
    std::function<void(void*, TFMSPtr, bool&)> OnFMSDelete;
    std::function<void(void*, TFMSPtr, TPatientPtr, bool&)> OnFMSTransfer;
    std::function<void(void*, TFMSPtr, bool&)> OnFMSOpenQuery;
    std::function<void(void*, TFMSPtr)> OnRefreshFMS;
    std::function<void(void*, TFMSPtr, bool&)> OnFMSLock;
    std::function<void(void*, TFMSPtr, bool&)> OnFMSUnlock;
    std::function<void(void*, const std::string& patientSocSec, bool&)> OnFMSExists;
    std::function<void(void*, int progress)> OnBeginOpen;
    std::function<void(void*)> OnEndOpen;
    std::function<void(void*, TSeriesPtr, TStringList& vtStudyGuids)> OnGetBelongsToVTStudy;
    std::function<void(void*, const std::string& vtStudyGuid, TStringList& seriesGuids)> OnGetVTStudySeries;
    std::function<void(void*)> OnBusyStart;
    std::function<void(void*)> OnBusyEnd;
    std::function<void(void*, TRQError&)> OnError;
    std::function<void(void*, TPatientPtr, TStudyPtr, TSeriesList)> OnStoreSeries;
    std::function<void(void*, TPatientPtr, TSeriesPtr)> OnExport;
    std::function<void(void*, TRQExportParams&, bool&)> OnGetExportParameters;
    std::function<void(void*, TPatientPtr, TSeriesPtr, CSafePtr<CImage>, const std::string& fileName, TRQExportParams&,
                       bool&)>
        OnExportSingleImage;

private:
    bool Executing = false;
};
