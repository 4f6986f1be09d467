/*
 * Drives a single-image document through its public calls and through the callbacks a view would
 * make, then checks what came out: numeric state codes, tool requests, errors, capabilities and
 * the fields of the fake view. Most tests start with a Recorder, which wires the document's events
 * to plain vectors and counters, and load one image, usually through Open. The recorded lists grow
 * for the whole life of a Recorder, so a test clears them just before the step it wants to
 * measure. State vectors are compared whole, so order and number count too.
 */
#include "documents/RQSingleImageDocument.h"

#include "DocumentFixtures.h"
#include "FakeDocumentView.h"
#include "documents/DocumentMessages.h"
#include "metadata/ImageInfo.h"
#include "metadata/ImageStorage.h"
#include "metadata/TempData.h"

#include <gtest/gtest.h>

namespace {

using docfix::SetAttr;

// A single-image document over the fake view that records every event.
struct Recorder {
    TRQSingleImageDocument doc;
    FakeDocumentView view;
    std::vector<int> states;
    std::vector<int> toolRequests;
    std::vector<TRQError> errors;
    std::vector<std::string> log;
    int capabilityReports = 0;
    int loaded = 0;
    int activationRequests = 0;
    int viewsCreated = 0;
    std::string caption;

    // The view is attached before any handler is set, so nothing raised by attaching lands in the
    // records. The handlers capture this, so a Recorder must stay where it was built and not be
    // copied or moved.
    Recorder()
    {
        doc.AttachView(&view);
        doc.OnStateChanged = [this](TRQImageDocument*, int code) { states.push_back(code); };
        doc.OnRequestActiveTool = [this](TRQImageDocument*, int tool) { toolRequests.push_back(tool); };
        // Errors of message type 3 are kept apart as log text, so that a test can count the others
        // with errors.size() without log entries getting in.
        doc.OnError = [this](TRQImageDocument*, const TRQError& e) {
            if (e.ErrorMessage.Type == 3)
                log.push_back(e.ErrorMessage.Message);
            else
                errors.push_back(e);
        };
        doc.OnCapabilitiesChanged = [this](TRQImageDocument*) { ++capabilityReports; };
        doc.OnImageLoaded = [this](TRQImageDocument*) { ++loaded; };
        doc.OnRequestActivation = [this](TRQImageDocument*) { ++activationRequests; };
        doc.OnImageViewCreated = [this](TRQImageDocument*, IRQDocumentView*) { ++viewsCreated; };
    }

    // Uses EXPECT_TRUE because a gtest ASSERT can't stand in a function that returns a value;
    // after a failed set-up the test therefore runs on. The series is handed back for later checks
    // of its GUID or save status.
    CSafePtr<CImageSeries> Open(const std::string& modality, const std::string& saveStatus = "saved")
    {
        auto image = docfix::MakeImage(modality);
        auto series = docfix::MakeSeries(image, saveStatus);
        EXPECT_TRUE(doc.Initialize(docfix::MakePatient(), docfix::MakeStudy(), series));
        return series;
    }
};

// The brightness option is set before a view exists, so attaching has to pass the stored setting
// on. The grey and keep-original values are those without an image; loading one decides them anew,
// as the next two tests show.
TEST(SingleImageDocument, AttachingSetsUpTheView)
{
    TRQSingleImageDocument doc;
    doc.SetCalcBrightnessFromContrast(true);
    FakeDocumentView view;
    doc.AttachView(&view);
    EXPECT_FALSE(view.ViewOnly);
    EXPECT_FALSE(view.ShowOverlay);
    EXPECT_TRUE(view.ForceToGrayscale);
    EXPECT_TRUE(view.KeepOriginal);
    EXPECT_TRUE(view.CalcBrightness);
}

TEST(SingleImageDocument, InitializeShowsTheFirstImageAndReportsOnce)
{
    Recorder r;
    auto series = r.Open("intra");
    EXPECT_TRUE(r.doc.IsImageLoaded());
    EXPECT_EQ(r.loaded, 1);
    EXPECT_EQ(r.viewsCreated, 1);
    EXPECT_EQ(r.view.Count("SetImageSeries"), 1);
    EXPECT_EQ(r.doc.GetSeriesGuidText(), series->GetGuid().GetString());
    EXPECT_TRUE(r.view.ViewOnly);          // not active
    EXPECT_TRUE(r.view.Fit);               // no "/E" programme
    EXPECT_TRUE(r.view.ForceToGrayscale);  // not a photo
    EXPECT_FALSE(r.view.KeepOriginal);     // saved series
    // Caption built (46), orientation (5); one capability report.
    EXPECT_EQ(r.states, (std::vector<int>{46, 5}));
    EXPECT_EQ(r.capabilityReports, 1);
    EXPECT_TRUE(r.doc.HasCapability(fac_EditImageInfo));
    EXPECT_FALSE(r.doc.HasCapability(fac_SaveImage));  // saved
    EXPECT_FALSE(r.doc.HasCapability(fac_PanTool));    // fitted
    EXPECT_EQ(r.doc.GetCaption().rfind("Intraoral image", 0), 0u);

    // A second set-up changes nothing.
    auto other = docfix::MakeSeries(docfix::MakeImage("panorama"));
    EXPECT_FALSE(r.doc.Initialize({}, {}, other));
    EXPECT_EQ(r.doc.GetSeriesGuidText(), series->GetGuid().GetString());
    EXPECT_EQ(r.loaded, 1);
}

TEST(SingleImageDocument, PhotoInColourAndSlashEProgrammeNotFitted)
{
    Recorder photo;
    photo.Open("photo", "unsaved");
    EXPECT_FALSE(photo.view.ForceToGrayscale);
    EXPECT_TRUE(photo.view.KeepOriginal);

    Recorder slashE;
    auto image = docfix::MakeImage("panorama");
    // The marker sits in the middle of the text here and at its end in the fitting test ("X/E"),
    // so the check may not depend on its position.
    SetAttr(image->info, "device_data", "program_msg", "P1/E standard");
    ASSERT_TRUE(slashE.doc.Initialize({}, {}, docfix::MakeSeries(image)));
    EXPECT_FALSE(slashE.view.Fit);
    EXPECT_TRUE(slashE.doc.IsEProgramImage());
    EXPECT_FALSE(slashE.doc.HasCapability(fac_FlipHorizontal));
    EXPECT_TRUE(slashE.doc.HasCapability(fac_PanTool));
}

TEST(SingleImageDocument, FailedInitializeReportsAndClears)
{
    // Throws an int, which a handler for std::exception doesn't catch. It takes a catch-all to
    // turn it into the "Unknown exception." report expected below.
    struct ThrowingSeries : CImageSeries {
        ThrowingSeries() : CImageSeries(CGuid()) {}
        CSafePtr<CImage> GetImage(unsigned) override { throw 42; }
    };
    Recorder r;
    CSafePtr<CImageSeries> series(new ThrowingSeries());
    // A patient is passed although the call fails, so that the null check on GetPatient proves the
    // half-done set-up was rolled back.
    EXPECT_FALSE(r.doc.Initialize(docfix::MakePatient(), {}, series));
    ASSERT_EQ(r.errors.size(), 1u);
    EXPECT_EQ(r.errors[0].ErrorMessage.Message, "Unknown exception.");
    EXPECT_EQ(r.errors[0].ErrorMessage.Component, "TRQImageForm");
    EXPECT_EQ(r.errors[0].ErrorMessage.Function, "Initialize");
    EXPECT_FALSE(r.doc.IsImageLoaded());
    EXPECT_EQ(r.doc.GetPatient().Get(), nullptr);
    EXPECT_EQ(r.loaded, 0);
    EXPECT_TRUE(r.doc.GetCapabilities().none());
    // A later set-up still works.
    EXPECT_TRUE(r.doc.Initialize({}, {}, docfix::MakeSeries(docfix::MakeImage("intra"))));
}

// Walks one document from inactive to active and back, since a tool change raises codes just while
// the form is active. Cursor movement is reported on the inactive form too, and a click asks for
// activation there but not once the form is active.
TEST(SingleImageDocument, ViewEventsRaiseTheirStateCodes)
{
    Recorder r;
    r.Open("intra");
    r.states.clear();
    r.doc.ViewToolChanged();  // inactive: nothing
    r.doc.ViewMouseMove(true, 123, 4, 5);
    EXPECT_EQ(r.states, std::vector<int>{9});
    EXPECT_TRUE(r.doc.GetCursorPixelValid());
    EXPECT_EQ(r.doc.GetCursorPixelPosition(), (TRQFormPoint{4, 5}));
    EXPECT_EQ(r.doc.GetCursorPixelValue(), 123);
    r.doc.ViewImageMouseDown();
    EXPECT_EQ(r.activationRequests, 1);

    r.doc.SetFormActive(true);
    EXPECT_FALSE(r.view.ViewOnly);
    r.states.clear();
    r.doc.ViewToolChanged();
    EXPECT_EQ(r.states, (std::vector<int>{0, 2, 3, 11, 14, 15, 16, 17, 18, 19}));
    r.states.clear();
    r.doc.ViewMouseLeave();
    r.doc.ViewGraphicSelectionChanged();
    r.doc.ViewFilterProgress(40);
    // Leaving the image gives 9, the selection change gives 21, 22 and 29, and the filter progress
    // gives 20.
    EXPECT_EQ(r.states, (std::vector<int>{9, 21, 22, 29, 20}));
    EXPECT_EQ(r.doc.GetFilterProgress(), 40);
    EXPECT_FALSE(r.doc.GetCursorPixelValid());
    r.doc.ViewImageMouseDown();
    EXPECT_EQ(r.activationRequests, 1);

    r.doc.SetFormActive(false);
    EXPECT_TRUE(r.view.ViewOnly);
    EXPECT_EQ(r.view.Count("UnselectAllGraphicsItems"), 1);
}

// Code 12 belongs to the step from saved to changed: the first modification gives 12, 10, 5 and
// the second, on an already changed series, just 10, 5.
TEST(SingleImageDocument, ImageModifiedMarksASavedSeriesChanged)
{
    Recorder r;
    auto series = r.Open("intra");
    r.doc.SetFormActive(true);
    r.states.clear();
    r.doc.ViewImageModified();
    EXPECT_EQ(GetSeriesSaveStatus(series->GetInfo()), rqsvChanged);
    // 5: the navigator's picture follows the shown image.
    EXPECT_EQ(r.states, (std::vector<int>{12, 10, 5}));
    EXPECT_TRUE(r.doc.HasCapability(fac_SaveImage));
    r.states.clear();
    r.doc.ViewImageModified();
    EXPECT_EQ(r.states, (std::vector<int>{10, 5}));
    // An inactive form leaves the navigator alone.
    r.doc.SetFormActive(false);
    r.states.clear();
    r.doc.ViewImageModified();
    EXPECT_EQ(r.states, std::vector<int>{10});
}

// Hiding a kind of graphics also ends the tool that works on it, by requesting the Point tool. The
// request is merely recorded here, so the test sets view.Tool by hand for the next case.
TEST(SingleImageDocument, ViewPropertySettersAndToolRequests)
{
    Recorder r;
    r.Open("intra");
    r.states.clear();
    r.view.Tool = rqtool::Line;
    r.doc.SetDrawingsVisible(true);
    EXPECT_TRUE(r.toolRequests.empty());
    r.doc.SetDrawingsVisible(false);
    EXPECT_EQ(r.toolRequests, std::vector<int>{rqtool::Point});
    r.view.Tool = rqtool::Angle;
    r.doc.SetMeasurementsVisible(false);
    r.view.Tool = rqtool::MeasureImplant;
    r.doc.SetImplantsVisible(false);
    r.doc.SetMarkersVisible(false);
    r.view.Tool = rqtool::LinearRoi;
    r.doc.SetRoisVisible(false);
    r.view.Tool = rqtool::ColorPick;
    r.doc.SetPseudoColorsVisible(false);
    r.doc.SetBadPixelCorrection(true);
    EXPECT_EQ(r.states, (std::vector<int>{14, 14, 15, 16, 17, 18, 3, 19}));
    // Six displays are switched off but five requests arrive; no tool was chosen for the markers.
    EXPECT_EQ(r.toolRequests.size(), 5u);

    r.states.clear();
    r.doc.SetInverted(true);
    r.doc.SetDrawingColor(0x00FF00);
    r.doc.SetLineWidth(3);
    r.doc.SetBadPixelCorrectionWidth(2);
    EXPECT_TRUE(r.states.empty());
    EXPECT_TRUE(r.view.Inverted);
    EXPECT_EQ(r.doc.GetDrawingColor(), 0x00FF00u);
    EXPECT_EQ(r.doc.GetLineWidth(), 3);

    // Overlay switch moves the exposure values between caption and overlay.
    SetAttr(r.doc.GetImage()->info, "device_data", "X_ray_tube_kV", "60");
    r.doc.UpdateCaptionAndOverlay();
    EXPECT_NE(r.doc.GetCaption().find("<60 kV>"), std::string::npos);
    r.doc.SetShowOverlayInfo(true);
    EXPECT_EQ(r.doc.GetCaption().find("kV"), std::string::npos);
    EXPECT_EQ(r.view.OverlayTexts[0], "60 kV\r\n");
    EXPECT_TRUE(r.view.ShowOverlay);
}

// An "/E" image opens unfitted, so the first SetFitToView is a real change: code 11, one
// capability report, and a request for Point in place of Pan. Repeating the call with the same
// value must raise nothing.
TEST(SingleImageDocument, FitToViewKeepsAspectAndDropsThePanTool)
{
    Recorder r;
    auto image = docfix::MakeImage("panorama");
    SetAttr(image->info, "device_data", "program_msg", "X/E");
    ASSERT_TRUE(r.doc.Initialize({}, {}, docfix::MakeSeries(image)));
    r.view.Tool = rqtool::Pan;
    r.states.clear();
    r.capabilityReports = 0;
    r.doc.SetFitToView(true);
    EXPECT_EQ(r.states, std::vector<int>{11});
    EXPECT_EQ(r.capabilityReports, 1);
    EXPECT_FALSE(r.doc.HasCapability(fac_PanTool));
    EXPECT_EQ(r.toolRequests, std::vector<int>{rqtool::Point});
    r.doc.SetFitToView(true);
    EXPECT_EQ(r.states.size(), 1u);
}

// Compares pointers, so the map supplied by the event must reach the view as the same object. In
// the second round the view holds a map with the Id "User map", which the switch must leave in
// place.
TEST(SingleImageDocument, UseColorMapReplacesOnlyTheBuiltInGrey)
{
    Recorder r;
    r.Open("intra");
    TColorMapPtr colour(new CColorMap());
    colour->Id = "Bone 2.0";
    r.doc.OnGetDefaultColorMap = [&](TRQImageDocument*, TColorMapPtr& map) { map = colour; };
    r.doc.SetUseColorMap(true);
    EXPECT_EQ(r.view.Map.Get(), colour.Get());
    TColorMapPtr mine(new CColorMap());
    mine->Id = "User map";
    r.view.Map = mine;
    r.doc.SetUseColorMap(true);
    EXPECT_EQ(r.view.Map.Get(), mine.Get());
}

TEST(SingleImageDocument, DoseValuesAndUndoCaption)
{
    Recorder r;
    r.Open("intra");
    EXPECT_EQ(r.doc.GetDoseIndex(), -1);
    SetAttr(r.doc.GetImage()->info, "device_data", "dose_index", "12");
    SetAttr(r.doc.GetImage()->info, "device_data", "dose_category", "abc");
    EXPECT_EQ(r.doc.GetDoseIndex(), 12);
    EXPECT_EQ(r.doc.GetDoseCategory(), -1);
    EXPECT_EQ(r.doc.GetUndoCaption(), "Undo rotation");
    // With the operation type at 0 the caption falls back to the filter type; type 1 is the one it
    // words as noise reduction.
    r.view.UndoOperationType = 0;
    r.view.FilterOperationType = 1;
    EXPECT_EQ(r.doc.GetUndoCaption(), "Undo noise reduction");
}

// The exception must end inside ApplyFilter. Code 20 comes twice and 8 still closes the failed
// run, so listeners waiting for the end of a filter aren't left hanging.
TEST(SingleImageDocument, FilterErrorsAreReportedAndProgressReset)
{
    Recorder r;
    r.Open("intra");
    r.view.ThrowOnFilter = true;
    r.states.clear();
    r.doc.ApplyFilter(11);
    ASSERT_EQ(r.errors.size(), 1u);
    EXPECT_EQ(r.errors[0].ErrorMessage.Message, "Unexpected error occurred while filtering.");
    EXPECT_EQ(r.errors[0].ErrorMessage.Component, "TRQImageForm");
    EXPECT_EQ(r.errors[0].ErrorMessage.Function, "ApplyFilter");
    EXPECT_FALSE(r.doc.IsFiltering());
    EXPECT_EQ(r.doc.GetFilterProgress(), 0);
    EXPECT_EQ(r.states, (std::vector<int>{20, 20, 8}));
}

TEST(SingleImageDocument, UndoReportsByItsSource)
{
    Recorder r;
    r.Open("intra");
    // Sources 3 and 1 give just code 4; 0 and 2 put code 8 in front. The source is streamed into
    // the message so that a failure names its case.
    for (auto [source, expected] : {std::pair{3, std::vector<int>{4}}, std::pair{1, std::vector<int>{4}},
                                    std::pair{0, std::vector<int>{8, 4}}, std::pair{2, std::vector<int>{8, 4}}}) {
        r.view.UndoSource = source;
        r.states.clear();
        r.doc.Undo();
        EXPECT_EQ(r.states, expected) << source;
    }
}

// The return value is true with and without an image, so it doesn't tell whether anything was
// deleted; the difference is whether the view gets the DeleteSelectedItem call.
TEST(SingleImageDocument, DeleteKeyNeedsTheCapability)
{
    Recorder r;
    EXPECT_TRUE(r.doc.HandleDeleteKey());
    EXPECT_EQ(r.view.Count("DeleteSelectedItem"), 0);
    r.Open("intra");
    EXPECT_TRUE(r.doc.HandleDeleteKey());
    EXPECT_EQ(r.view.Count("DeleteSelectedItem"), 1);
}

// The document completes the cropped image before passing it on: modality and calibration follow
// the source, while the image GUID and the series are new, so that the copy can exist beside the
// original.
TEST(SingleImageDocument, CropOpensACopyInANewSeries)
{
    Recorder r;
    auto series = r.Open("intra");
    SetPixelSize(r.doc.GetImage()->info, 0.02, 0.03, true);
    CSafePtr<CImage> opened;
    CSafePtr<CImageSeries> openedSeries;
    r.doc.OnOpenImageCopy = [&](TRQImageDocument*, const CSafePtr<CImage>& image,
                                const CSafePtr<CImageSeries>& s, const CSafePtr<CStudy>&,
                                const CSafePtr<CPatient>&) {
        opened = image;
        openedSeries = s;
    };
    CSafePtr<CImage> cropped(new CImage(10, 8, 12, 2, CImage::TypeGrey));
    r.doc.ViewImageCropped(cropped);
    ASSERT_TRUE(opened.Get());
    EXPECT_EQ(opened.Get(), cropped.Get());
    EXPECT_EQ(GetImageModality(cropped->info), rqitIntra);
    EXPECT_NE(GetImageGuid(cropped->info), GetImageGuid(r.doc.GetImage()->info));
    double w = 0, h = 0;
    bool calibrated = false;
    EXPECT_TRUE(GetPixelSize(cropped->info, w, h, calibrated));
    EXPECT_TRUE(calibrated);
    ASSERT_TRUE(openedSeries.Get());
    EXPECT_NE(openedSeries->GetGuid().GetString(), series->GetGuid().GetString());
    EXPECT_EQ(GetSeriesSaveStatus(openedSeries->GetInfo()), rqsvUnsaved);
    EXPECT_EQ(GetSeriesReceivedFrom(openedSeries->GetInfo()), rqcsImport);
    EXPECT_EQ(r.toolRequests, std::vector<int>{rqtool::Point});
}

TEST(SingleImageDocument, ClearEmptiesEverything)
{
    Recorder r;
    r.Open("intra");
    TRQSingleImageDocument other;
    EXPECT_TRUE(r.doc.AddLinkedForm(&other));
    EXPECT_TRUE(r.doc.HasLinkedForms());
    // Gives Clear a valid cursor pixel to reset; otherwise the check below would pass on an
    // untouched document too.
    r.doc.ViewMouseMove(true, 5, 1, 1);
    r.doc.Clear();
    EXPECT_FALSE(r.doc.IsImageLoaded());
    EXPECT_FALSE(r.doc.HasLinkedForms());
    EXPECT_FALSE(r.doc.GetCursorPixelValid());
    EXPECT_EQ(r.doc.GetPatient().Get(), nullptr);
    EXPECT_EQ(r.view.Count("ClearImage"), 1);
    r.doc.UpdateCapabilities();
    EXPECT_TRUE(r.doc.GetCapabilities().none());
}

TEST(SingleImageDocument, LinkedForms)
{
    Recorder r;
    r.Open("intra");
    int closes = 0;
    struct Closing : TRQSingleImageDocument {
        int* count = nullptr;
        void CloseForm() override { ++*count; }
    } closing;
    closing.count = &closes;
    TRQSingleImageDocument a, b;
    EXPECT_FALSE(closing.AddLinkedForm(nullptr));
    EXPECT_TRUE(closing.AddLinkedForm(&a));
    // Adding a form twice succeeds but keeps one entry: a single removal of it is enough for
    // IsLinkedForm to turn false.
    EXPECT_TRUE(closing.AddLinkedForm(&a));
    EXPECT_TRUE(closing.AddLinkedForm(&b));
    EXPECT_TRUE(closing.RemoveLinkedForm(&a, true));  // not the last: removed
    EXPECT_EQ(closes, 0);
    EXPECT_FALSE(closing.IsLinkedForm(&a));
    EXPECT_FALSE(closing.RemoveLinkedForm(&a, true));
    EXPECT_TRUE(closing.RemoveLinkedForm(&b, true));  // the last: the window closes, the entry stays
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(closing.IsLinkedForm(&b));
    EXPECT_TRUE(closing.RemoveLinkedForm(&b, false));
    EXPECT_FALSE(closing.HasLinkedForms());
}

TEST(SingleImageDocument, FormSizeForZoom)
{
    struct Framed : TRQSingleImageDocument {
        TRQFormRect GetFormFrameRect() override { return {4, 20, 4, 4}; }
    } doc;
    FakeDocumentView view;
    doc.AttachView(&view);
    TRQFormPoint size;
    EXPECT_FALSE(doc.GetFormSizeForZoom(size, 100));
    // The odd width forces a rounding decision: at 50 percent 41 becomes 20.5. The frame adds 4 +
    // 4 = 8 to the width and 20 + 4 = 24 to the height, so the expected size is 29 by 39.
    ASSERT_TRUE(doc.Initialize({}, {}, docfix::MakeSeries(docfix::MakeImage("intra", 41, 30))));
    EXPECT_TRUE(doc.GetFormSizeForZoom(size, 50));
    EXPECT_EQ(size, (TRQFormPoint{21 + 8, 15 + 24}));  // 20.5 rounds away from zero
}

}  // namespace
