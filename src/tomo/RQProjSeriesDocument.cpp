/*
 * Holds one projection series as a row of slots, each of them empty, a placeholder or a real
 * image, and answers the window's questions about it. OpenSeries puts the series in place once
 * patient and study are accepted; slot queries then go through SlotXml and IsRealImage, which feed
 * the caption, the zoom size and the usage flags. Edits reach the series' save status through
 * MarkSeriesChanged, and QuerySaveOnClose reads that status to decide what to ask. The Capturing
 * flag is shared with the capture run: while it is set, the selection means the awaited slot and
 * closing is refused.
 */
#include "tomo/RQProjSeriesDocument.h"

#include <cmath>

#include "documents/DocumentMessages.h"
#include "image/Image.h"
#include "image/ImageSeries.h"
#include "metadata/DeviceData.h"
#include "metadata/ImageInfo.h"
#include "metadata/SeriesInfo.h"
#include "metadata/TempData.h"
#include "metadata/VTImageInfo.h"
#include "settings/Translator.h"

namespace {

// Gives an empty pointer for a missing series, an index out of range, an empty slot or a failed
// fetch, so callers need only one test.
CSafePtr<CXmlTreeNode> SlotXml(const CSafePtr<CImageSeries>& series, int index)
{
    if (!series.Get() || index < 0 || index >= static_cast<int>(series->GetImageCount())) {
        return CSafePtr<CXmlTreeNode>();
    }
    try {
        CSafePtr<CImage> image = series->GetImage(static_cast<unsigned>(index));
        return image.Get() ? image->info : CSafePtr<CXmlTreeNode>();
    } catch (...) {
        // An image that cannot be fetched counts as an empty slot.
        return CSafePtr<CXmlTreeNode>();
    }
}

}  // namespace

TRQProjSeriesDocument::TRQProjSeriesDocument() = default;

// SetPatientAndStudy accepts its values only once, before loading. A second call therefore fails
// here, before area, series or viewer change.
bool TRQProjSeriesDocument::OpenSeries(int area, const CSafePtr<CImageSeries>& series, const CSafePtr<CStudy>& study,
                                       const CSafePtr<CPatient>& patient)
{
    if (!series.Get() || !SetPatientAndStudy(patient, study)) {
        return false;
    }
    ImageArea = area;
    Series = series;
    if (Viewer) {
        Viewer->ShowSeries(series);
    }
    ContentLoaded();
    RefreshCaption();
    UpdatePanoramaAssociation();
    // Comes last because the actions are computed from the state that the calls above set up.
    UpdateEnabledActions();
    return true;
}

// 1 shows a single image and 2 the matrix. Other values and the current mode are ignored, without
// raising state 41.
void TRQProjSeriesDocument::SetViewMode(int mode)
{
    if ((mode != 1 && mode != 2) || mode == ViewMode) {
        return;
    }
    ViewMode = mode;
    if (Viewer) {
        Viewer->SetSingleImageMode(mode == 1);
        // The single view needs an image to show, so the first slot is selected when nothing is.
        if (mode == 1 && Viewer->GetLastSelectedIndex() < 0) {
            Viewer->SetLastSelectedIndex(0);
        }
    }
    StateChanged(41);
}

std::string TRQProjSeriesDocument::GetSeriesGuidText() { return Series.Get() ? Series->GetGuid().GetString() : ""; }

bool TRQProjSeriesDocument::IsReadOnly() { return Series.Get() && IsSeriesReadOnly(Series->GetInfo()); }

// Without a series the status is reported as 2.
int TRQProjSeriesDocument::GetSaveStatus() { return Series.Get() ? GetSeriesSaveStatus(Series->GetInfo()) : 2; }

int TRQProjSeriesDocument::GetImageCount() { return Series.Get() ? static_cast<int>(Series->GetImageCount()) : 0; }

// The area stored in the first real image wins. The one passed to OpenSeries serves only when
// there is no real image or its XML gives 0.
int TRQProjSeriesDocument::GetVTImageArea()
{
    CSafePtr<CXmlTreeNode> xml;
    const int area = GetFirstImageXml(xml) ? ::GetVTImageArea(xml) : 0;
    return area != 0 ? area : ImageArea;
}

std::string TRQProjSeriesDocument::GetVTStudyGuid() { return Series.Get() ? ::GetVTStudyGuid(Series->GetInfo()) : ""; }

bool TRQProjSeriesDocument::GetSeriesXml(CSafePtr<CXmlTreeNode>& xml)
{
    xml = Series.Get() ? Series->GetInfo() : CSafePtr<CXmlTreeNode>();
    return xml.Get() != nullptr;
}

// False for an empty slot as well as for a placeholder, which has XML but is marked as
// non-existing.
bool TRQProjSeriesDocument::IsRealImage(int index)
{
    CSafePtr<CXmlTreeNode> xml = SlotXml(Series, index);
    return xml.Get() && !IsNonExistingImage(xml);
}

// Also succeeds for a placeholder; GetFirstImageXml and GetLastImageXml skip those.
bool TRQProjSeriesDocument::GetImageXmlAt(int index, CSafePtr<CXmlTreeNode>& xml)
{
    xml = SlotXml(Series, index);
    return xml.Get() != nullptr;
}

bool TRQProjSeriesDocument::GetFirstImageXml(CSafePtr<CXmlTreeNode>& xml)
{
    for (int i = 0; i < GetImageCount(); ++i) {
        if (IsRealImage(i)) {
            xml = SlotXml(Series, i);
            return true;
        }
    }
    xml = CSafePtr<CXmlTreeNode>();
    return false;
}

bool TRQProjSeriesDocument::GetLastImageXml(CSafePtr<CXmlTreeNode>& xml)
{
    for (int i = GetImageCount() - 1; i >= 0; --i) {
        if (IsRealImage(i)) {
            xml = SlotXml(Series, i);
            return true;
        }
    }
    xml = CSafePtr<CXmlTreeNode>();
    return false;
}

// Without a real image a default size is returned, so zoom calculations still have something to
// work with.
TRQFormPoint TRQProjSeriesDocument::GetFirstImageSize()
{
    for (int i = 0; i < GetImageCount(); ++i) {
        if (IsRealImage(i)) {
            CSafePtr<CImage> image = Series->GetImage(static_cast<unsigned>(i));
            return {static_cast<int>(image->width), static_cast<int>(image->height)};
        }
    }
    return {1056, 1538};
}

// During a capture run this is the awaited slot, not the viewer's selection, and -1 between two
// images.
int TRQProjSeriesDocument::GetSelectedImageIndex()
{
    if (!Series.Get() || !Viewer) {
        return -1;
    }
    if (Capturing) {
        return ExpectedIndex;
    }
    return Viewer->GetLastSelectedIndex();
}

// Ignored during a capture run. An index out of range clears the selection: with 11 slots, 11
// becomes -1.
void TRQProjSeriesDocument::SetSelectedImageIndex(int index)
{
    if (!Series.Get() || !Viewer || Capturing) {
        return;
    }
    if (index < 0 || index >= GetImageCount()) {
        index = -1;
    }
    Viewer->SetLastSelectedIndex(index);
}

// No check of Viewer is needed, because GetSelectedImageIndex returns -1 without one.
void TRQProjSeriesDocument::SetSelectedImageBookmarked(bool flag)
{
    const int index = GetSelectedImageIndex();
    if (index < 0) {
        return;
    }
    Viewer->SetImageBookmarked(index, flag);
    StateChanged(26);
    MarkSeriesChanged();
    UpdateEnabledActions();
}

// Answers for this window's own series only. The text is built from one entry per slot, false for
// empty slots and placeholders alike.
bool TRQProjSeriesDocument::GetImageUsageFlags(const std::string& seriesGuid, std::string& text)
{
    text.clear();
    if (!IsSeriesGuid(seriesGuid)) {
        return false;
    }
    std::vector<bool> real;
    for (int i = 0; i < GetImageCount(); ++i) {
        real.push_back(IsRealImage(i));
    }
    text = ZQMImageUsageFlags(real);
    return true;
}

// Only a saved series turns into a changed one. An unsaved or already changed series keeps its
// status and gives false, so false does not mean that an edit failed.
bool TRQProjSeriesDocument::MarkSeriesChanged()
{
    if (!Loaded || !Series.Get() || GetSeriesSaveStatus(Series->GetInfo()) != rqsvSaved) {
        return false;
    }
    SetSeriesSaveStatus(Series->GetInfo(), rqsvChanged);
    // Code 12 also recomputes the enabled actions, and is raised only for the active form.
    if (IsFormActive()) {
        StateChanged(12);
    }
    return true;
}

void TRQProjSeriesDocument::UpdateCaption()
{
    TZQMProjCaptionParts parts;
    const int area = GetVTImageArea();
    if (area != 0) {
        parts.AreaText = Translate(VTImageAreaToText(area));
    }
    std::string kind;
    if (Series.Get()) {
        GetSeriesDateTimeDisplay(Series->GetInfo(), parts.Date, parts.Time, kind);
    }
    // Exposure values go into the caption only when the viewer does not already show them as
    // overlay.
    parts.ShowExposure = !(Viewer && Viewer->GetShowOverlayInfo());
    CSafePtr<CXmlTreeNode> first;
    if (parts.ShowExposure && GetFirstImageXml(first)) {
        GetExposureValues(first, parts.KV, parts.MA, parts.ExposureTime);
        // Only kV and mA are kept from GetExposureValues. The exposure time is emptied and read
        // from the device data, so it stays blank when none is found there.
        parts.ExposureTime.clear();
        GetDeviceDataText(first, "exposure_time", parts.ExposureTime);
        // The dose of the image with the highest index that has one.
        for (int i = GetImageCount() - 1; i >= 0; --i) {
            CSafePtr<CXmlTreeNode> xml = SlotXml(Series, i);
            if (xml.Get() && GetSeriesDoseText(xml, parts.SeriesDose) && !parts.SeriesDose.empty()) {
                break;
            }
        }
    }
    parts.ReadOnly = IsReadOnly();
    Caption = ProjSeriesCaption(parts, Translate("VTP"), Translate("Read only"));
    SetCaptionText(Caption);
    StateChanged(46);
}

// In the matrix view every cell counts with the first real image's size. Only the image part is
// scaled; frame and margins are added in full. Images of 1056 x 1538 in 2 x 2 at 50 percent give
// 1056 x 1538 plus frame and margins.
TRQFormPoint TRQProjSeriesDocument::GetFormSizeForZoom(int viewMode, int columns, int rows, double zoomPercent)
{
    TRQFormPoint image = GetFirstImageSize();
    if (viewMode == 2) {
        image.x *= columns;
        image.y *= rows;
    }
    const TRQFormRect frame = GetFormFrameRect();
    const TRQFormRect margins = GetViewFrameMargins(viewMode, columns, rows);
    return {static_cast<int>(std::lround(image.x * zoomPercent * 0.01)) + frame.Left + frame.Right + margins.Left +
                margins.Right,
            static_cast<int>(std::lround(image.y * zoomPercent * 0.01)) + frame.Top + frame.Bottom + margins.Top +
                margins.Bottom};
}

// True lets the window close. Cancel or a failed save keeps it open, and so does a running
// capture, which has to be ended first.
bool TRQProjSeriesDocument::QuerySaveOnClose()
{
    if (Capturing) {
        return false;
    }
    // Closed without the question (its study is removed, its images moved).
    if (IsClosingWithoutQuery()) {
        return true;
    }
    if (!Series.Get()) {
        return true;
    }
    CSafePtr<CXmlTreeNode>& info = Series->GetInfo();
    // Status before the question; it is compared with the status afterwards, since saving may
    // change it.
    const int status = GetSeriesSaveStatus(info);
    const TZQMCloseQuestion question =
        ZQMCloseQuestion(false, IsSeriesReadOnly(info), IsSeriesClosingAccepted(info), status, IsDatabaseConnected(),
                         IsDirectDeviceSource(::GetSeriesReceivedFrom(info)));
    bool result = true;
    switch (question) {
    case TZQMCloseQuestion::None:
        return true;
    case TZQMCloseQuestion::SaveChanged:
    case TZQMCloseQuestion::SaveUnsaved: {
        const int answer = docmsg::Show(Translate(ZQMCloseQuestionText(question)), docmsg::Warning,
                                        docmsg::Yes | docmsg::No | docmsg::Cancel);
        if (answer == docmsg::ResultCancel) {
            return false;
        }
        // Yes makes closing depend on the save. No marks the closing as accepted, which
        // ZQMCloseQuestion gets to see on a later close, and releases the series.
        if (answer == docmsg::ResultYes) {
            result = SaveImages(rqisoAutoStore);
        } else {
            SetSeriesClosingAccepted(info, true);
            ReleaseSeries(Series);
        }
        break;
    }
    case TZQMCloseQuestion::KeepTemporary: {
        const int answer = docmsg::Show(Translate(ZQMCloseQuestionText(question)), docmsg::Warning,
                                        docmsg::Yes | docmsg::No | docmsg::Cancel);
        if (answer == docmsg::ResultCancel) {
            return false;
        }
        SetSeriesClosingAccepted(info, true);
        // Both Yes and No close the window; only No releases the series as well.
        if (answer == docmsg::ResultNo) {
            ReleaseSeries(Series);
        }
        break;
    }
    case TZQMCloseQuestion::CloseWithoutSaving: {
        const int answer =
            docmsg::Show(Translate(ZQMCloseQuestionText(question)), docmsg::Warning, docmsg::Yes | docmsg::No);
        // There is no save on this path: any answer but Yes keeps the window open.
        if (answer != docmsg::ResultYes) {
            return false;
        }
        SetSeriesClosingAccepted(info, true);
        break;
    }
    }
    // Reported only when the series was unsaved before and still is, for example after No. A save
    // that changed the status skips it.
    if (status == rqsvUnsaved && result && GetSeriesSaveStatus(info) == rqsvUnsaved) {
        StudyUpdated(RecordGuidText(Study));
    }
    return result;
}

// Drops an open capture run without the steps of EndCapture: no placeholders are filled in and no
// view is restored. LastCapturedImage is forgotten here too, which EndCapture does not do.
void TRQProjSeriesDocument::ResetContents()
{
    TRQCustomZQMDocument::ResetContents();
    Series = CSafePtr<CImageSeries>();
    ViewMode = 2;
    ImageArea = 0;
    Caption.clear();
    RecoDataModified = false;
    Capturing = false;
    ExpectedIndex = -1;
    LastCapturedIndex = -1;
    LastCapturedImage = -1;
    CaptureXml.Reset();
    SavedViewMode = 2;
    SavedMatrixSize = {2, 2};
}

// Of the two calibration file states only the original one reaches the rules; without a series it
// counts as false.
TZQMActionNames TRQProjSeriesDocument::ComputeEnabledActions(const TZQMActionState& state)
{
    bool current = false;
    bool original = false;
    if (Series.Get()) {
        GetCalibrationFileStates(Series->GetInfo(), current, original);
    }
    return ProjSeriesEnabledActions(state, original);
}

bool TRQProjSeriesDocument::GetOpenSeries(std::vector<CSafePtr<CImageSeries>>& series)
{
    series.clear();
    if (Series.Get()) {
        series.push_back(Series);
    }
    return !series.empty();
}

// Returns false in every case, which ExportDICOM passes on as its own result.
bool TRQProjSeriesDocument::ShowDicomInfo()
{
    docmsg::Show(Translate("DICOM features are not supported for VT projection images."), docmsg::Information, docmsg::Ok);
    return false;
}

bool TRQProjSeriesDocument::ExportDICOM(bool)
{
    return ShowDicomInfo();
}

// Shows a warning of its own instead of going through ShowDicomInfo, which shows an information
// message.
bool TRQProjSeriesDocument::StoreImages()
{
    // Shown as it stands, untranslated.
    docmsg::Show("DICOM features are not supported for VT projection images.", docmsg::Warning, docmsg::Ok);
    return false;
}
