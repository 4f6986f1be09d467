/*
 * Prepares an image's DICOM data for viewing and editing, and writes the edits back to the image.
 * Execute holds the records fixed while the form is open; the form fills its viewer through
 * LoadData and, on OK, hands it to StoreChanges. LoadData gives the viewer two data sets, the
 * shown one with overrides and the original without them. StoreChanges compares the two to get the
 * new override layer, so both must come from the same load.
 */
#include "dicomnet/DcmInfoDialog.h"

#include "database/Patient.h"
#include "database/Study.h"
#include "dicom/DcmXmlInfo.h"
#include "dicomconv/DcmDataUtils.h"
#include "image/Image.h"
#include "image/ImageSeries.h"

namespace {
// Centres a 600 by 400 window: a 1920 by 1080 screen gives Left 660 and Top 340. On a screen
// smaller than the window the offsets turn negative.
TRQSizeInfo Centred()
{
    const IRQScreenInfo& screen = GetRQScreenInfo();
    TRQSizeInfo info;
    info.Width = 600;
    info.Height = 400;
    info.Left = (screen.GetScreenWidth() - 600) / 2;
    info.Top = (screen.GetScreenHeight() - 400) / 2;
    return info;
}
}  // namespace

bool DcmExportedImageDataSet(const CSafePtr<CImage>& image, const CSafePtr<CImageSeries>& series,
                             const CSafePtr<CStudy>& study, const CSafePtr<CPatient>& patient, std::string& xml)
{
    // Cleared before the first check, so a false result leaves no XML of an earlier call behind.
    xml.clear();
    if (!image.Get())
        return false;
    CSafePtr<TDcmXmlInfo> dataSet;
    TDcmCreateImageFlags flags = 0;
    if (!GetDefaultDcmDataUtils()->CreateImageDicomData(dataSet, false, image, series, study.Get(), patient.Get(), 0,
                                                        flags) ||
        !dataSet.Get())
        return false;
    xml = dataSet->GetXml();
    return true;
}

TDcmInfoDialog::TDcmInfoDialog() : SizeInfo(Centred()) {}

// Ignored while the form is open, as are the other three record setters, so StoreChanges does not
// write one image's edits to another.
void TDcmInfoDialog::SetImage(const CSafePtr<CImage>& image)
{
    if (!FormOpen)
        Image = image;
}
void TDcmInfoDialog::SetSeries(const CSafePtr<CImageSeries>& series)
{
    if (!FormOpen)
        Series = series;
}
void TDcmInfoDialog::SetStudy(const CSafePtr<CStudy>& study)
{
    if (!FormOpen)
        Study = study;
}
void TDcmInfoDialog::SetPatient(const CSafePtr<CPatient>& patient)
{
    if (!FormOpen)
        Patient = patient;
}

bool TDcmInfoDialog::ClearRecords()
{
    Image = CSafePtr<CImage>();
    Series = CSafePtr<CImageSeries>();
    Study = CSafePtr<CStudy>();
    Patient = CSafePtr<CPatient>();
    return true;
}

bool TDcmInfoDialog::LoadSettings()
{
    // Without a settings path or a store the current SizeInfo stays as it is.
    if (SettingsPath.empty())
        return false;
    TRQIniWrapperPtr store = GetIniWrapper(SaveSettingsTo);
    if (!store.Get())
        return false;
    store->ReadSizeInfo(SettingsPath, "Dialog", SizeInfo, Centred());
    return true;
}

void TDcmInfoDialog::SetSizeInfo(int left, int top, int width, int height, bool maximized)
{
    SizeInfo.Left = left;
    SizeInfo.Top = top;
    SizeInfo.Width = width;
    SizeInfo.Height = height;
    SizeInfo.Maximized = maximized;
}

void TDcmInfoDialog::SetBusy(bool busy)
{
    // Repeating the current state raises no event, so OnBusyStart and OnBusyEnd alternate. Busy
    // changes before the handler runs, so a handler that sets the same state again returns here.
    if (busy == Busy)
        return;
    Busy = busy;
    if (busy && OnBusyStart)
        OnBusyStart(this);
    if (!busy && OnBusyEnd)
        OnBusyEnd(this);
}

// Refuses to open a second form or to open one without an image. With ShowForm unset it still
// raises both busy events and returns false.
bool TDcmInfoDialog::Execute()
{
    if (FormOpen || !Image.Get())
        return false;
    bool result = false;
    SetBusy(true);
    FormOpen = true;
    try {
        result = ShowForm && ShowForm(this);
    } catch (...) {
        result = false;
    }
    FormOpen = false;
    SetBusy(false);
    return result;
}

bool TDcmInfoDialog::LoadData(TDcmXmlViewerModel& viewer)
{
    if (!Image.Get())
        return false;
    TDcmDataUtils* utils = GetDefaultDcmDataUtils();
    // The records are converted before the image's data set is requested below. Patient, study and
    // series are optional; just the image is required.
    if (Patient.Get())
        utils->PatientToDicomData(Patient.Get());
    if (Study.Get())
        utils->StudyToDicomData(Study.Get());
    if (Series.Get())
        utils->SeriesToDicomData(Series);
    std::string original;
    const CSafePtr<CXmlTreeNode> imageXml = Image->GetInfoForSave();
    if (CreateImageDataSet) {
        // A failed hook may have left partial XML, so the base becomes empty; the override layer
        // is still merged over it.
        if (!CreateImageDataSet(Image, Series, Study, Patient, original))
            original.clear();
    } else {
        utils->GetImageDicomData(original, imageXml);
    }
    TDcmXmlInfo shown(original);
    std::string overrides;
    if (utils->GetImageDicomOverrideData(overrides, imageXml) && !overrides.empty()) {
        TDcmXmlInfo layer(overrides);
        // An empty override also replaces the original value, so a value the user blanked stays
        // blank. The marks tell overridden elements apart in the viewer, and StoreChanges strips
        // them again.
        shown.Merge(&layer, TDcmXmlInfoFlags{xifOverwriteWithEmpty, xifMarkOverride});
    }
    viewer.SetXml(shown.GetXml());
    // The original passes through TDcmXmlInfo as the shown set does, but without the overrides, so
    // it can serve as the base for the difference.
    viewer.SetOriginalXml(TDcmXmlInfo(original).GetXml());
    return true;
}

bool TDcmInfoDialog::StoreChanges(const TDcmXmlViewerModel& viewer)
{
    if (!Image.Get())
        return false;
    const std::string marked = viewer.GetXml();
    TDcmXmlInfo shown(marked);
    TDcmXmlInfo original(viewer.GetOriginalXml());
    shown.CloseAll();
    shown.RemoveDeletedElements();
    shown.RemoveOverrideMarks();
    // Taken after deleted elements and override marks are gone, so that viewer bookkeeping does
    // not enter the override layer. If one value was changed from A to B, the difference carries
    // B.
    const std::string difference = shown.GetDifferenceXml(&original);
    TDcmXmlInfo differenceInfo(difference);
    const bool empty = differenceInfo.GetElementCount() == 0;
    CSafePtr<CXmlTreeNode> imageXml = Image->GetInfoForSave();
    GetDefaultDcmDataUtils()->SetImageDicomData(marked, imageXml);
    // No difference is stored as an empty string, which LoadData reads as having no override
    // layer; this also clears a layer whose edits were all reverted.
    GetDefaultDcmDataUtils()->SetImageDicomOverrideData(empty ? std::string() : difference, imageXml);
    // The edits so far went into the tree from GetInfoForSave; SetInfo hands it back to the image
    // after both parts are written.
    Image->SetInfo(imageXml);
    return true;
}

std::string TDcmInfoDialog::DeleteQuestion(TDcmXmlItemType type)
{
    switch (type) {
    case xitSequence:
        return "Are you sure you want to delete selected sequence?";
    case xitItem:
        return "Are you sure you want to delete selected item?";
    case xitTag:
        return "Are you sure you want to delete selected attribute?";
    }
    // Reached just for a value outside the three node types; the caller then gets an empty
    // question.
    return {};
}

// Lists the viewer's whole data set, whatever is selected, by parsing its XML afresh.
std::string TDcmInfoDialog::CopyText(const TDcmXmlViewerModel& viewer)
{
    TDcmXmlInfo data(viewer.GetXml());
    return data.GetText();
}
