#pragma once
// The DICOM information dialog's component: it shows one image's DICOM data
// as it would be exported, with the user's earlier overrides applied, in the
// data tree viewer (sorted by tag, override mode), and on OK stores the shown
// data set as the image's DICOM data and its difference from the exported
// one as the image's override layer. The form is dicomnet/qt/DcmInfoForm.h.

#include <functional>
#include <string>

#include "coretal/SafePtr.h"
#include "dicomnet/DcmXmlViewerModel.h"
#include "settings/IniWrapper.h"
#include "settings/RQError.h"
#include "settings/SizeInfo.h"

class CImage;
class CImageSeries;
class CStudy;
class CPatient;

// The data set that the image would be exported with, from the four records
// (the conversion service's image data set: export type 0, no options, the
// override layer not applied), as XML; false when it cannot be made.
bool DcmExportedImageDataSet(const CSafePtr<CImage>& image, const CSafePtr<CImageSeries>& series,
                             const CSafePtr<CStudy>& study, const CSafePtr<CPatient>& patient, std::string& xml);

class TDcmInfoDialog {
public:
    TDcmInfoDialog();

    TRQIniWrapperType SaveSettingsTo = rqiwXml;
    std::string SettingsPath;
    std::string DictionaryName = "Dictionary1";
    std::function<void(TDcmInfoDialog*)> OnBusyStart, OnBusyEnd;
    std::function<void(TDcmInfoDialog*, TRQError&)> OnError;
    // The exported data set of the image from the four records (the
    // conversion service's image data set, export type 0, no options).
    // Unset: the image's current DICOM data.
    std::function<bool(const CSafePtr<CImage>&, const CSafePtr<CImageSeries>&, const CSafePtr<CStudy>&,
                       const CSafePtr<CPatient>&, std::string& xml)>
        CreateImageDataSet;
    // Shows the form modally (the widget layer sets it); true on OK.
    std::function<bool(TDcmInfoDialog*)> ShowForm;

    void SetImage(const CSafePtr<CImage>& image);
    void SetSeries(const CSafePtr<CImageSeries>& series);
    void SetStudy(const CSafePtr<CStudy>& study);
    void SetPatient(const CSafePtr<CPatient>& patient);
    bool ClearRecords();
    bool LoadSettings();
    bool Execute();
    void SetSizeInfo(int left, int top, int width, int height, bool maximized);
    const TRQSizeInfo& GetSizeInfo() const { return SizeInfo; }
    void SetBusy(bool busy);
    bool IsFormOpen() const { return FormOpen; }

    // ---- The form's work ----
    // FormShow: brings the records' data up to date and fills the viewer.
    bool LoadData(TDcmXmlViewerModel& viewer);
    // OK: stores the viewer's data set and the override layer on the image.
    bool StoreChanges(const TDcmXmlViewerModel& viewer);
    // The delete confirmation of a node type (untranslated question).
    static std::string DeleteQuestion(TDcmXmlItemType type);
    // The text listing put on the clipboard for Ctrl+C.
    static std::string CopyText(const TDcmXmlViewerModel& viewer);

private:
    CSafePtr<CImage> Image;
    CSafePtr<CImageSeries> Series;
    CSafePtr<CStudy> Study;
    CSafePtr<CPatient> Patient;
    TRQSizeInfo SizeInfo;
    bool Busy = false;
    bool FormOpen = false;
};
