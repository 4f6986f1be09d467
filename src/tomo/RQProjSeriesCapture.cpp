// Capture into a projection series: the run shows every slot as a matrix,
// waits for the middle slot first and then for the others from 0 upward,
// refuses images that do not fit the series and fills the slots left empty
// with placeholders when it ends.

#include "tomo/RQProjSeriesDocument.h"

#include "image/Image.h"
#include "image/ImageSeries.h"
#include "metadata/ImageDataOperations.h"
#include "metadata/ImageInfo.h"
#include "metadata/SeriesInfo.h"
#include "metadata/VTImageInfo.h"
#include "settings/DateTimeConv.h"
#include "tomo/ZQMCaptureArea.h"

namespace {

const char* const kProjCaptureComponent = "TRQProjSeriesForm";
const char* const kFunction = "ImageCaptured";
const char* const kRefused = "Captured image cannot be added to series.";

// The return value says whether the slot could be read, and `empty` holds the answer only then.
// When the fetch throws, `empty` keeps the caller's value, so callers test both.
bool SlotIsEmpty(const CSafePtr<CImageSeries>& series, int index, bool& empty)
{
    try {
        empty = !series->GetImage(static_cast<unsigned>(index)).Get();
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace

// A slot whose fetch throws is not counted, so it does not keep a run open for another image.
// Without a series the count is 0.
int TRQProjSeriesDocument::GetMissingImageCount()
{
    int missing = 0;
    for (int i = 0; Series.Get() && i < GetImageCount(); ++i) {
        bool empty = false;
        if (SlotIsEmpty(Series, i, empty) && empty) {
            ++missing;
        }
    }
    return missing;
}

TRQFormPoint TRQProjSeriesDocument::GetCaptureMatrixSize()
{
    TRQFormPoint size;
    ZQMCaptureMatrixSize(GetImageCount(), size.x, size.y);
    return size;
}

// Without a parent client size the form keeps the size it has.
void TRQProjSeriesDocument::FitFormToCaptureArea()
{
    int width = 0;
    int height = 0;
    if (!GetParentClientSize(width, height)) {
        return;
    }
    SetFormSizeInfo(ZQMCaptureAreaSizeInfo(width, height, GetFormFrameRect(), GetFormAspectRatio()));
}

// Kind 5 opens a run and kind 0 continues an open one while a slot is still empty. So kind 0 is
// refused when idle, and kind 5 during a run.
bool TRQProjSeriesDocument::CanStartCapture(int kind)
{
    if (!Series.Get()) {
        return false;
    }
    return Capturing ? kind == 0 && GetMissingImageCount() > 0 : kind == 5;
}

bool TRQProjSeriesDocument::StartCapture(int kind)
{
    if (!Series.Get()) {
        return false;
    }
    const int n = GetImageCount();
    if (Capturing) {
        if (kind != 0 || GetMissingImageCount() == 0) {
            return false;
        }
        // An image still awaited is skipped: the search goes on after its slot. Once ImageCaptured
        // has cleared ExpectedIndex to -1, the search goes on after the slot that was filled last.
        const int after = ExpectedIndex >= 0 ? ExpectedIndex : LastCapturedIndex;
        ExpectedIndex = ZQMNextCaptureIndex(after, n);
    } else {
        if (kind != 5) {
            return false;
        }
        // Must come before Capturing is set, because SetSelectedImageIndex does nothing during a
        // run.
        SetSelectedImageIndex(-1);
        Capturing = true;
        // View mode, matrix size and form size are read before the lines below change them;
        // EndCapture puts them back.
        SavedViewMode = ViewMode;
        SavedMatrixSize = Viewer ? Viewer->GetMatrixSize() : TRQFormPoint{2, 2};
        // False when the form size could not be read; EndCapture then leaves the size alone
        // instead of applying an unset one.
        SizeInfoSaved = GetFormSizeInfo(SavedSizeInfo);
        const TRQFormPoint matrix = GetCaptureMatrixSize();
        if (Viewer) {
            Viewer->SetMatrixSize(matrix.x, matrix.y);
        }
        SetViewMode(2);
        FitFormToCaptureArea();
        ExpectedIndex = ZQMFirstCaptureIndex(n);
        LastCapturedIndex = -1;
        CaptureXml.Reset();
        // Every slot starts with an hourglass, and ImageCaptured takes it off the slot it fills.
        for (int i = 0; Viewer && i < n; ++i) {
            Viewer->SetHourGlass(i, true);
        }
    }
    // Raised once ExpectedIndex is set, so a handler asking GetSelectedImageIndex gets the slot
    // now awaited.
    StateChanged(31);
    if (Viewer) {
        Viewer->SetCommonLut(false);
    }
    return true;
}

// A null image is turned down silently; the other refusals are reported through DoError. All
// checks run before the image or series is touched, so a refused image leaves both as they were.
// `seriesGuid` is filled only on success.
bool TRQProjSeriesDocument::ImageCaptured(const CSafePtr<CImage>& image, std::string& seriesGuid)
{
    seriesGuid.clear();
    if (!image.Get()) {
        return false;
    }
    auto refuse = [this](const std::string& details) {
        DoError(TRQDocumentError(kRefused, 2, kProjCaptureComponent, kFunction, details, false));
        return false;
    };
    if (!Capturing || !Series.Get()) {
        return refuse("Series is not in capturing state.");
    }
    int number = 0;
    int count = 0;
    if (!image->info.Get() || !GetImageNumberInSeries(image->info, number, count)) {
        return refuse("Cannot read index information.");
    }
    const int slots = GetImageCount();
    if (slots != count) {
        return refuse("Current series size: " + std::to_string(slots) +
                      "\r\nSeries size from ZORV: " + std::to_string(count));
    }
    // Image numbers count from 1 and slots from 0: number 1 goes to slot 0, and number 0 gives -1
    // and is refused.
    const int index = number - 1;
    if (index < 0 || index >= count) {
        return refuse("Series size: " + std::to_string(count) + "\r\nImage index: " + std::to_string(index));
    }
    bool empty = false;
    // A slot that cannot be read is refused like an occupied one, so its content is never
    // overwritten.
    if (!SlotIsEmpty(Series, index, empty) || !empty) {
        return refuse("Image already exists.\r\nSeries size: " + std::to_string(count) +
                      "\r\nImage index: " + std::to_string(index));
    }
    // The wrong order is only reported. The image's own number decides the slot: if slot 5 is
    // awaited and number 3 arrives, it is still stored in slot 2.
    if (index != ExpectedIndex) {
        DoError(TRQDocumentError("Captured image had unexpected index.", 1, kProjCaptureComponent, kFunction,
                                 "Series size: " + std::to_string(count) + "\r\nExpected index: " +
                                     std::to_string(ExpectedIndex) + "\r\nImage index: " + std::to_string(index),
                                 true));
    }
    EnsureImageGuid(image);
    std::string date;
    std::string time;
    std::string kind;
    GetSeriesDateTimeDisplay(Series->GetInfo(), date, time, kind);
    // A series without a date takes date, time and kind from this image. The display texts are
    // converted to ISO before they are stored. Once a date is set, later images leave it alone.
    if (date.empty()) {
        GetImageDateTimeDisplay(image->info, date, time, kind);
        SetSeriesDateTime(Series->GetInfo(), DisplayDateTextToIsoText(date), DisplayTimeTextToIsoText(time), kind);
        UpdateCaption();
    }
    // The first image's XML is copied through its text form, so later changes to that image's tree
    // do not reach CaptureXml.
    if (!CaptureXml.Get()) {
        CaptureXml = CSafePtr<CXmlTreeNode>(new CXmlTreeNode());
        CaptureXml->ParseXml(image->info->GetXml());
    }
    Series->ReplaceImage(image, static_cast<unsigned>(index));
    if (Viewer) {
        Viewer->SetHourGlass(index, false);
        Viewer->SetImageAt(index, image);
    }
    // LastCapturedIndex steers the choice of the next slot and ends with the run.
    // LastCapturedImage outlives EndCapture, so GetLastCapturedImageInfo can still answer
    // afterwards.
    LastCapturedImage = index;
    LastCapturedIndex = index;
    seriesGuid = GetSeriesGuidText();
    for (int code : {0, 7, 37, 38}) {
        StateChanged(code);
    }
    UpdateCaption();
    // Nothing is awaited now: GetSelectedImageIndex returns -1 until StartCapture(0) picks the
    // next slot. The codes above are raised while it still returns the awaited slot.
    ExpectedIndex = -1;
    StateChanged(31);
    return true;
}

// Ending without an open run counts as success and changes nothing.
bool TRQProjSeriesDocument::EndCapture()
{
    if (!Capturing) {
        return true;
    }
    // The viewer is emptied before the placeholders go in and is then given the completed series.
    if (Viewer) {
        Viewer->ClearAll();
    }
    FillMissingSeriesImages(Series);
    if (Viewer) {
        Viewer->SetCommonLut(true);
        Viewer->ShowSeries(Series);
    }
    // Cleared before the state codes below are raised, so their handlers get the viewer's
    // selection again and not the awaited slot.
    Capturing = false;
    ExpectedIndex = -1;
    LastCapturedIndex = -1;
    CaptureXml.Reset();
    StateChanged(31);
    SetViewMode(SavedViewMode);
    if (Viewer) {
        Viewer->SetMatrixSize(SavedMatrixSize.x, SavedMatrixSize.y);
    }
    if (SizeInfoSaved) {
        SetFormSizeInfo(SavedSizeInfo);
        SizeInfoSaved = false;
    }
    return true;
}

// The id is the slot counted from 1, so slot 4 gives id 5. False when nothing was captured or the
// slot no longer holds a readable image.
bool TRQProjSeriesDocument::GetLastCapturedImageInfo(std::string& imageGuid, int& id)
{
    imageGuid.clear();
    id = 0;
    if (!Series.Get() || LastCapturedImage < 0 || LastCapturedImage >= GetImageCount()) {
        return false;
    }
    bool empty = true;
    if (!SlotIsEmpty(Series, LastCapturedImage, empty) || empty) {
        return false;
    }
    imageGuid = GetImageGuid(Series->GetImage(static_cast<unsigned>(LastCapturedImage)));
    id = LastCapturedImage + 1;
    return true;
}
