/*
 * Runs filters on the pixels of the shown image and keeps what is needed to undo them and to store
 * them as XML. ExecuteFilterOperation pushes the pixels and a copy of the filter on the undo list,
 * then ApplyFilterToImageData gathers the source slices and calls Filter2D or Filter3D. Entries
 * that leave the undo list are folded into AppliedFiltersXml, and GetXml joins that record with
 * the entries still held. ApplyXmlFilters plays the record back on the image. Progress finds its
 * component through one file-wide pointer, so a single run at a time can report.
 */
#include "view/ImageFilter.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "coretal/XmlChildLookup.h"
#include "coretal/XmlTreeNode.h"
#include "filtrix/Filtrix.h"
#include "image/Image.h"
#include "settings/ValueConversions.h"
#include "view/RQImage.h"
#include "view/RQImageStubInterface.h"

namespace {

// The component whose filter runs; the plain progress function of Filtrix
// forwards to it.
TRQImageFilter* ProgressTarget = nullptr;

void FilterProgressCallback(std::int32_t percent)
{
    if (ProgressTarget)
        ProgressTarget->Progress(percent);
}

// The final true marks the error as silent. ApplyXmlFilters builds its one visible error directly,
// with false in that place.
TRQError SilentError(const std::string& message, std::uint8_t type, const std::string& function,
                     const std::string& details)
{
    return TRQError(message, type, "TRQImageFilter", function, details, true);
}

// Attributes are skipped, so the result is the number of operations really present.
// ReadFilterCount uses it as the upper limit for the stored number.
int CountContainers(const CXmlTreeNode& set)
{
    int count = 0;
    for (std::size_t i = 0; i < set.GetChildCount(); ++i) {
        auto child = set.GetChildAt(i);
        if (child.Get() && !child->IsAttributeChild() && child->GetName() == "filter_operation_container")
            ++count;
    }
    return count;
}

// Changes the node when the element is missing, so the caller gets an element to write to or read
// from either way.
tXmlTreeNodePtr FindOrAppendElement(CXmlTreeNode& node, const std::string& name)
{
    std::size_t pos = 0;
    if (node.FindChild(name, false, nullptr, 0, pos))
        return node.GetChildAt(pos);
    return node.GetChildAt(node.AppendChild(name, false));
}

void AppendOperation(CXmlTreeNode& set, int index, const std::string& filterXml)
{
    // Operations are looked up by this index when they are played back, not by their position
    // among the children.
    auto attributes = std::make_unique<tXmlNodeAttributes>(
        tXmlNodeAttributes{tXmlNodeAttribute{"index", std::to_string(index)}});
    auto container = set.GetChildAt(set.AppendChild("filter_operation_container", false, std::move(attributes)));
    auto operation = container->GetChildAt(container->AppendChild("filter_operation", false));
    operation->ParseXml(filterXml, true);
    // Set after parsing, in case the filter's own XML brings another root name; readers look the
    // element up under this one.
    operation->SetName("filter_operation");
}

void SetCount(CXmlTreeNode& set, int count)
{
    FindOrAppendElement(set, "filter_count")->SetText(std::to_string(count));
}

} // namespace

// False means that the number is missing or unreadable, and count is then 0. A readable number out
// of range is no error but is limited to the containers present: with three containers, 5 gives 3
// and -2 gives 0.
bool ReadFilterCount(const CXmlTreeNode& set, int& count)
{
    count = 0;
    std::size_t pos = 0;
    if (!set.FindChild("filter_count", false, nullptr, 0, pos))
        return false;
    int parsed = 0;
    if (!TryParseInt(TrimText(set.GetChildAt(pos)->GetValue()), parsed))
        return false;
    count = std::clamp(parsed, 0, CountContainers(set));
    return true;
}

TRQImageFilter::TRQImageFilter(TRQFilterCatalogue::TIntegerSettingReader settingReader)
    : Catalogue(std::move(settingReader))
{
    // Connects the undo list to the XML record: entries it drops are written to AppliedFiltersXml
    // before they are lost.
    UndoList.OnDelete = [this](TRQFilterUndoList* sender, int first, int last) {
        OnUndoBufferDelete(sender, first, last);
    };
}

TRQImageFilter::~TRQImageFilter()
{
    // Cleared first so that nothing the undo list does during its own destruction can call back
    // into a component that is being taken apart.
    UndoList.OnDelete = nullptr;
    // Another component may have become the target in the meantime; its pointer must stay.
    if (ProgressTarget == this)
        ProgressTarget = nullptr;
}

// The lower limit of 1 matters: Progress takes the percentage modulo this value, and zero would be
// a division by zero.
void TRQImageFilter::SetUpdateThreshold(int value) { UpdateThreshold = std::clamp(value, 1, 100); }

void TRQImageFilter::SetUndoBufferMaxSize(int value) { UndoList.SetMaxSize(value); }

TImagePtr TRQImageFilter::CurrentImage() const
{
    return ImageData ? ImageData->GetCurrentImage() : TImagePtr();
}

void TRQImageFilter::UpdateDisplay()
{
    if (ImageData)
        ImageData->UpdateAfterEditingImageData();
}

// Must be called before the filter changes the display. Without a view the default window is
// returned, and RestoreDisplayWindow acts on a window with Kept set.
TRQUndoWindow TRQImageFilter::DisplayWindow() const
{
    TRQUndoWindow window;
    if (!ImageData)
        return window;
    const CLutGenerator& generator = ImageData->GetGenerator();
    window.Kept = true;
    window.Width = generator.WindowWidth;
    window.Offset = generator.WindowOffset;
    return window;
}

void TRQImageFilter::RestoreDisplayWindow(const TRQUndoWindow& window)
{
    // Contrast and brightness are whole per cents of the pixel range; the
    // display set up again from them after the pixels came back can stand a
    // step off the window it showed before the step. Under the automatic
    // window the window follows the restored pixels by itself.
    if (ImageData && window.Kept && ImageData->GetGenerator().WindowingPriority == wpKeepContrastBrightness)
        ImageData->RestoreWindow(window.Width, window.Offset);
}

void TRQImageFilter::HandleErrorMessage(TRQError& error)
{
    // Without a handler the error dialog would be asked; it shows no silent
    // message, and every error of this component is silent.
    if (OnError)
        OnError(this, error);
}

// Records the chosen filter as applied without running it. The false argument leaves the pixels
// alone and pushes an entry to the undo list.
void TRQImageFilter::AddFilter()
{
    ExecuteFilterOperation(false);
    const int size = UndoList.GetMaxSize();
    // Shrinking the list to nothing drops its entries, which sends them through OnUndoBufferDelete
    // into AppliedFiltersXml. The recorded filter therefore cannot be undone, and neither can the
    // steps before it.
    UndoList.SetMaxSize(0);
    UndoList.SetMaxSize(size);
}

void TRQImageFilter::ExecuteFilterOperation(bool execute)
{
    TImagePtr image = CurrentImage();
    if (!image.Get())
        return;
    CSafePtr<TRQFilter> filter = GetFilterByFilterType(FilterType);
    if (!filter.Get())
        return;
    // Set before the copy below is made, so that the undo entry can take over the orientation the
    // filter ran with.
    filter->KernelOrientation = image->orientation;
    if (UndoList.GetMaxSize() > 0) {
        // The pixels must be cloned before the filter runs. When nothing is executed there is
        // nothing to bring back, and a 1 by 1 image saves the full copy.
        TImagePtr before = execute ? image->Clone() : TImagePtr(new CImage(1, 1, 12, 0, 0, 1));
        // The entry gets a filter object of its own, so that a later change to the catalogue's
        // filter, such as SetCustomFilterXml makes, does not alter what was recorded.
        CSafePtr<TRQFilter> copy(new TRQFilter());
        copy->Clone(filter);
        UndoList.Push(before, copy, execute ? DisplayWindow() : TRQUndoWindow{});
    }
    const bool savedUpdate = UpdateWhileProcessing;
    // A filter without progressive display must not show half-finished slices. The user's setting
    // is put aside for this run and restored below.
    if (!filter->ProgressiveDisplay)
        UpdateWhileProcessing = false;
    if (execute)
        ApplyFilterToImageData(filter, false, true);
    if (!filter->ProgressiveDisplay)
        UpdateWhileProcessing = savedUpdate;
    if (execute)
        UpdateDisplay();
}

void TRQImageFilter::ApplyFilterToImageData(CSafePtr<TRQFilter> filter, bool useOrientedKernel, bool reportProgress)
{
    // The display's copy shows the pixels before the filter until the
    // filter's progress replaces its slices: made now if it was left for later.
    if (ImageData)
        ImageData->MakePendingCopy();
    if (BusyStart)
        BusyStart(this);
    TImagePtr image = CurrentImage();
    if (filter.Get() && image.Get()) {
        TImagePtrList list;
        int sourceCount = 0;
        int targetIndex = -1;
        const bool is3D = filter->GetIs3DFilter();
        if (is3D && OnRequest3DFilteringInfo && OnRequest3DFilteringData) {
            // The slices are listed in order with the image at its own index. With a sourceCount
            // of 5 and a targetIndex of 2, slices 0 to 1 are requested, the image is added and
            // slices 3 to 4 follow, so the image stands at list index 2.
            OnRequest3DFilteringInfo(this, sourceCount, targetIndex);
            if (targetIndex > 0)
                OnRequest3DFilteringData(this, 0, targetIndex - 1, list);
            list.push_back(image);
            if (targetIndex < sourceCount - 1)
                OnRequest3DFilteringData(this, targetIndex + 1, sourceCount - 1, list);
        } else {
            list.push_back(image);
        }
        // The progress function carries no pointer to its component, so the target must be set
        // before the filter starts.
        ProgressTarget = this;
        TProgressFunction progress = reportProgress ? &FilterProgressCallback : nullptr;
        if (is3D) {
            // The count must match, because targetIndex is used as an index into the list. A 3D
            // filter without the two request handlers has one image and a sourceCount of 0, so it
            // ends in the error below instead of running without its neighbours.
            if (static_cast<int>(list.size()) == sourceCount) {
                Filter3D(targetIndex, useOrientedKernel, progress, [this](TRQError& e) { HandleErrorMessage(e); },
                         list, filter);
            } else {
                TRQError error = SilentError("Wrong amount of 3D source data", 2, "ApplyFilterToImageData",
                                             "ImageList.size(): " + std::to_string(list.size()) +
                                                 "\npFilter->Depth: " + std::to_string(filter->KernelDepth));
                HandleErrorMessage(error);
            }
        } else {
            Filter2D(image, filter, useOrientedKernel, progress);
        }
        if (ProgressTarget == this)
            ProgressTarget = nullptr;
    }
    if (BusyEnd)
        BusyEnd(this);
}

namespace {

// Picks the library function for the operation; the caller passes the five functions that fit its
// pixel format. An operation not listed writes nothing, so destination must already hold valid
// pixels. The unsharpen functions take one more factor, 0.5 for the first kind and 0.63 for the
// other two, which share a function and differ here just in the kernel.
template <class T>
void Run2D(TFilterOperationType type, const T* source, T* destination, int width, int height, const double* kernel,
           int kw, int kh, T minimum, T maximum, TRQImageFilter::TProgressFunction progress,
           void (*fir)(const T*, T*, int32_t, int32_t, const double*, int32_t, int32_t, T, T, FiltrixProgressCallback),
           void (*median)(const T*, T*, int32_t, int32_t, const double*, int32_t, int32_t, T, T,
                          FiltrixProgressCallback),
           void (*emboss)(const T*, T*, int32_t, int32_t, const double*, int32_t, int32_t, T, T,
                          FiltrixProgressCallback),
           void (*unsharp)(const T*, T*, int32_t, int32_t, const double*, int32_t, int32_t, double, T, T,
                           FiltrixProgressCallback),
           void (*unsharp2)(const T*, T*, int32_t, int32_t, const double*, int32_t, int32_t, double, T, T,
                            FiltrixProgressCallback))
{
    switch (type) {
    case fotFir:
        fir(source, destination, width, height, kernel, kw, kh, minimum, maximum, progress);
        break;
    case fotMedian:
        median(source, destination, width, height, kernel, kw, kh, minimum, maximum, progress);
        break;
    case fotEmboss:
        emboss(source, destination, width, height, kernel, kw, kh, minimum, maximum, progress);
        break;
    case fotUnsharpenMask:
        unsharp(source, destination, width, height, kernel, kw, kh, 0.5, minimum, maximum, progress);
        break;
    case fotUnsharpenMask2:
    case fotUnsharpenMask3:
        unsharp2(source, destination, width, height, kernel, kw, kh, 0.63, minimum, maximum, progress);
        break;
    default:
        break;
    }
}

} // namespace

bool TRQImageFilter::Filter2D(TImagePtr image, CSafePtr<TRQFilter> filter, bool useOrientedKernel,
                              TProgressFunction progress)
{
    try {
        if (!image.Get() || !filter.Get())
            return false;
        const int width = static_cast<int>(image->width);
        const int height = static_cast<int>(image->height);
        const double* kernel = nullptr;
        int kw = 0;
        int kh = 0;
        // Stored filters are played back with the oriented factors, filters run directly with the
        // plain ones. Width and height must come from the same set as the factors, since a turned
        // kernel can have them swapped.
        if (useOrientedKernel) {
            kernel = filter->GetOrientedFactors();
            kw = filter->GetOrientedWidth();
            kh = filter->GetOrientedHeight();
        } else {
            kernel = filter->GetFactors();
            kw = filter->KernelWidth;
            kh = filter->KernelHeight;
        }
        // Limits for the results. These values hold when there is no custom interface; otherwise
        // its pixel range replaces them.
        int minimum = 0;
        int maximum = 255;
        if (ImageData)
            if (TRQCustomImageInterface* face = ImageData->GetCustomImageInterface()) {
                minimum = face->GetMinPixelValue();
                maximum = face->GetMaxPixelValue();
            }
        if (!kernel || kw <= 0 || kh <= 0)
            return false;
        unsigned char* frame = image->GetFrameBuffer(0);
        if (!frame)
            return false;
        // A depth other than 1 or 2 is handled as three bytes per pixel. A 512 by 512 image with
        // two bytes per pixel thus gives 524288 bytes.
        const std::size_t bpp = image->bytesPerPixel == 1 ? 1 : image->bytesPerPixel == 2 ? 2 : 3;
        const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * bpp;
        // The filter writes into a buffer of its own; the image takes the
        // result only once it is complete.
        std::vector<unsigned char> source(frame, frame + bytes);
        // Starts as a copy of the source, so that an operation Run2D does not know leaves the
        // picture unchanged.
        std::vector<unsigned char> result(source);
        const TFilterOperationType type = filter->OperationType;
        if (bpp == 1) {
            Run2D<std::uint8_t>(type, source.data(), result.data(), width, height, kernel, kw, kh,
                                static_cast<std::uint8_t>(minimum), static_cast<std::uint8_t>(maximum), progress,
                                ApplyFilter8Bit, ApplyMedianFilter8Bit, ApplyEmboss8Bit, ApplyUnsharpMasking8Bit,
                                ApplyUnsharpMasking2_8Bit);
        } else if (bpp == 2) {
            // The buffers are sized in bytes but viewed as 16-bit values; width and height stay in
            // pixels.
            Run2D<std::uint16_t>(type, reinterpret_cast<const std::uint16_t*>(source.data()),
                                 reinterpret_cast<std::uint16_t*>(result.data()), width, height, kernel, kw, kh,
                                 static_cast<std::uint16_t>(minimum), static_cast<std::uint16_t>(maximum), progress,
                                 ApplyFilter16Bit, ApplyMedianFilter16Bit, ApplyEmboss16Bit,
                                 ApplyUnsharpMasking16Bit, ApplyUnsharpMasking2_16Bit);
        } else {
            Run2D<std::uint8_t>(type, source.data(), result.data(), width, height, kernel, kw, kh,
                                static_cast<std::uint8_t>(minimum), static_cast<std::uint8_t>(maximum), progress,
                                ApplyFilter24Bit, ApplyMedianFilter24Bit, ApplyEmboss24Bit, ApplyUnsharpMasking24Bit,
                                ApplyUnsharpMasking2_24Bit);
        }
        // The first write to the image. An exception before this point leaves its pixels as they
        // were.
        std::memcpy(frame, result.data(), bytes);
        return true;
    } catch (...) {
        return false;
    }
}

// Filters one slice of a stack using its neighbours; the other slices are read but not changed.
// With an index outside the list, an empty target or no filter there is nothing to do, and the
// result is true.
bool TRQImageFilter::Filter3D(int targetIndex, bool useOrientedKernel, TProgressFunction progress,
                              const std::function<void(TRQError&)>& errorEvent, const TImagePtrList& slices,
                              CSafePtr<TRQFilter> filter)
{
    if (targetIndex < 0 || targetIndex >= static_cast<int>(slices.size()) || !filter.Get())
        return true;
    TImagePtr target = slices[static_cast<std::size_t>(targetIndex)];
    if (!target.Get())
        return true;
    // Reports a refusal with the filter's XML as details. The refusals come before the target's
    // pixels are written.
    auto report = [&](const std::string& message, std::uint8_t type) {
        if (errorEvent) {
            TRQError error = SilentError(message, type, "Filter3D", filter->GetXml());
            errorEvent(error);
        }
    };
    try {
        std::vector<const double*> planes;
        int kw = useOrientedKernel ? filter->GetOrientedWidth() : filter->KernelWidth;
        int kh = useOrientedKernel ? filter->GetOrientedHeight() : filter->KernelHeight;
        // Collects one kernel plane for each depth step. The library reads all of them through the
        // pointer array, so a single missing plane stops the run.
        for (int d = 0; d < filter->KernelDepth; ++d) {
            const double* plane =
                useOrientedKernel ? filter->GetOrientedFactorsAtDepth(d) : filter->GetFactorsAtDepth(d);
            if (!plane) {
                report("Wrong amount of 3D filter data", 2);
                return false;
            }
            planes.push_back(plane);
        }
        const int width = static_cast<int>(target->width);
        const int height = static_cast<int>(target->height);
        const int count = static_cast<int>(slices.size());
        const unsigned bpp = target->bytesPerPixel;
        if (bpp != 1 && bpp != 2) {
            report("3D filter is not supported for 24-bit images yet.", 0);
            return false;
        }
        if (filter->OperationType != fotFir) {
            report("This 3D filter type is not supported yet.", 0);
            return false;
        }
        // Every slice within reach must be readable as the target's pixels.
        for (const auto& slice : slices)
            if (!slice.Get() || slice->width != target->width || slice->height != target->height ||
                slice->bytesPerPixel != bpp || !slice->GetFrameBuffer(0)) {
                report("3D source slices do not match the image", 2);
                return false;
            }
        unsigned char* frame = target->GetFrameBuffer(0);
        const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * bpp;
        std::vector<unsigned char> copy(frame, frame + bytes);
        std::vector<unsigned char> result(copy);
        std::vector<const unsigned char*> pointers;
        // The target is read from its copy, the neighbours straight from their own buffers, as
        // they are not written. The order must match slices, because targetIndex counts in this
        // array too.
        for (int i = 0; i < count; ++i)
            pointers.push_back(i == targetIndex ? copy.data()
                                                : slices[static_cast<std::size_t>(i)]->GetFrameBuffer(0));
        if (bpp == 1) {
            Apply3DFilter8Bit(pointers.data(), result.data(), width, height, count, targetIndex, planes.data(), kw,
                              kh, filter->KernelDepth, 0, 255, progress);
        } else {
            // The same pointers viewed as 16-bit pixels; the array has to live until the call
            // below returns.
            std::vector<const std::uint16_t*> words;
            for (auto p : pointers)
                words.push_back(reinterpret_cast<const std::uint16_t*>(p));
            // The limits are the full range of the pixel type, here 0 to 65535 and 0 to 255 above,
            // where Filter2D asks the interface for its range.
            Apply3DFilter16Bit(words.data(), reinterpret_cast<std::uint16_t*>(result.data()), width, height, count,
                               targetIndex, planes.data(), kw, kh, filter->KernelDepth, 0, 65535, progress);
        }
        std::memcpy(frame, result.data(), bytes);
    } catch (...) {
    }
    return true;
}

void TRQImageFilter::Progress(int percent)
{
    // Refreshes the display in steps: with a threshold of 10, a report of 30 per cent updates the
    // slice from 20 to 30. At 100 nothing is drawn here, as ExecuteFilterOperation updates the
    // whole display after the run.
    if (UpdateWhileProcessing && ImageData && percent % UpdateThreshold == 0 && percent != 100) {
        ImageData->UpdateMinimizedDataSlice(percent - UpdateThreshold, percent);
        ImageData->Invalidate();
        ImageData->Update();
    }
    if (OnFilterProgress)
        OnFilterProgress(this, percent);
}

bool TRQImageFilter::Undo()
{
    TImagePtr image = CurrentImage();
    if (!image.Get() || UndoList.Count() == 0)
        return false;
    TImagePtr before;
    CSafePtr<TRQFilter> filter;
    TRQUndoWindow window;
    // Takes the newest entry off the list, together with the window shown before that step.
    UndoList.Pop(before, filter, &window);
    // The saved pixels must fit the image exactly, since they are written over the whole frame.
    // This also turns away the 1 by 1 image that belongs to a filter recorded without running.
    if (!before.Get() || before->width != image->width || before->height != image->height ||
        before->bytesPerPixel != image->bytesPerPixel)
        return false;
    const unsigned char* pixels = before->GetFrameBuffer(0);
    if (!pixels)
        return false;
    image->WriteFramePixels(0, pixels, image->width * image->height, 0);
    UpdateDisplay();
    // Comes after UpdateDisplay, which would otherwise replace the restored window with one worked
    // out from the percentages.
    RestoreDisplayWindow(window);
    return true;
}

bool TRQImageFilter::RemoveFilters()
{
    TImagePtr image = CurrentImage();
    if (!image.Get())
        return false;
    if (UndoList.Count() > 0) {
        TImagePtr lastImage;
        CSafePtr<TRQFilter> lastFilter;
        // A newest entry without a filter means that the filters were just removed, so there is
        // nothing to take away again.
        UndoList.At(static_cast<unsigned>(UndoList.Count() - 1), lastImage, lastFilter);
        if (!lastFilter.Get())
            return false;
    }
    TImagePtr original;
    // The unfiltered image comes from the handler. Without a handler, or when it supplies none,
    // the method gives up before changing anything.
    if (OnRemoveFilters)
        OnRemoveFilters(this, original);
    if (!original.Get())
        return false;
    // The empty filter is the mark of a removal; BuildRecord and TypeOfLastOperation rely on it.
    // The current pixels are kept so that Undo can bring the filtered picture back.
    if (UndoList.GetMaxSize() > 0)
        UndoList.Push(image->Clone(), CSafePtr<TRQFilter>(), DisplayWindow());
    // Brought to the orientation of the shown image first, so that the sizes can be compared and
    // the pixels land in the right places.
    original->SetOrientation(image->orientation);
    if (original->width != image->width || original->height != image->height ||
        original->bytesPerPixel != image->bytesPerPixel)
        return false;
    const unsigned char* pixels = original->GetFrameBuffer(0);
    if (!pixels)
        return false;
    image->WriteFramePixels(0, pixels, image->width * image->height, 0);
    UpdateDisplay();
    return true;
}

bool TRQImageFilter::TimeStampOfLastOperation(std::int64_t& timeStamp) const
{
    std::uint64_t stamp = 0;
    if (!UndoList.GetLastTimeStamp(stamp))
        return false;
    timeStamp = static_cast<std::int64_t>(stamp);
    return true;
}

// Describes the newest undo entry; an entry without a filter is a removal. With an empty list the
// result is false and the three outputs keep their values.
bool TRQImageFilter::TypeOfLastOperation(TRQUndoOperationType& undoType, TFilterOperationType& filterType,
                                         std::string& caption) const
{
    if (UndoList.Count() == 0)
        return false;
    TImagePtr image;
    CSafePtr<TRQFilter> filter;
    UndoList.At(static_cast<unsigned>(UndoList.Count() - 1), image, filter);
    if (filter.Get()) {
        undoType = uotFilter;
        filterType = filter->OperationType;
        caption = filter->FilterName;
    } else {
        undoType = uotRemoveFilters;
        filterType = fotRemoveFilters;
        caption = "remove filters";
    }
    return true;
}

// Returns the record in AppliedFiltersXml extended by the undo entries from to to, both included,
// without changing the stored record. Entries must be in the order in which they were applied.
std::string TRQImageFilter::BuildRecord(int from, int to, const std::string& function)
{
    int r = from;
    for (int i = from; i <= to; ++i) {
        TImagePtr image;
        CSafePtr<TRQFilter> filter;
        UndoList.At(static_cast<unsigned>(i), image, filter);
        // After the loop r is the entry behind the last removal: with entries 0 to 4 and a removal
        // at 2, r is 3 and entries 3 and 4 are written. If the removal is the last entry, r is to
        // + 1 and none are.
        if (!filter.Get())
            r = i + 1;
    }
    CXmlTreeNode doc;
    const bool parsed = !AppliedFiltersXml.empty() && doc.ParseXml(AppliedFiltersXml, true);
    // A removal also cancels the filters recorded earlier, so the set starts empty again. The same
    // happens when there is no usable record yet.
    if (r > from || !parsed || doc.GetName() != "filter_operation_set") {
        doc = CXmlTreeNode("filter_operation_set");
        SetCount(doc, 0);
    }
    int count = 0;
    if (!ReadFilterCount(doc, count)) {
        TRQError error = SilentError("Couldn't read number of filter operations", 0, function, "foperations == ?");
        HandleErrorMessage(error);
        count = 0;
    }
    // With two operations recorded and three entries to add, the count becomes 5 and the new ones
    // get the indexes 2, 3 and 4.
    SetCount(doc, count + (to - r + 1));
    for (int i = r; i <= to; ++i) {
        TImagePtr image;
        CSafePtr<TRQFilter> filter;
        UndoList.At(static_cast<unsigned>(i), image, filter);
        // The filter can be used without a test: r lies behind the last entry that has none.
        AppendOperation(doc, count + (i - r), filter->GetXml());
    }
    return doc.GetXml();
}

// With an empty undo list the end is -1, the loops do not run and the stored operations are
// returned as they are.
std::string TRQImageFilter::GetXml() { return BuildRecord(0, UndoList.Count() - 1, "GetXml"); }

void TRQImageFilter::OnUndoBufferDelete(TRQFilterUndoList*, int first, int last)
{
    if (last < first)
        return;
    // BuildRecord reads the entries by index, so the list has to raise this event while they are
    // still in it.
    AppliedFiltersXml = BuildRecord(first, last, "OnUndoBufferDelete");
}

bool TRQImageFilter::ApplyXmlFilters()
{
    TImagePtr image = CurrentImage();
    if (!image.Get())
        return false;
    // Disconnected before the list is emptied. Its entries would otherwise be added to
    // AppliedFiltersXml, the very record that is about to be played back.
    UndoList.OnDelete = nullptr;
    const int savedSize = UndoList.GetMaxSize();
    UndoList.SetMaxSize(0);
    const unsigned savedOrientation = image->orientation;
    // The playback runs in one fixed orientation with the oriented kernels; the image's own
    // orientation is put back after it.
    image->SetOrientation(7);
    bool result = false;
    CXmlTreeNode doc;
    if (doc.ParseXml(AppliedFiltersXml, true) && doc.GetName() == "filter_operation_set") {
        result = true;
        int n = 0;
        if (!ReadFilterCount(doc, n)) {
            TRQError error =
                SilentError("Couldn't read number of filter operations", 1, "ApplyXmlFilters", "foperations == ?");
            HandleErrorMessage(error);
            n = 0;
        }
        // Every operation is read and checked before any is applied: a set
        // holding one that none of the program's filters can be (a crafted
        // or damaged set, whose huge kernel would take minutes) is refused
        // whole, so that the picture never shows a part of its filters.
        // The check reads them into one filter as the application does (a
        // depth the XML leaves out stays that of the operation before).
        std::vector<std::string> operations;
        std::string refusal;
        TRQFilter check;
        // Stops at the first refusal, so check still holds the name of the operation at fault when
        // the message is put together.
        for (int i = 0; i < n && refusal.empty(); ++i) {
            tXmlTreeNodePtr container =
                GetChildWithAttribute(doc, "filter_operation_container", "index", std::to_string(i));
            tXmlTreeNodePtr operation = FindOrAppendElement(*container, "filter_operation");
            operations.push_back(operation->GetXml());
            // A failed SetXml alone is not enough to refuse here; the kernel width must be 0 as
            // well. In other cases StoredShapeRefusal decides, and an empty text from it means
            // that the operation is accepted.
            if (!check.SetXml(operations.back()) && check.KernelWidth == 0)
                refusal = "its kernel is larger than any filter's, or cannot be read";
            else
                refusal = check.StoredShapeRefusal();
            if (!refusal.empty())
                refusal = "Filter operation " + std::to_string(i) + " (\"" + check.FilterName + "\"): " + refusal;
        }
        if (!refusal.empty()) {
            // Unlike the component's other errors, this one is for the user:
            // the picture is shown without the filters it was stored with.
            TRQError error("The stored filters are not applied: a stored filter operation is not one the program's "
                           "filters can be",
                           2, "TRQImageFilter", "ApplyXmlFilters", refusal, false);
            HandleErrorMessage(error);
            // With the list empty the loop below applies nothing. The result stays true, as it
            // tells that a filter set was found, not that its filters were applied.
            operations.clear();
        }
        CSafePtr<TRQFilter> filter(new TRQFilter());
        for (const std::string& operation : operations) {
            filter->SetXml(operation);
            // Goes past ExecuteFilterOperation, so the playback leaves no undo entries, and it
            // reports no progress.
            ApplyFilterToImageData(filter, true, false);
        }
    }
    image->SetOrientation(savedOrientation);
    // The size is restored before the event is connected again, so that setting up the list cannot
    // touch the record.
    UndoList.SetMaxSize(savedSize);
    UndoList.OnDelete = [this](TRQFilterUndoList* sender, int first, int last) {
        OnUndoBufferDelete(sender, first, last);
    };
    UpdateDisplay();
    return result;
}

// Writes the filter into the image's own info tree and leaves its pixels, the undo list and
// AppliedFiltersXml alone. Missing elements on the way are created.
void TRQImageFilter::AddFilterToImageXml(TFilterType type, TImagePtr image)
{
    CSafePtr<TRQFilter> filter = GetFilterByFilterType(type);
    if (!filter.Get() || !image.Get())
        return;
    filter->KernelOrientation = image->orientation;
    tXmlTreeNodePtr filters = FindOrAppendElement(*image->info, "filters");
    tXmlTreeNodePtr set = FindOrAppendElement(*filters, "filter_operation_set");
    int count = 0;
    // An empty text is what a newly created filter_count holds, so it means a set without
    // operations and is not reported. Text that is not a number is reported, and counting starts
    // at 0.
    const std::string text = TrimText(FindOrAppendElement(*set, "filter_count")->GetValue());
    if (!text.empty() && !ReadFilterCount(*set, count)) {
        TRQError error =
            SilentError("Couldn't read number of filter operations", 0, "AddFilterToImageXml", "foperations == ?");
        HandleErrorMessage(error);
        count = 0;
    }
    SetCount(*set, count + 1);
    // Indexes start at 0, so the old count is the new operation's index: with two present it gets
    // index 2 and the count becomes 3.
    AppendOperation(*set, count, filter->GetXml());
    image->info->SetModified(true);
}

// Slot 15 of the catalogue holds the custom filter. Without that slot the text is ignored here,
// and GetCustomFilterXml returns an empty string.
void TRQImageFilter::SetCustomFilterXml(const std::string& xml)
{
    if (CSafePtr<TRQFilter> slot = Catalogue.GetSlot(15); slot.Get())
        slot->SetXml(xml);
}

std::string TRQImageFilter::GetCustomFilterXml() const
{
    CSafePtr<TRQFilter> slot = Catalogue.GetSlot(15);
    return slot.Get() ? slot->GetXml() : std::string();
}
