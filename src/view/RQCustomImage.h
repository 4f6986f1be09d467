// The grey-scale image display: everything between an image's 16-bit pixel
// values and the screen. A LUT generator holds the shown images and the view
// settings; its display LUT becomes a 65,536-entry grey table and a colour
// table (colour maps, the isodensity band of pseudo colours); a zoomed 16-bit
// copy of the current image is kept for painting. Every change is announced
// through single-subscriber event slots.
#pragma once

#include <array>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "coretal/WorkerPool.h"
#include "image/Image.h"
#include "processing/LutGenerator.h"
#include "view/RQImageStub.h"

class TRQImageCustomIFImpl;

class TRQCustomImage : public TRQImageStub
{
public:
    TRQCustomImage();
    ~TRQCustomImage() override;

    // ---- stub slots filled here ----
    TRQImageStubInterface* GetImageStubInterface() override;
    void SetPseudoColorWindowOffset(int offset) override;
    void SetPseudoColorWindowWidth(int width) override;
    int GetOriginalWidth() override;
    int GetOriginalHeight() override;
    int GetMinimizedImageWidth() override { return MinimizedWidth; }
    int GetMinimizedImageHeight() override { return MinimizedHeight; }
    int GetPseudoColorWindowOffset() override { return PseudoColorWindowOffset; }
    int GetPseudoColorWindowWidth() override { return PseudoColorWindowWidth; }

    // ---- own virtual operations ----
    virtual TRQCustomImageInterface* GetCustomImageInterface();
    virtual void LoadDesignTimeImage() = 0;
    virtual void ApplyLut() = 0;
    virtual void ApplyColorLut() = 0;
    virtual void UpdateMinimizedData(bool force);
    virtual void UpdateAfterEditingImageData(int contrast, int brightness) = 0;
    virtual void SetInverted(bool inverted);
    virtual void SetGamma(Currency gamma);
    virtual void SetSqueeze(Currency squeeze);
    virtual void SetContrast(int contrast);
    virtual void SetBrightness(int brightness);
    virtual void SetAutoWindowWidthPercent(int percent);
    virtual void SetLogarithmOffset(int offset);
    virtual void SetBaseOperation(TBaseOperation operation);
    virtual void InitializeWindowingPriority(TWindowingPriority priority);
    virtual void SetWindowingPriority(TWindowingPriority priority);
    virtual void SetPseudoColorWindow(TPoint window);
    virtual void SetColorMap(TColorMapPtr map);
    virtual TPoint GetPseudoColorWindow();
    virtual std::uint8_t Get8BitIsodensityOffset();
    virtual std::uint8_t Get8BitIsodensityWidth();
    virtual void UpdateLuts();
    virtual bool SetLUTPresets(TRQImagePresetType preset);
    virtual bool SetFreeLUTPresets(TBaseOperation baseOperation, TWindowingPriority priority, int brightness,
                                   int contrast, int logarithmOffset, double gamma, double squeeze, bool inverted,
                                   bool skipContrastBrightness);
    virtual bool SetDefaultLUTPresets();
    virtual void SetCB(int brightness, int contrast);
    virtual void LazyLaunchOnUndoEventGenerated() {}
    virtual bool SetQAWindowing();

    // ---- plain operations ----
    void SetWindowWidth(int width);
    void SetWindowOffset(int offset);
    // Puts a window back exactly as it was read from the generator.
    void RestoreWindow(Currency width, Currency offset);
    int GetWindowWidth() const;
    int GetWindowOffset() const;
    void SetIgnoreBorders(bool ignore);
    void SetIgnoreBorderWidth(int width);
    bool GetIgnoreBorders() const { return Generator.IgnoreBorders; }
    int GetIgnoreBorderWidth() const { return Generator.IgnoreBorderWidth; }
    int GetContrast() const { return Generator.GetContrast(); }
    int GetBrightness() const { return Generator.GetBrightness(); }
    int GetMinPixValAfterBaseOperation() const { return Generator.GetMinPixValAfterBaseOperation(); }
    int GetMaxPixValAfterBaseOperation() const { return Generator.GetMaxPixValAfterBaseOperation(); }
    TLutPtr GetOriginalHistogram() { return Generator.GetOriginalHistogram(); }
    TLutPtr GetHistogramAfterBaseOp() { return Generator.GetHistogramAfterBaseOp(); }
    static int GetBitDepth(const CSafePtr<CImage>& image);
    int GetBitDepth() const;
    // 0 nearest neighbour ("off"), 2 smoothing kernel ("kernel"), else 1 bilinear.
    static int GetAntiAliasingMethod();
    void ResetOptimizationVariables();
    TRQImagePresetType GetNearestPreset();
    CSafePtr<CImage> GetCurrentImage() const { return Generator.GetCurrentImage(); }

    void SetPseudoColor(TColor color);
    TColor GetPseudoColor() const { return PseudoColor; }
    void SetPseudoColorPhase(TPseudoColorPhase phase);
    TPseudoColorPhase GetPseudoColorPhase() const { return PseudoColorPhase; }
    void SetPseudoColorsVisible(bool visible);
    bool GetPseudoColorsVisible() const { return PseudoColorsVisible; }
    void SetTransparentPseudoColors(bool transparent);
    bool GetTransparentPseudoColors() const { return TransparentPseudoColors; }
    bool GetInverted() const { return Inverted; }
    TColorMapPtr GetColorMap() const { return ColorMap; }
    // The band limited to 0 .. 65536 - width.
    int CertifyNewWindowOffset(int offset) const;

    // Settings XML of the display (image_element) and copying another display.
    std::string GetXml();
    void SetXml(const std::string& xml);
    bool Assign(TObject* source) override;

    // The same preset sequences on a bare generator (no LUT update, no events).
    static void ApplyLUTPresetToGenerator(CLutGenerator& generator, TRQImagePresetType preset);
    static void ApplyFreeLUTPresetToGenerator(CLutGenerator& generator, TBaseOperation baseOperation,
                                              TWindowingPriority priority, int brightness, int contrast,
                                              int logarithmOffset, double gamma, double squeeze, bool inverted,
                                              bool skipContrastBrightness);

    // Tables for painting: grey level and 0x00RRGGBB colour of each pixel value.
    const std::uint8_t* GetGrayLut() const
    {
        auto* self = const_cast<TRQCustomImage*>(this);
        self->MakePendingTables();
        return self->ReadGreyTable();
    }
    // The colour table; all zero until a colour table was first made.
    const std::uint32_t* GetColorLut() const;
    // Builds the grey tables whose building UpdateLuts left for their first
    // reading (see TablesPending): the generator's window, gamma and complete
    // tables and the grey table, as UpdateLuts would have built them. Every
    // reader of those tables (the getters here and of the interface, the
    // painting) calls it first.
    void MakePendingTables();
    // Set by the owner while the handler of OnZoomPercentageChange reads no
    // tables (it does nothing at that time): handing over an image then
    // leaves tables not built yet as they are.
    bool ZoomHandlerReadsNoTables = false;
    // The zoomed copy: its size, whether it exists, and its values. A copy
    // much larger than the control is held only for the part shown plus a
    // margin (the same values as the whole copy has there).
    int GetCopyWidth() const { return CopyWidth; }
    int GetCopyHeight() const { return CopyHeight; }
    bool HasCopy() const
    {
        return CopyWidth > 0 && CopyHeight > 0 && (RegionMode || CopyPending || !ZoomedCopy.empty());
    }
    bool IsCopyHeldInPart() const { return RegionMode; }
    TRect GetHeldCopyRect() const { return CopyRegion; }
    std::uint16_t CopyValueAt(int x, int y);
    // Fills out (rect width x rect height) with the copy's values in rect
    // (copy coordinates); values outside the copy are 0.
    void ReadCopy(const TRect& rect, std::uint16_t* out);
    // Makes sure the held part covers rect (copy coordinates).
    void EnsureCopyRegion(const TRect& rect);
    // Makes the whole copy whose making was left for its first use (see
    // CopyPending). Whoever changes the pixels of the shown image in place
    // before it makes the copy again calls this first.
    void MakePendingCopy();
    // The zoomed size made to follow the control's size where it changed
    // (painting does it first).
    void FollowControlSize();
    // Makes the pending copies of these displays, as MakePendingCopy does,
    // with the zooms spread over up to `threads` threads: the calling one
    // and the program's workers. A window about to paint many views at
    // once (a full-mouth series) calls it before they paint; a display
    // without a pending copy is left as it is.
    static void MakePendingCopies(const std::vector<TRQCustomImage*>& displays, unsigned threads);
    // Pending copies zoomed on the program's workers while the calling
    // thread goes on with other work. Each display added hands its job
    // over at once (taken on the calling thread, as MakePendingCopies takes
    // them); Finish, or the batch's end, makes the jobs no worker has begun
    // on the calling thread and waits for the others. Until then whoever
    // holds the batch keeps the displays added to itself: nothing reads,
    // paints or changes them (a window loading its slots, which finishes
    // its batch before anything else can reach its views).
    class TCopyBatch {
    public:
        // At most `threads` jobs at once, the calling thread's included;
        // `place` says where the workers' turns go among the pool's waiting
        // jobs.
        explicit TCopyBatch(unsigned threads, TJobPlace place = TJobPlace::Queued);
        ~TCopyBatch();
        TCopyBatch(const TCopyBatch&) = delete;
        TCopyBatch& operator=(const TCopyBatch&) = delete;
        // Follows the display's size and hands its pending copy, if any, to
        // the workers.
        void Add(TRQCustomImage* display);
        // Makes one job no worker has begun on the calling thread; false
        // when none is waiting.
        bool RunOne();
        void Finish();

    private:
        struct TShared;
        std::shared_ptr<TShared> Shared;
        unsigned Limit = 1;
        TJobPlace Place = TJobPlace::Queued;
    };
    CLutGenerator& GetGenerator() { return Generator; }

    bool DisplayColorInformationInImage = false;

    TNotifyEvent OnImageDataChanged;
    TNotifyEvent OnBaseOperationLutChanged, OnBaseOperationLutChanged2, OnBaseOperationLutChanged3,
        OnBaseOperationLutChanged4, OnBaseOperationLutChanged5;
    TNotifyEvent OnWindowingLutChanged, OnWindowingLutChanged2, OnWindowingLutChanged3, OnWindowingLutChanged4,
        OnWindowingLutChanged5;
    TNotifyEvent OnColorLutChanged, OnColorLutChanged2;
    TNotifyEvent OnColorMapChanged;
    TNotifyEvent OnWindowingPriorityChanged;
    TNotifyEvent OnPseudoColorChanged;
    TNotifyEvent OnPseudoColorTransparencyChanged;
    TNotifyEvent OnPseudoColorWidthChanged;
    TNotifyEvent OnDisplaySettingsModified;

protected:
    void Fire(const TNotifyEvent& event) { if (event) event(this); }
    void UpdateGrayScaleLut();
    // An opaque 0xFFGGGGGG paint table (65536 entries) from a grey table;
    // or only its entries first .. last.
    static void FillGreyPaintTable(const std::uint8_t* grey, std::uint32_t* table);
    static void FillGreyPaintTable(const std::uint8_t* grey, std::uint32_t* table, int first, int last);
    // The smallest and largest of count values.
    static void ValueRange(const std::uint16_t* values, std::size_t count, int& low, int& high);
    void UpdateColorLut();
    void AddIsodensityToColorLut();
    void AddIsodensityToLut(std::uint32_t* lut, std::uint8_t& offset8, std::uint8_t& width8);
    // Whether painting goes through the colour table.
    bool UsesColorLut() const;
    void AfterPseudoColorChange(const TNotifyEvent* own, bool changed);

    int PseudoColorWindowOffset = 666666;
    int PseudoColorWindowWidth = 0;
    bool TransparentPseudoColors = true;
    bool BaseOpLutChangedFlag = false;
    bool WindowLutChangedFlag = false;
    bool WindowParametersChangedFlag = false;
    // Set while a run of setters changes the display parameters: UpdateLuts
    // only notes what changed, and the run builds the tables once at its end.
    bool LutsDeferred = false;
    // Plain grey tables (no colour map, no pseudo colours) are built when
    // they are first read rather than by every UpdateLuts: a view is set up
    // through several settings before it is first painted, and only the
    // tables of the last are shown. The change events still fire in
    // UpdateLuts as they did. TablesPending: UpdateLuts has left them.
    // LazyTables: this display leaves them (a display whose grey table is
    // written from elsewhere builds its own at once).
    bool TablesPending = false;
    bool LazyTables = true;
    // Counts the grey table's rebuilds (UpdateGrayScaleLut): a table drawn
    // from it knows whether it is still current.
    std::uint64_t GrayLutVersion = 0;
    // Before the generator is changed where a handler called on the way
    // could read the tables (handing over an image, borders): tables not
    // built yet are built first, from the settings they stand for.
    void MakePendingTablesBeforeChange();
    TColor PseudoColor = clYellow;
    std::string SettingsXml;
    std::unique_ptr<TRQImageCustomIFImpl> Interface;
    int LastCopyWidth = -1;
    int LastCopyHeight = -1;
    CLutGenerator Generator;
    std::vector<std::uint16_t> ZoomedCopy;
    // The part of the copy that ZoomedCopy holds (the whole copy unless
    // RegionMode), and the smoothing it was made with.
    TRect CopyRegion;
    bool RegionMode = false;
    // The whole copy is to be made from CopySource when it is first used: a
    // view is often given its image at one size and painted first at
    // another, and the copy at the first size would never be shown.
    bool CopyPending = false;
    CSafePtr<CImage> CopySource;
    // The smallest and largest value ZoomedCopy holds, where known: set
    // when a copy job makes the whole copy, unknown after any other change
    // of the copy. A paint table then need only hold the entries between.
    struct TValueRange {
        bool Known = false;
        int Low = 0;
        int High = -1;
    };
    TValueRange CopyValues;
    // The copy painted through the grey paint table (opaque 0xFFGGGGGG, one
    // per copy pixel), where the job that made the copy painted it too: a
    // paint then copies its rows instead of looking every pixel up again.
    // It stands for the copy and the grey table it was painted from
    // (PaintedCopyGreyVersion) until either changes; DropPaintedCopy goes
    // with every change of the copy.
    // Left unwritten when made: the job writes every pixel.
    std::unique_ptr<std::uint32_t[]> PaintedCopy;
    std::size_t PaintedCopySize = 0;
    bool PaintedCopyMade = false;
    std::uint64_t PaintedCopyGreyVersion = 0;
    // Or painted straight into the buffer of the surface the display is
    // shown on, at the display's place (set: there, not into PaintedCopy):
    // a paint then leaves those pixels as they are while nothing has written
    // into the buffer since the buffer's version the job was given, the
    // display still lies where it lay and the rows are as long.
    std::shared_ptr<TRQSurfaceWrites> PaintedCopySurface;
    std::uint64_t PaintedCopySurfaceVersion = 0;
    const std::uint32_t* PaintedCopyFirstPixel = nullptr;
    int PaintedCopyStride = 0;
    void DropPaintedCopy() { PaintedCopyMade = false; }
    // A copy to be made: the image it is made from, its size and smoothing,
    // and where its values go (the display's ZoomedCopy).
    struct TCopyJob {
        CSafePtr<CImage> Source;
        int Width = 0;
        int Height = 0;
        int Method = 1;
        // The copy's values (Width x Height): the display's ZoomedCopy,
        // sized by whoever runs the job, which then points Out into it.
        std::vector<std::uint16_t>* Copy = nullptr;
        std::uint16_t* Out = nullptr;
        // The display whose grey tables are still to be built (see
        // TablesPending), where the paint table is to be filled from them:
        // whoever runs the job builds them first, from the settings they
        // stand for, and takes GreyTable from them.
        TRQCustomImage* Tables = nullptr;
        // Where the range of the copy's values goes once it is made (the
        // display's CopyValues).
        TValueRange* Values = nullptr;
        // A paint table to fill from a grey table beside the zoom (65536
        // entries each, the paint table filled over the copy's values
        // only), where the display handed one over, and where the range of
        // its entries filled goes.
        const std::uint8_t* GreyTable = nullptr;
        std::uint32_t* PaintTable = nullptr;
        TValueRange* PaintFilled = nullptr;
        // Where the copy painted through that table goes (Width x Height),
        // and what is set once it is painted.
        std::uint32_t* Painted = nullptr;
        bool* PaintedMade = nullptr;
        // Where Painted lies in a surface's buffer: the length of its rows
        // (0: Width, rows one after another), and the surface's writes and
        // the buffer's version the picture may be written into.
        std::size_t PaintedStride = 0;
        std::shared_ptr<TRQSurfaceWrites> PaintedSurface;
        std::uint64_t PaintedSurfaceVersion = 0;
    };
    // Hands the job its paint table to fill, where this display paints
    // through one drawn from the grey table; the table then counts as
    // current. Called on the thread that owns the display.
    virtual void TakePaintTableJob(TCopyJob&) {}
    // Takes the pending copy, no longer pending (whoever runs the job sizes
    // and clears it); false without one.
    bool TakePendingCopy(TCopyJob& job);
    // Sizes the job's copy and zooms its image into it (and builds the grey
    // tables left to it and fills its paint table); touches nothing else.
    // overWorkers: the zoom's rows spread over the pixel library's workers
    // however small it is (a zoom waited for while they are idle).
    static void RunCopyJob(TCopyJob& job, bool overWorkers = false);
    int CopyMethod = 1;
    int MinimizedWidth = 0;
    int MinimizedHeight = 0;
    int CopyWidth = 0;
    int CopyHeight = 0;
    TColorMapPtr ColorMap;
    TPseudoColorPhase PseudoColorPhase = pcpBeforeBaseOperation;
    bool PseudoColorsVisible = false;
    bool Inverted = false;
    // The grey level of each pixel value. Its room is not cleared when the
    // display is made: every build of the table writes all of it
    // (WritableGreyTable), and until the first one it reads as all 0
    // (ReadGreyTable).
    std::unique_ptr<std::uint8_t[]> GrayLut;
    bool GrayLutWritten = false;
    std::uint8_t* WritableGreyTable()
    {
        GrayLutWritten = true;
        return GrayLut.get();
    }
    const std::uint8_t* ReadGreyTable();
    // Made on first use: most views never show colours, and a view is made
    // per thumbnail slot.
    std::vector<std::uint32_t> ColorLut;
    std::uint32_t* WritableColorLut();
};

// Rounds halves away from zero to a whole number.
int RoundToWhole(double value);
