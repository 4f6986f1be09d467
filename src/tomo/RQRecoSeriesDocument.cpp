/*
 * Shows a reconstruction as a series of slices and keeps two series for it: the source, which
 * carries the identity and is saved, and the view, which the viewer shows. A source of one
 * multi-frame image is split into a view with one image per frame; otherwise both pointers name
 * the same series, and the copying code tests for that. InitializeFromSeries builds the view and
 * then refreshes everything derived from it. Afterwards edits travel from the view to the source
 * before a save, and the saved series XML and temporary data travel back.
 */
#include "tomo/RQRecoSeriesDocument.h"

#include <cmath>

#include "documents/DocumentMessages.h"
#include "image/Image.h"
#include "image/ImageSeries.h"
#include "metadata/ImageStorage.h"
#include "metadata/MultiFrame.h"
#include "metadata/SeriesInfo.h"
#include "metadata/TempData.h"
#include "metadata/VTImageInfo.h"
#include "metadata/XmlFields.h"
#include "settings/RQRegistry.h"
#include "settings/Translator.h"

// The slice and measurement helpers know nothing of the document and report through these hooks.
// Each one captures this, so the document must stay at its address while the helpers can call.
TRQRecoSeriesDocument::TRQRecoSeriesDocument()
{
    Slices.OnStateChanged = [this](int code) { StateChanged(code); };
    Slices.OnUpdateEnabledActions = [this] { UpdateEnabledActions(); };
    Slices.OnUpdateCaption = [this] { RefreshCaption(); };
    Slices.OnMarkSeriesChanged = [this] { MarkSeriesChanged(); };
    Slices.OnUpdateMeasurementSlices = [this] { UpdateMeasurementSlices(); };
    Measurements.OnChange = [this](void*) { MeasurementSelectionChanged(); };
}

// False means there is nothing to show: no source, no images, or a split that failed. On success
// view may be the source itself, so a caller that writes to both must compare the pointers first.
bool TRQRecoSeriesDocument::CreateViewSeries(const CSafePtr<CImageSeries>& source, CSafePtr<CImageSeries>& view,
                                             const TRQRecoPostProcessor* postProcessor)
{
    view = CSafePtr<CImageSeries>();
    if (!source.Get() || source->GetImageCount() == 0) {
        return false;
    }
    CSafePtr<CImage> first = source->GetImage(0);
    // Only a single image with several frames is split. One image of 200 frames gives 200 view
    // images; 200 separate images, or one image with one frame, are used as they are.
    if (source->GetImageCount() == 1 && first.Get() && first->frameCount > 1) {
        // The burn and the split in one pass: each slice is written once,
        // straight from its frame of the source.
        if (postProcessor && postProcessor->WantsPostProcessing(source) &&
            postProcessor->CreatePostProcessedFrameSeries(view, postProcessor->GetSettings().LoadReconstructionsAs8Bit,
                                                          source)) {
            return true;
        }
        return CreateFrameSeries(view, source) && view.Get();
    }
    // One image per slice already.
    view = source;
    return true;
}

// The members for the two series are assigned only after the view was built, so a failure leaves
// them as they were.
bool TRQRecoSeriesDocument::InitializeFromSeries(const CSafePtr<CPatient>& patient, const CSafePtr<CStudy>& study,
                                                 const CSafePtr<CImageSeries>& series)
{
    CSafePtr<CImageSeries> view;
    if (!SetPatientAndStudy(patient, study)) {
        return false;
    }
    bool created = false;
    try {
        TRQRegistry& registry = GetRQRegistry();
        // The registry is read at each opening, unless SetPostProcessSettings has supplied the
        // settings.
        if (PostProcessFromRegistry) {
            PostProcess = TRQPostProcessSettings::Read(registry);
        }
        TRQRecoPostProcessor processor(PostProcess);
        processor.OnError = [this](const TRQError& error) { DoError(error); };
        // The thresholds used are written back only when the settings came from the registry and
        // it is not disabled; settings given by a caller leave the stored values alone.
        if (PostProcessFromRegistry && !registry.Disabled) {
            processor.OnThresholdsUsed = [&registry](double input, double output) {
                WriteThresholdsUsedPreviously(registry, input, output);
            };
        }
        created = CreateViewSeries(series, view, &processor);
    } catch (const std::exception& e) {
        // The error is reported and created stays false, so an exception takes the same way out as
        // a refused series.
        DoError(TRQDocumentError(e.what(), 2, "TRQRecoSeriesForm", "CreateViewSeries", "", false));
    }
    if (!created) {
        // SetPatientAndStudy has already stored the records; they are taken back so that the
        // document does not name a patient and study for a series it does not hold.
        Patient = CSafePtr<CPatient>();
        Study = CSafePtr<CStudy>();
        return false;
    }
    SourceSeries = series;
    ViewSeries = view;
    // The thickness first: the viewer builds the shown slices once, with it.
    Slices.InitSliceSumThickness(SourceSeries->GetInfo(), ViewSeries->GetInfo(), sstMinimum);
    if (Viewer) {
        Viewer->ShowSeries(ViewSeries);
    }
    ContentLoaded();
    UpdatePanoramaAssociation();
    UpdateSliceScout();
    UpdateEnabledActions();
    RefreshCaption();
    return true;
}

// Has to be called before InitializeFromSeries, which applies the settings while it builds the
// view. ResetContents does not touch them, so they also hold for a series opened later.
void TRQRecoSeriesDocument::SetPostProcessSettings(const TRQPostProcessSettings& settings)
{
    PostProcess = settings;
    PostProcessFromRegistry = false;
}

// Modes 1 to 3 are accepted, and a repeated mode does nothing. Modes 1 and 3 both put the viewer
// into single image mode, while 2 shows several.
void TRQRecoSeriesDocument::SetViewMode(int mode)
{
    if (mode < 1 || mode > 3 || mode == ViewMode) {
        return;
    }
    ViewMode = mode;
    if (Viewer) {
        Viewer->SetSingleImageMode(mode != 2);
        // A single image view needs an image to show, so the first one is selected when there was
        // no selection.
        if (mode != 2 && Viewer->GetLastSelectedIndex() < 0) {
            Viewer->SetLastSelectedIndex(0);
        }
    }
    UpdateEnabledActions();
    StateChanged(41);
}

std::string TRQRecoSeriesDocument::GetSeriesGuidText()
{
    return SourceSeries.Get() ? SourceSeries->GetGuid().GetString() : "";
}

bool TRQRecoSeriesDocument::IsReadOnly() { return SourceSeries.Get() && IsSeriesReadOnly(SourceSeries->GetInfo()); }

int TRQRecoSeriesDocument::GetSaveStatus()
{
    return SourceSeries.Get() ? GetSeriesSaveStatus(SourceSeries->GetInfo()) : 2;
}

// Counts the slices of the view, not the images of the source: a source with one image of 200
// frames gives 200.
int TRQRecoSeriesDocument::GetImageCount()
{
    return Loaded && ViewSeries.Get() ? static_cast<int>(ViewSeries->GetImageCount()) : 0;
}

// 0 means that there is no image to ask. An image that names no area itself is reported as
// viaLowerRightMolar, so callers can tell the two cases apart.
int TRQRecoSeriesDocument::GetVTImageArea()
{
    if (!Loaded || !ViewSeries.Get() || ViewSeries->GetImageCount() == 0) {
        return 0;
    }
    CSafePtr<CImage> first = ViewSeries->GetImage(0);
    if (!first.Get() || !first->info.Get()) {
        return 0;
    }
    // The leading :: is needed: without it the name would find this method, which takes no
    // argument, instead of the metadata function.
    const int area = ::GetVTImageArea(first->info);
    return area != 0 ? area : viaLowerRightMolar;
}

std::string TRQRecoSeriesDocument::GetVTStudyGuid()
{
    return SourceSeries.Get() ? ::GetVTStudyGuid(SourceSeries->GetInfo()) : "";
}

bool TRQRecoSeriesDocument::GetSeriesXml(CSafePtr<CXmlTreeNode>& xml)
{
    xml = ViewSeries.Get() ? ViewSeries->GetInfo() : CSafePtr<CXmlTreeNode>();
    return xml.Get() != nullptr;
}

int TRQRecoSeriesDocument::GetSelectedImageIndex()
{
    return Loaded && Viewer ? Viewer->GetLastSelectedIndex() : -1;
}

// An index outside the series clears the selection instead of being ignored.
void TRQRecoSeriesDocument::SetSelectedImageIndex(int index)
{
    if (!Loaded || !Viewer) {
        return;
    }
    // The move to the nearest bookmarked image comes before the range check, so that its result is
    // checked as well.
    if (GetDisplayOnlyBookmarked()) {
        index = GetNearestBookmarkedIndex(index);
    }
    if (index < 0 || index >= GetImageCount()) {
        index = -1;
    }
    Viewer->SetLastSelectedIndex(index);
}

// The reconstruction counts as one unit: the text is a single "1" however many slices are shown,
// and empty with false for a foreign GUID.
bool TRQRecoSeriesDocument::GetImageUsageFlags(const std::string& seriesGuid, std::string& text)
{
    text.clear();
    if (!IsSeriesGuid(seriesGuid)) {
        return false;
    }
    text = "1";
    return true;
}

// Only a saved series becomes changed. An unsaved one keeps its status, which QuerySaveOnClose
// relies on to recognise a series that was never saved. True tells that the status changed, not
// that the series is in a changed state.
bool TRQRecoSeriesDocument::MarkSeriesChanged()
{
    if (!Loaded || !SourceSeries.Get() || GetSeriesSaveStatus(SourceSeries->GetInfo()) != rqsvSaved) {
        return false;
    }
    SetSeriesSaveStatus(SourceSeries->GetInfo(), rqsvChanged);
    // A split view has its own series XML and needs the status too, since GetSeriesXml answers
    // from the view.
    if (ViewSeries.Get() && ViewSeries.Get() != SourceSeries.Get()) {
        SetSeriesSaveStatus(ViewSeries->GetInfo(), rqsvChanged);
    }
    if (IsFormActive()) {
        StateChanged(12);
    }
    return true;
}

// Without a first image the helper is asked with an empty node.
double TRQRecoSeriesDocument::GetSliceSumThicknessMm()
{
    CSafePtr<CImage> first =
        ViewSeries.Get() && ViewSeries->GetImageCount() > 0 ? ViewSeries->GetImage(0) : CSafePtr<CImage>();
    return Slices.GetSliceSumThicknessMm(first.Get() ? first->info : CSafePtr<CXmlTreeNode>());
}

void TRQRecoSeriesDocument::UpdateCaption()
{
    std::string date;
    std::string time;
    std::string kind;
    if (SourceSeries.Get()) {
        GetSeriesDateTimeDisplay(SourceSeries->GetInfo(), date, time, kind);
    }
    Caption = RecoSeriesCaption(Translate("VTR"), date, time, VTImageAreaToShortText(GetVTImageArea()),
                                GetSliceSumThicknessMm(), IsReadOnly(), Translate("Read only"));
    SetCaptionText(Caption);
    StateChanged(46);
}

// Gives 256 x 256 when there is no image, so that a window size can still be computed.
TRQFormPoint TRQRecoSeriesDocument::GetFirstImageSize()
{
    if (ViewSeries.Get() && ViewSeries->GetImageCount() > 0) {
        CSafePtr<CImage> first = ViewSeries->GetImage(0);
        if (first.Get()) {
            return {static_cast<int>(first->width), static_cast<int>(first->height)};
        }
    }
    return {256, 256};
}

// Zoom applies to the images alone; frame and margins are added unscaled. Images of 256 x 256 in 3
// columns and 2 rows make 768 x 512, at 50 percent 384 x 256, plus the borders. Halves are rounded
// away from zero, so 128.5 becomes 129. Outside mode 2, columns and rows do not multiply the image
// size.
TRQFormPoint TRQRecoSeriesDocument::GetFormSizeForZoom(int viewMode, int columns, int rows, double zoomPercent)
{
    TRQFormPoint content = GetFirstImageSize();
    if (viewMode == 2) {
        content.x *= columns;
        content.y *= rows;
    }
    const TRQFormRect frame = GetFormFrameRect();
    const TRQFormRect margins = GetViewFrameMargins(viewMode, columns, rows);
    return {static_cast<int>(std::lround(content.x * zoomPercent / 100.0)) + frame.Left + frame.Right +
                margins.Left + margins.Right,
            static_cast<int>(std::lround(content.y * zoomPercent / 100.0)) + frame.Top + frame.Bottom + margins.Top +
                margins.Bottom};
}

// False keeps the window open: after Cancel, after refusing to close without saving, or when the
// chosen save failed. A declined save is noted in the series info, and that note goes into the
// next ZQMCloseQuestion.
bool TRQRecoSeriesDocument::QuerySaveOnClose()
{
    // Closed without the question (its study is removed, its images moved).
    if (IsClosingWithoutQuery()) {
        return true;
    }
    if (!SourceSeries.Get()) {
        return true;
    }
    CSafePtr<CXmlTreeNode>& info = SourceSeries->GetInfo();
    // Taken before any save, because the end of the method compares it with the status afterwards.
    const int status = GetSeriesSaveStatus(info);
    TZQMCloseQuestion question =
        ZQMCloseQuestion(false, IsSeriesReadOnly(info), IsSeriesClosingAccepted(info), status, IsDatabaseConnected(),
                         false);
    bool result = true;
    if (question == TZQMCloseQuestion::None) {
        return true;
    }
    // Here saving is not on offer, so the choice is only between closing and staying.
    if (question == TZQMCloseQuestion::CloseWithoutSaving) {
        if (docmsg::Show(Translate(ZQMCloseQuestionText(question)), docmsg::Warning, docmsg::Yes | docmsg::No) !=
            docmsg::ResultYes) {
            return false;
        }
        SetSeriesClosingAccepted(info, true);
    } else {
        const int answer = docmsg::Show(Translate(ZQMCloseQuestionText(question)), docmsg::Warning,
                                        docmsg::Yes | docmsg::No | docmsg::Cancel);
        if (answer == docmsg::ResultCancel) {
            return false;
        }
        if (answer == docmsg::ResultYes) {
            result = SaveImages(rqisoAutoStore);
        } else {
            SetSeriesClosingAccepted(info, true);
        }
    }
    // Reached with an unsaved series that closes and is still unsaved, for instance after No. The
    // study is then reported as updated; a series that was just saved does not get here.
    if (status == rqsvUnsaved && result && GetSeriesSaveStatus(info) == rqsvUnsaved) {
        StudyUpdated(RecordGuidText(Study));
    }
    return result;
}

void TRQRecoSeriesDocument::ResetContents()
{
    TRQCustomZQMDocument::ResetContents();
    SourceSeries = CSafePtr<CImageSeries>();
    ViewSeries = CSafePtr<CImageSeries>();
    ViewMode = 2;
    PreviousViewMode = 2;
    Slices.ResetContents();
    Caption.clear();
    PanoramaGuid.clear();
    ScoutImage = CSafePtr<CImage>();
    ScoutCalculator.Reset();
    Measurements.Clear();
    Store.Reset();
}

TZQMActionNames TRQRecoSeriesDocument::ComputeEnabledActions(const TZQMActionState& state)
{
    return RecoSeriesEnabledActions(state);
}

// Hands out the source; a split view stays internal to the window.
bool TRQRecoSeriesDocument::GetOpenSeries(std::vector<CSafePtr<CImageSeries>>& series)
{
    series.clear();
    if (SourceSeries.Get()) {
        series.push_back(SourceSeries);
    }
    return !series.empty();
}

bool TRQRecoSeriesDocument::ShowDicomInfo()
{
    docmsg::Show(Translate("DICOM features are not supported for VT reconstruction images."), docmsg::Information, docmsg::Ok);
    return false;
}

// Goes through ShowDicomInfo, so the same message appears whether or not anonymous data was asked
// for.
bool TRQRecoSeriesDocument::ExportDICOM(bool)
{
    return ShowDicomInfo();
}

bool TRQRecoSeriesDocument::StoreImages()
{
    // Shown as it stands, untranslated.
    docmsg::Show("DICOM features are not supported for VT reconstruction images.", docmsg::Warning, docmsg::Ok);
    return false;
}

// ---- saving ----

bool TRQRecoSeriesDocument::SaveSeries(TRQImageSaveOptions options)
{
    Measurements.SetActive(std::string());
    return Loaded && SourceSeries.Get() && DoImageSave(options, SourceSeries);
}

// The base class saves the source, so the viewer's edits must be written and stored there first.
// After success the source's series XML, with the new save status, is copied back; otherwise the
// view would still carry the old one. A failed save returns before that and keeps the undo buffer.
bool TRQRecoSeriesDocument::DoImageSave(TRQImageSaveOptions options, const CSafePtr<CImageSeries>& series)
{
    UpdateImageXml();
    StoreFrameXmlsInSource();
    if (!TRQCustomZQMDocument::DoImageSave(options, series)) {
        return false;
    }
    CopySourceSeriesXmlToView();
    CopyTempDataToViewImages();
    if (Viewer) {
        Viewer->ClearUndoBuffer();
    }
    RefreshCaption();
    return true;
}

// The base class works on the view here, not on the series passed in. The source's series XML is
// therefore copied to the view beforehand, and the result is brought back afterwards; without the
// second copy, changes made to the series XML would be missing from the source.
void TRQRecoSeriesDocument::DoSeriesAutoStore(const CSafePtr<CImageSeries>& series)
{
    (void)series;
    UpdateImageXml();
    CopySourceSeriesXmlToView();
    TRQCustomZQMDocument::DoSeriesAutoStore(ViewSeries);
    CopyViewSeriesXmlToSource();
    StoreFrameXmlsInSource();
}

namespace {

// The series XML of `from` as text, parsed into the root of `to`.
bool CopySeriesXml(const CSafePtr<CImageSeries>& from, const CSafePtr<CImageSeries>& to)
{
    // False also covers a view that is the source itself: there is nothing to copy then, so it is
    // no sign of a failure.
    if (!from.Get() || !to.Get() || from.Get() == to.Get()) {
        return false;
    }
    to->SetXml(from->GetXml());
    return true;
}

}  // namespace

bool TRQRecoSeriesDocument::CopyViewSeriesXmlToSource() { return CopySeriesXml(ViewSeries, SourceSeries); }

bool TRQRecoSeriesDocument::CopySourceSeriesXmlToView() { return CopySeriesXml(SourceSeries, ViewSeries); }

// Brings the temp_data of the source's first image to each view image. When the source has none,
// the element is removed from the view images, so that no outdated data stays behind. Nothing is
// done when both pointers name one series.
void TRQRecoSeriesDocument::CopyTempDataToViewImages()
{
    if (!SourceSeries.Get() || !ViewSeries.Get() || ViewSeries.Get() == SourceSeries.Get()) {
        return;
    }
    tXmlTreeNodePtr temp;
    try {
        const CSafePtr<CImage> first =
            SourceSeries->GetImageCount() > 0 ? SourceSeries->GetImage(0) : CSafePtr<CImage>();
        temp = first.Get() ? xmlfields::Element(first->info, "temp_data") : tXmlTreeNodePtr();
    } catch (...) {
        // An unreadable first image is handled as one without temporary data, which means that the
        // view images lose theirs.
        temp = tXmlTreeNodePtr();
    }
    const unsigned count = ViewSeries->GetImageCount();
    for (unsigned i = 0; i < count; ++i) {
        CSafePtr<CImage> image;
        try {
            image = ViewSeries->GetImage(i);
        } catch (...) {
            // A slice that cannot be read is skipped, and the remaining ones are still updated.
            continue;
        }
        if (!image.Get() || !image->info.Get()) {
            continue;
        }
        if (temp.Get()) {
            *xmlfields::AddElement(image->info, "temp_data") = *temp;
        } else {
            tXmlTreeNodePtr removed;
            ExtractImageTempData(image->info, removed);
        }
    }
}
