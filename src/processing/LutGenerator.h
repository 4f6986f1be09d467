// Turns an image list and the view parameters chosen by the user into the
// chain of look-up tables that maps a stored pixel value to a display value
// 0 .. 65535: base operation (with threshold knee and squeeze), window, gamma.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <vector>

#include "coretal/SafePtr.h"
#include "coretal/XmlTreeNode.h"
#include "filtrix/Lut.h"
#include "metadata/ImageEnums.h"
#include "processing/Currency.h"
#include "processing/ViewSettings.h"

class CImage;

class CLutGenerator
{
public:
    using TImageList = std::list<CSafePtr<CImage>>;
    using TLutPtr = CSafePtr<CLut>;

    // Contrast or brightness passed as this value keeps the current value.
    static constexpr int KeepValue = -666666;

    // One entry of the process-wide histogram cache. It keeps the first image
    // of a multi-image list (the key, compared by identity) and the histogram
    // of the list; it does not keep the rest of the series alive.
    struct TOptimizer
    {
        CSafePtr<CImage> FirstImage;
        TLutPtr Histogram;
    };
    // Most entries the cache holds; the oldest goes first when it is full,
    // and entries whose image nobody else holds any more are dropped.
    static constexpr std::size_t MaxOptimizers = 8;

    // One entry of the process-wide pixel-range cache, beside the histogram
    // cache and emptied with it: the value range of a multi-image list, kept
    // under its first image (held, compared by identity), the list's length,
    // its last image (compared, not held) and the scan's border and frame.
    struct TPixelRange
    {
        CSafePtr<CImage> FirstImage;
        const CImage* LastImage = nullptr;
        std::size_t Count = 0;
        bool IgnoreBorders = false;
        int BorderWidth = 0;
        int Frame = 0;
        int Minimum = -1;
        int Maximum = -1;
    };

    CLutGenerator();
    ~CLutGenerator();
    CLutGenerator(const CLutGenerator&) = delete;
    CLutGenerator& operator=(const CLutGenerator&) = delete;

    // ---- Images ----
    void SetImage(CSafePtr<CImage> image, bool update);
    void SetImages(const TImageList& images, int currentIndex, bool update);
    CSafePtr<CImage> GetImage(int index) const;
    CSafePtr<CImage> GetCurrentImage() const;
    static int GetBitDepth(const CSafePtr<CImage>& image);
    int GetBitDepth() const;
    void UpdatePixelRange();
    void Reinitialize(int contrast, int brightness, int percent);
    void UpdateAfterEditingImageData(int contrast, int brightness, int percent);

    // ---- Parameters (no setter builds a LUT; call GenerateLuts) ----
    void SetBaseOperation(TBaseOperation operation);
    void SetLogarithmOffset(int offset);
    void SetSqueeze(Currency squeeze);
    void SetWindowingPriority(TWindowingPriority priority);
    void InitializeWindowingPriority(TWindowingPriority priority);
    void SetContrast(int contrast);
    void SetBrightness(int brightness);
    void SetAutoWindowWidthPercent(int percent);
    void SetWindowWidth(int width);
    void SetWindowOffset(int offset);
    void SetIgnoreBorders(bool ignore);
    void SetIgnoreBorderWidth(int width);
    void ApplyWindowingPriority(int contrast, int brightness, int percent);

    int GetContrast() const;
    int GetBrightness() const;
    void GetPixValRangeAfterBaseOperation(int& lo, int& hi) const;
    int GetMinPixValAfterBaseOperation() const;
    int GetMaxPixValAfterBaseOperation() const;
    // LUT bits (8, 12 or 16) and top value (255, 4095, 65535) of BitDepth.
    int GetLutBits() const;
    int GetTopValue() const;

    // ---- Settings record and XML ----
    void SetSettings(TImageViewSettings settings);
    TImageViewSettings GetSettings() const;
    void SetDefaultSettings();
    bool SetXml(CSafePtr<CXmlTreeNode> node);
    bool GetXml(CSafePtr<CXmlTreeNode>& node) const;

    // ---- LUT chain ----
    void GenerateLuts();
    // What GenerateLuts does short of building the window, gamma and
    // complete tables: the base table is brought up to date, the change
    // events fire as GenerateLuts would fire them, and the tables whose
    // parameters changed are built by the next GenerateLuts. For a run of
    // parameter changes that needs the tables only after the last one.
    void NoteParameterChanges();
    TLutPtr GetLut() const { return Lut; }
    void UpdateBaseOpLut();
    void ResetOptimizationVariables();
    void ReleaseLuts();
    TLutPtr GetOriginalHistogram();
    TLutPtr GetHistogramAfterBaseOp();
    // A histogram of an image counted ahead, as BuildImageListHistogram
    // counts that image alone with the given border settings (on another
    // thread, say): GetOriginalHistogram takes a copy of it instead of
    // counting while this generator works on that image alone with the same
    // settings, and with borders counted the pixel range is its first and
    // last value instead of a scan of frame 0. An empty histogram withdraws
    // it; whoever offers it withdraws it before the image's pixel values
    // change.
    void OfferOriginalHistogram(const CImage* image, bool ignoreBorders, int borderWidth, TLutPtr histogram);
    // The auto window's histogram (the original one through the base table)
    // and the densest window of one width in it, found ahead (on another
    // thread, say, as a view's image is prepared) by a generator of its own
    // given the image and its histogram counted ahead, under the default
    // view settings with the auto window kept.
    struct TAutoWindowAhead {
        const CImage* Image = nullptr;
        TLutPtr Original;  // the histogram offered for the image
        TLutPtr BaseLut;
        TLutPtr Histogram;
        int Width = -1;
        // The densest window of that width in Histogram, not below Low, the
        // lowest value after the base table.
        int Offset = 0;
        int Low = 0;
    };
    // Found for the image from its histogram (every pixel of frame 0
    // counted, borders included); none where finding it would read the
    // process-wide caches (a frame of more than two bytes a pixel, several
    // frames): it may run on any thread.
    static std::shared_ptr<const TAutoWindowAhead> FindAutoWindowAhead(const CSafePtr<CImage>& image,
                                                                       TLutPtr histogram);
    // The auto window then takes what was found ahead instead of finding it
    // again, where it stands for what it would find: for the image the
    // histogram was offered for while that offer holds (and no other
    // histogram was taken for the image), with a base table equal to the
    // one found with, and the densest window where the width is the same.
    // Empty withdraws it; whoever offers it withdraws it with the histogram.
    void OfferAutoWindow(std::shared_ptr<const TAutoWindowAhead> ahead);

    static bool BuildImageListHistogram(const TImageList& images, TLutPtr histogram, bool ignoreBorders,
                                        int borderWidth, bool allFrames);
    static TLutPtr FindOptimizedHistogram(const TImageList& images);
    static bool StoreOptimizedHistogram(const TImageList& images, TLutPtr histogram);
    // Empties the process-wide histogram and pixel-range caches (all
    // generators at once).
    static void ClearOptimizedHistograms();
    static std::size_t GetOptimizedHistogramCount();
    // The value range of a multi-image list as GetImageListMinMax gives it,
    // scanned once per list and parameters and then taken from the cache.
    static void GetCachedImageListMinMax(int& minimum, int& maximum, bool ignoreBorders, int frame,
                                         int borderWidth, const TImageList& images);
    static std::size_t GetCachedPixelRangeCount();

    // ---- LUT slots ----
    TLutPtr WindowLut;
    TLutPtr GammaLut;
    TLutPtr WindowGammaLut;
    TLutPtr BaseLut;
    TLutPtr Lut;
    TLutPtr BaseOperationLut;
    TLutPtr SqueezeLut;

    // ---- View parameters ----
    int CurrentIndex = 0;
    TImageList Images;
    TBaseOperation BaseOperation = boLinear;
    TWindowingPriority WindowingPriority = wpKeepContrastBrightness;
    TWindowingPriority LastSetWindowingPriority = wpKeepContrastBrightness;
    Currency Squeeze = 0;
    Currency Gamma = CurrencyFromInt(1);
    int Brightness = 50;
    int Contrast = 0;
    Currency WindowWidth = CurrencyFromInt(255);
    Currency WindowOffset = 0;
    int BitDepth = 8;
    int LogarithmOffset = 0;
    int MinPixelValue = 0;
    int MaxPixelValue = 255;
    bool IgnoreBorders = false;
    int IgnoreBorderWidth = 3;
    int AutoWindowWidthPercent = 100;
    bool ReleaseLutsAfterGeneration = false;
    bool AllFrames = false;
    double NormalizedThresholdInput = 0.0;
    double NormalizedThresholdOutput = 0.0;

    // ---- Change events and the pixel-range provider ----
    std::function<void()> OnWindowLutChanged;
    std::function<void()> OnWindowLutParametersChanged;
    std::function<void()> OnBaseOpLutChanged;
    std::function<bool(int& minimum, int& maximum)> OnGetPixelRange;

private:
    void Refresh(bool build);
    bool OfferedHistogramFits() const;
    void ContrastToWindow(int contrast);
    void BrightnessToWindowOffset(int brightness);
    void CalculateAutoWindow(int percent);
    // Whether the auto window found ahead stands for what CalculateAutoWindow
    // would find for the current image now.
    bool AutoWindowAheadFits(const CImage* current);
    bool KneeActive() const;
    void FillSqueeze(CLut& lut, int bits) const;

    // Change-detection values (-1 stands for "no operation" where the
    // parameter is an enumeration).
    Currency LastWindowOffset = 0;
    Currency LastWindowWidth = 0;
    Currency LastGamma = 0;
    TWindowingPriority LastReportedWindowingPriority = wpKeepContrastBrightness;
    int LastBrightness = -1;
    int LastContrast = -101;
    int LastBaseOperation = -1;
    const CImage* LastImage = nullptr;
    int LastLogarithmOffset = -1;
    Currency LastSqueeze = 0;
    // Knee state at the last base build: -1 unknown, 0 off, 1 on. Switching
    // the knee off must rebuild the base LUT too.
    int LastKneeState = -1;
    TLutPtr ImageListHistogram;
    const CImage* ImageListHistogramImage = nullptr;
    TLutPtr OfferedHistogram;
    const CImage* OfferedHistogramImage = nullptr;
    bool OfferedIgnoreBorders = false;
    int OfferedBorderWidth = 0;
    int AutoWindowBaseOperation = -1;
    const CImage* AutoWindowImage = nullptr;
    int AutoWindowLogarithmOffset = -1;
    Currency AutoWindowSqueeze = 0;
    TLutPtr AutoWindowHistogram;
    std::shared_ptr<const TAutoWindowAhead> AutoWindowAhead;
    // The last densest window found in AutoWindowHistogram: its width (-1
    // for none) and offset.
    int AutoWindowDensestWidth = -1;
    int AutoWindowDensestOffset = 0;
    // The logarithmic or equalisation curve without the knee, so that the
    // knee is applied once on every rebuild.
    TLutPtr BaseCurveLut;
    // Window or gamma parameters changed since their table was last built.
    bool WindowTablePending = false;
    bool GammaTablePending = false;
};
