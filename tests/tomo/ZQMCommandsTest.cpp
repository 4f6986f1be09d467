// The commands every VT series window carries out for the main window's
// actions, against a recording viewer: filtering and its failure, undo and
// graphics, print pictures with their calibration and references, the
// burned-picture export, deleting, the panorama association, moving the
// series and the implant names.

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "database/Patient.h"
#include "database/Study.h"
#include "documents/DocumentMessages.h"
#include "image/Image.h"
#include "image/ImageSeries.h"
#include "metadata/ImageInfo.h"
#include "metadata/ImageProcessing.h"
#include "metadata/ImageStorage.h"
#include "metadata/SeriesInfo.h"
#include "metadata/TempData.h"
#include "tomo/RQProjSeriesDocument.h"
#include "tomo/RQRecoSeriesDocument.h"

namespace zqm_commands_test {

namespace {

// Commands that act or make pictures append to Calls, while getters and display switches only read
// or set public fields. A test scripts the answers through the fields beforehand and afterwards
// compares Calls for content and order.
class CommandsFakeViewer : public IRQZQMViewerPort
{
public:
    // The series is kept because GetEntirePicture takes its sizes from it; that method may only be
    // called once a series has been shown.
    bool ShowSeries(const CSafePtr<CImageSeries>& series) override
    {
        Shown = series;
        return true;
    }
    void SetSingleImageMode(bool) override {}
    TRQFormPoint GetMatrixSize() const override { return {2, 2}; }
    void SetMatrixSize(int, int) override {}
    int GetLastSelectedIndex() const override { return Selected; }
    void SetLastSelectedIndex(int index) override { Selected = index; }
    // The bookmark list may be shorter than the series: an index outside it, -1 included, counts
    // as not bookmarked.
    bool GetImageBookmarked(int index) const override
    {
        return index >= 0 && index < static_cast<int>(Bookmarks.size()) && Bookmarks[static_cast<std::size_t>(index)];
    }
    void SetImageBookmarked(int, bool) override {}
    bool GetDisplayOnlyBookmarked() const override { return OnlyBookmarked; }
    void SetDisplayOnlyBookmarked(bool value) override { OnlyBookmarked = value; }
    bool GetFitToView() const override { return false; }
    bool GetShowOverlayInfo() const override { return false; }
    bool IsFiltered() const override { return false; }
    bool UpdateImageXml() override
    {
        Calls.push_back("xml");
        return true;
    }
    std::vector<bool> GetSelection() const override { return Selection; }

    // Logs first, then runs the hook, then throws if told to. The hook thus sees the document in
    // the middle of filtering, and a failing filter still leaves its entry.
    void ApplyFilter(int filterType) override
    {
        Calls.push_back("filter " + std::to_string(filterType));
        if (OnFilter) {
            OnFilter();
        }
        if (FilterThrows) {
            throw std::runtime_error("filter failed");
        }
    }
    bool Undo() override
    {
        Calls.push_back("undo");
        return UndoAnswer;
    }
    void DeleteSelectedGraphic() override { Calls.push_back("delete selected"); }
    void DeleteAllGraphics() override { Calls.push_back("delete all"); }
    bool RemoveFilters() override
    {
        Calls.push_back("remove filters");
        return true;
    }
    bool ShowImplantDialog() override
    {
        Calls.push_back("implant dialog");
        return true;
    }
    bool ApplyLutPreset(int preset) override
    {
        Calls.push_back("lut " + std::to_string(preset));
        return true;
    }
    bool ApplyDisplaySettings(const TRQDisplaySettings& settings, bool brightnessFromContrast, bool inverted) override
    {
        Applied = settings;
        AppliedBrightnessFromContrast = brightnessFromContrast;
        AppliedInverted = inverted;
        Calls.push_back("settings");
        return true;
    }
    // Answers false, so a test can see that the document passes the viewer's result on instead of
    // reporting success by itself.
    bool QAWindowing() override
    {
        Calls.push_back("qa");
        return false;
    }
    bool GetCommonLut() const override { return CommonLut; }
    void SetBadPixelCorrection(bool on) override { Calls.push_back(on ? "bad pixels on" : "bad pixels off"); }
    bool GetDrawingsVisible() const override { return Drawings; }
    void SetDrawingsVisible(bool on) override { Drawings = on; }
    bool GetMeasurementsVisible() const override { return Measurements; }
    void SetMeasurementsVisible(bool on) override { Measurements = on; }
    bool GetImplantsVisible() const override { return Implants; }
    void SetImplantsVisible(bool on) override { Implants = on; }
    bool GetMarkersVisible() const override { return Markers; }
    void SetMarkersVisible(bool on) override { Markers = on; }
    bool GetRoisVisible() const override { return Rois; }
    void SetRoisVisible(bool on) override { Rois = on; }
    bool GetPseudoColorsVisible() const override { return Pseudo; }
    void SetPseudoColorsVisible(bool on) override { Pseudo = on; }

    // The call is logged before the failure is decided, and a failure is a null picture, not an
    // exception.
    CSafePtr<CImage> GetWindowPicture() override
    {
        Calls.push_back("window");
        return WindowFails ? CSafePtr<CImage>() : Picture(300, 200);
    }
    // The picture has the size of the source image, whereas GetSizedPicture has the size asked
    // for. The calibration checks depend on that difference.
    CSafePtr<CImage> GetEntirePicture(int index) override
    {
        Calls.push_back("entire " + std::to_string(index));
        const CSafePtr<CImage> source = Shown->GetImage(static_cast<unsigned>(index));
        return Picture(source->width, source->height);
    }
    CSafePtr<CImage> GetSizedPicture(int index, int width, int height) override
    {
        Calls.push_back("sized " + std::to_string(index) + " " + std::to_string(width) + "x" + std::to_string(height));
        return Picture(static_cast<unsigned>(width), static_cast<unsigned>(height));
    }
    double GetZoomPercent() const override { return Zoom; }
    void GetVisibleRange(int& first, int& last) const override
    {
        first = First;
        last = Last;
    }
    // Kind 0 stands for no selected graphic. Both outputs are written in that case too.
    bool GetSelectedGraphic(int& kind, std::string& xml) override
    {
        kind = GraphicKind;
        xml = GraphicXml;
        return GraphicKind != 0;
    }

    // Builds a new 24-bit image on each call, so XML attached to a picture cannot end up on an
    // image of the series.
    static CSafePtr<CImage> Picture(unsigned width, unsigned height)
    {
        return CSafePtr<CImage>(new CImage(width, height, 24, 3, CImage::TypeColour));
    }

    CSafePtr<CImageSeries> Shown;
    int Selected = -1;
    std::vector<bool> Bookmarks;
    bool OnlyBookmarked = false;
    std::vector<bool> Selection;
    std::vector<std::string> Calls;
    std::function<void()> OnFilter;
    bool FilterThrows = false;
    bool UndoAnswer = false;
    bool CommonLut = true;
    TRQDisplaySettings Applied;
    bool AppliedBrightnessFromContrast = false;
    bool AppliedInverted = false;
    bool Drawings = true, Measurements = true, Implants = true, Markers = true, Rois = true, Pseudo = true;
    bool WindowFails = false;
    double Zoom = 100.0;
    int First = 0;
    // Together with First = 0 this is an empty range: no cell is visible until a test sets both
    // ends.
    int Last = -1;
    int GraphicKind = 0;
    std::string GraphicXml;
};

// An image of the size with calibrated pixel (projection) or voxel sizes.
CSafePtr<CImage> Slice(unsigned width, unsigned height, TRQImageType modality)
{
    CSafePtr<CImage> image(new CImage(width, height, 16, 2, CImage::TypeGrey));
    image->info = CSafePtr<CXmlTreeNode>(new CXmlTreeNode("image"));
    SetImageModality(image->info, modality);
    // The modality decides whether pixel or voxel sizes are stored. Each axis has a different
    // length, so swapped axes show up in the numbers.
    if (modality == rqitProjection) {
        SetPixelSize(image->info, 0.1, 0.2, true);
    } else {
        SetVoxelSize(image->info, 0.1, 0.2, 0.3, true);
    }
    return image;
}

CSafePtr<CImageSeries> NewSeries(TRQImageType modality, TRQSaveStatus status)
{
    CSafePtr<CImageSeries> series(new CImageSeries(CGuid()));
    // The info node is created only when the constructor left none, because the setters below
    // write into it.
    if (!series->GetInfo().Get()) {
        series->GetInfo() = CSafePtr<CXmlTreeNode>(new CXmlTreeNode("image_series"));
    }
    SetSeriesModality(series->GetInfo(), modality);
    SetSeriesSaveStatus(series->GetInfo(), status);
    SetSeriesDateTime(series->GetInfo(), "2026-03-04", "10:11:12", "");
    // The letters are upper case on purpose of comparison: one test announces the same study in
    // lower case and expects it to be recognised.
    series->SetInfoValue("vt_study_guid", "{0A0B0C0D-1111-2222-3333-444455556666}");
    return series;
}

// A projection window on sizes (one projection each), loaded.
struct CommandsWindow {
    // Leaves a test with an opened document and empty logs. The viewer is attached and the
    // callbacks are set before the series is opened.
    explicit CommandsWindow(const std::vector<std::pair<unsigned, unsigned>>& sizes, TRQSaveStatus status = rqsvSaved)
    {
        series = NewSeries(rqitProjection, status);
        for (const auto& [w, h] : sizes) {
            series->AddImage(Slice(w, h, rqitProjection));
        }
        patient->GetGuid() = CGuid("11111111-AAAA-BBBB-CCCC-000000000001");
        patient->GetXmlNode().SetAttributeChildValue("last_name", "Doe");
        study->GetGuid() = CGuid("22222222-AAAA-BBBB-CCCC-000000000002");
        doc.SetViewerPort(&viewer);
        doc.OnStateChanged = [this](TRQImageDocument*, int code) { states.push_back(code); };
        doc.OnError = [this](TRQImageDocument*, const TRQDocumentError& error) { errors.push_back(error); };
        // A non-fatal check, since the fatal assertions of GoogleTest cannot be used in a
        // constructor.
        EXPECT_TRUE(doc.OpenSeries(0, series, study, patient));
        // One entry per image, none selected; tests that print single images replace the list.
        viewer.Selection.assign(sizes.size(), false);
        // Opening raises codes and viewer calls of its own. They are dropped so that a test sees
        // only what its command caused. Errors are kept, so a failed opening would still show.
        states.clear();
        viewer.Calls.clear();
    }
    CSafePtr<CImageSeries> series;
    CSafePtr<CPatient> patient{new CPatient()};
    CSafePtr<CStudy> study{new CStudy()};
    // Declared before the document, which holds its address, so the viewer is destroyed after it.
    CommandsFakeViewer viewer;
    TRQProjSeriesDocument doc;
    std::vector<int> states;
    std::vector<TRQDocumentError> errors;
};

// Takes over the program's message function, so a question is answered at once and its text kept.
// The destructor removes the lambda while the list it writes to still exists.
struct CommandsAnswers {
    explicit CommandsAnswers(int answer)
    {
        docmsg::SetMessageFunction([this, answer](const std::string& text, int, int) {
            Asked.push_back(text);
            return answer;
        });
    }
    ~CommandsAnswers() { docmsg::SetMessageFunction({}); }
    std::vector<std::string> Asked;
};

// Text that does not parse is recorded as a failure, but the node is returned all the same and the
// test runs on.
CSafePtr<CXmlTreeNode> Parse(const std::string& xml)
{
    CSafePtr<CXmlTreeNode> node(new CXmlTreeNode());
    EXPECT_TRUE(node->ParseXml(xml));
    return node;
}

// Goes down one child per name and ends with a null pointer at the first one missing, so callers
// test the result instead of each step.
CSafePtr<CXmlTreeNode> Path(CSafePtr<CXmlTreeNode> node, std::initializer_list<const char*> names)
{
    for (const char* name : names) {
        if (!node.Get()) {
            break;
        }
        node = node->GetChild(name);
    }
    return node;
}

// The ASSERT leaves only this helper and not the calling test. It keeps the lines below from
// comparing sizes that were never read. The calibrated flag has to be set too.
void ExpectPixelSize(const CSafePtr<CXmlTreeNode>& xml, double width, double height)
{
    double w = 0.0;
    double h = 0.0;
    bool calibrated = false;
    ASSERT_TRUE(GetPixelSize(xml, w, h, calibrated));
    EXPECT_NEAR(w, width, 1e-9);
    EXPECT_NEAR(h, height, 1e-9);
    EXPECT_TRUE(calibrated);
}

}  // namespace

// ---- filtering, undo and graphics ----

TEST(ZQMCommands, FilteringRunsInsideItsProgressAndRaisesState8)
{
    CommandsWindow w({{4, 4}, {4, 4}});
    // Starts at -1, which is no answer the test expects, so a hook that never ran cannot pass for
    // a progress kind of 0.
    int kindDuringFilter = -1;
    w.viewer.OnFilter = [&] { kindDuringFilter = w.doc.GetProgressKind(); };
    w.doc.ApplyFilter(7);
    EXPECT_EQ(kindDuringFilter, 1);
    EXPECT_EQ(w.viewer.Calls, std::vector<std::string>{"filter 7"});
    EXPECT_EQ(w.doc.GetProgressKind(), 0);
    ASSERT_FALSE(w.states.empty());
    // Only the last code is pinned; what the progress raises before it is left open.
    EXPECT_EQ(w.states.back(), 8);
    EXPECT_TRUE(w.errors.empty());
}

TEST(ZQMCommands, AFailingFilterIsReportedAndTheProgressStillEnds)
{
    CommandsWindow w({{4, 4}});
    w.viewer.FilterThrows = true;
    w.doc.ApplyFilter(3);
    ASSERT_EQ(w.errors.size(), 1u);
    // The report carries a fixed text. The exception's own "filter failed" does not appear, and
    // Details stays empty.
    EXPECT_EQ(w.errors[0].ErrorMessage.Message, "Unexpected error occurred while filtering.");
    EXPECT_EQ(w.errors[0].ErrorMessage.Function, "ApplyFilter");
    EXPECT_EQ(w.errors[0].ErrorMessage.Component, "TRQCustomZQMForm");
    EXPECT_EQ(w.errors[0].ErrorMessage.Details, "");
    // The exception does not skip the end of the progress, nor the state code that follows a
    // filter run. Without that the window would stay in its filtering state.
    EXPECT_EQ(w.doc.GetProgressKind(), 0);
    ASSERT_FALSE(w.states.empty());
    EXPECT_EQ(w.states.back(), 8);
}

// The document has a viewer but no series, and both commands have to stop before they reach it.
TEST(ZQMCommands, NothingIsFilteredBeforeLoading)
{
    CommandsFakeViewer viewer;
    TRQProjSeriesDocument doc;
    doc.SetViewerPort(&viewer);
    doc.ApplyFilter(1);
    EXPECT_FALSE(doc.ApplyLutPreset(0));
    EXPECT_TRUE(viewer.Calls.empty());
}

TEST(ZQMCommands, SmallViewCommandsRaiseTheirStateCodes)
{
    struct Case {
        const char* name;
        std::function<void(TRQCustomZQMDocument&)> run;
        bool undoAnswer;
        std::vector<std::string> calls;
        std::vector<int> states;
    };
    // Undo raises 4 either way and 8 in front of it only when the viewer really undid something.
    // QA windowing switches the bad pixel correction off before it starts. LUT presets end at 4: 5
    // is refused without a viewer call or a code.
    const std::vector<Case> cases = {
        {"undo that undid", [](TRQCustomZQMDocument& d) { d.Undo(); }, true, {"undo"}, {8, 4}},
        {"undo without a step", [](TRQCustomZQMDocument& d) { d.Undo(); }, false, {"undo"}, {4}},
        {"delete selected", [](TRQCustomZQMDocument& d) { d.DeleteSelectedGraphic(); }, false, {"delete selected"},
         {21, 22, 29}},
        {"delete all", [](TRQCustomZQMDocument& d) { d.DeleteAllGraphics(); }, false, {"delete all"}, {21, 22, 29}},
        {"remove filters", [](TRQCustomZQMDocument& d) { EXPECT_TRUE(d.RemoveFilters()); }, false, {"remove filters"},
         {8}},
        {"QA windowing", [](TRQCustomZQMDocument& d) { EXPECT_FALSE(d.ApplyQAWindowing()); }, false,
         {"bad pixels off", "qa"}, {19}},
        {"LUT preset 4", [](TRQCustomZQMDocument& d) { EXPECT_TRUE(d.ApplyLutPreset(4)); }, false, {"lut 4"}, {}},
        {"LUT preset 5 refused", [](TRQCustomZQMDocument& d) { EXPECT_FALSE(d.ApplyLutPreset(5)); }, false, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new window per case keeps calls and codes of one command out of the next comparison.
        CommandsWindow w({{4, 4}});
        w.viewer.UndoAnswer = c.undoAnswer;
        c.run(w.doc);
        EXPECT_EQ(w.viewer.Calls, c.calls);
        EXPECT_EQ(w.states, c.states);
    }
}

TEST(ZQMCommands, DisplaySwitchesReachTheViewerWithTheirStateCodes)
{
    struct Case {
        const char* name;
        void (TRQImageDocument::*set)(bool);
        bool (TRQImageDocument::*get)();
        // Pointer to the fake's own field. It lets the loop check that the switch really arrived
        // in the viewer, apart from what the document's getter reports.
        bool CommandsFakeViewer::*flag;
        int state;
    };
    const std::vector<Case> cases = {
        {"drawings", &TRQImageDocument::SetDrawingsVisible, &TRQImageDocument::GetDrawingsVisible,
         &CommandsFakeViewer::Drawings, 14},
        {"measurements", &TRQImageDocument::SetMeasurementsVisible, &TRQImageDocument::GetMeasurementsVisible,
         &CommandsFakeViewer::Measurements, 15},
        {"implants", &TRQImageDocument::SetImplantsVisible, &TRQImageDocument::GetImplantsVisible,
         &CommandsFakeViewer::Implants, 16},
        {"markers", &TRQImageDocument::SetMarkersVisible, &TRQImageDocument::GetMarkersVisible, &CommandsFakeViewer::Markers,
         17},
        {"ROIs", &TRQImageDocument::SetRoisVisible, &TRQImageDocument::GetRoisVisible, &CommandsFakeViewer::Rois, 18},
        {"pseudo colours", &TRQImageDocument::SetPseudoColorsVisible, &TRQImageDocument::GetPseudoColorsVisible,
         &CommandsFakeViewer::Pseudo, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CommandsWindow w({{4, 4}});
        TRQImageDocument& doc = w.doc;
        // The flags start out true in the fake, so the following call with false is a real change.
        EXPECT_TRUE((doc.*c.get)());
        (doc.*c.set)(false);
        EXPECT_FALSE(w.viewer.*c.flag);
        EXPECT_FALSE((doc.*c.get)());
        EXPECT_EQ(w.states, std::vector<int>{c.state});
    }
}

TEST(ZQMCommands, TheImplantDialogReleasesTheToolFirst)
{
    CommandsWindow w({{4, 4}});
    std::vector<int> tools;
    w.doc.OnRequestActiveTool = [&](TRQImageDocument*, int tool) {
        tools.push_back(tool);
        // Runs at the moment the tool is requested. An empty log there proves that the dialog has
        // not been opened yet, which the logs compared afterwards could not show.
        EXPECT_TRUE(w.viewer.Calls.empty());
    };
    EXPECT_TRUE(w.doc.ShowImplantDialog());
    EXPECT_EQ(tools, std::vector<int>{0});
    EXPECT_EQ(w.viewer.Calls, std::vector<std::string>{"implant dialog"});
    EXPECT_EQ(w.states, std::vector<int>{16});
}

TEST(ZQMCommands, PresetsStartFromTheFirstRealImageWithACommonLut)
{
    CommandsWindow w({{4, 4}, {6, 6}});
    // Marks image 0 as an empty slot, so the search for a real image has to move on to image 1.
    SetNonExistingImage(w.series->GetImage(0)->info, true);
    CSafePtr<CImage> asked;
    w.doc.OnGetDefaultDisplaySettings = [&](TRQImageDocument*, int, const CSafePtr<CImage>& image,
                                            TRQDisplaySettings& settings) {
        asked = image;
        settings.WindowingPriority = 3;
        settings.Brightness = 40;
        return true;
    };
    EXPECT_TRUE(w.doc.ApplyImagePreset(1));
    EXPECT_EQ(asked.Get(), w.series->GetImage(1).Get());
    // The callback does not touch BaseOperation, so this 1 agrees with the preset number passed
    // in, while the brightness of 40 is what the callback filled in.
    EXPECT_EQ(w.viewer.Applied.BaseOperation, 1);
    EXPECT_EQ(w.viewer.Applied.Brightness, 40);
    // Priority 3 keeps the automatic windowing.
    EXPECT_TRUE(w.viewer.AppliedBrightnessFromContrast);

    // Without the common table the current image counts; none: false.
    w.viewer.CommonLut = false;
    w.viewer.Selected = -1;
    EXPECT_FALSE(w.doc.ApplyDefaultSettings());
    // Image 0 is the one marked as an empty slot above. Without the common table it is taken all
    // the same, because the selection decides and no search takes place.
    w.viewer.Selected = 0;
    EXPECT_TRUE(w.doc.ApplyDefaultSettings());
    EXPECT_EQ(asked.Get(), w.series->GetImage(0).Get());
}

// ---- printing ----

TEST(ZQMCommands, PrintingTheMatrixGivesTheWindowFirstThenTheSelectedImages)
{
    // The sizes pick the branches: 200 wide is drawn into 256 x 256, 300 wide is drawn at full
    // size, the third image is not selected, and the fourth shows that the order of the series is
    // kept.
    CommandsWindow w({{200, 100}, {300, 100}, {40, 40}, {50, 50}});
    w.viewer.Selection = {true, true, false, true};
    w.viewer.First = 0;
    w.viewer.Last = 2;
    // One for the window and three for the selected images.
    EXPECT_EQ(w.doc.GetPrintImageCount(), 4);
    std::vector<TRQPrintBitmap> images;
    ASSERT_TRUE(w.doc.GetPrintImages(images));
    ASSERT_EQ(images.size(), 4u);
    EXPECT_EQ(images[0].Kind, 2);
    for (std::size_t i = 1; i < 4; ++i) {
        EXPECT_EQ(images[i].Kind, 0);
    }
    // The viewer's XML is brought up to date once, before the first picture is made. Image 2 is
    // not selected and causes no call.
    EXPECT_EQ(w.viewer.Calls,
              (std::vector<std::string>{"xml", "window", "sized 0 256x256", "entire 1", "sized 3 256x256"}));

    // The window's XML holds one image per visible cell, at 100 % unscaled.
    const CSafePtr<CXmlTreeNode> window = Parse(images[0].Xml);
    EXPECT_EQ(window->GetName(), "image");
    int children = 0;
    for (std::size_t i = 0; i < window->GetChildCount(); ++i) {
        const CSafePtr<CXmlTreeNode> child = window->GetChildAt(i);
        // Other children are passed over, because the window's node holds its references next to
        // the images.
        if (child->GetName() == "image") {
            ExpectPixelSize(child, 0.1, 0.2);
            ++children;
        }
    }
    // Cells 0 to 2, both ends included. The selection plays no part: image 2 is unselected but
    // visible and counts.
    EXPECT_EQ(children, 3);

    // A 200 x 100 image drawn at 256 x 256: the pixel sizes follow the picture.
    ExpectPixelSize(Parse(images[1].Xml), 0.1 * 200 / 256, 0.2 * 100 / 256);
    // Wider than 255: drawn at its full size, unscaled.
    ExpectPixelSize(Parse(images[2].Xml), 0.1, 0.2);

    // Every picture carries the patient, study and series references.
    for (const TRQPrintBitmap& image : images) {
        const CSafePtr<CXmlTreeNode> xml = Parse(image.Xml);
        EXPECT_TRUE(Path(xml, {"referencies", "patient_data", "patient"}).Get()) << image.Xml;
        EXPECT_TRUE(Path(xml, {"referencies", "study_data", "study"}).Get());
        EXPECT_TRUE(Path(xml, {"referencies", "series_data", "image_series"}).Get());
        EXPECT_NE(image.Xml.find("Doe"), std::string::npos);
        EXPECT_NE(image.Xml.find(w.series->GetGuid().GetString()), std::string::npos);
    }
}

TEST(ZQMCommands, AZoomedWindowDividesTheCalibrationOfItsImages)
{
    struct Case {
        double zoom;
        double factor;
    };
    // At 200 % a picture pixel covers half the length, at 50 % twice as much. For 100.00001 the
    // plain quotient would shift 0.1 by about 1e-8, more than the 1e-9 allowed below, so a zoom
    // this close has to be treated as exactly 100 %.
    for (const Case c : {Case{200.0, 0.5}, Case{50.0, 2.0}, Case{100.00001, 1.0}}) {
        SCOPED_TRACE(c.zoom);
        CommandsWindow w({{40, 40}, {40, 40}});
        w.viewer.Zoom = c.zoom;
        w.viewer.First = 0;
        w.viewer.Last = 1;
        std::vector<TRQPrintBitmap> images;
        ASSERT_TRUE(w.doc.GetPrintImages(images));
        // Nothing is selected, so the window picture is the only entry.
        ASSERT_EQ(images.size(), 1u);
        const CSafePtr<CXmlTreeNode> window = Parse(images[0].Xml);
        ExpectPixelSize(window->GetChild("image"), 0.1 * c.factor, 0.2 * c.factor);
    }
}

TEST(ZQMCommands, ReconstructionSlicesScaleTheirVoxelSizes)
{
    // Voxels: x by the width ratio, y by the height ratio, depth by the width ratio.
    CSafePtr<CXmlTreeNode> xml = Slice(4, 4, rqitReconstruction)->info;
    // Gives 0.1 * 0.5 = 0.05, 0.2 * 0.25 = 0.05 and 0.3 * 0.5 = 0.15. Scaling the depth by the
    // height ratio would give 0.075 instead.
    TRQCustomZQMDocument::ScaleCalibration(xml, 0.5, 0.25);
    double x = 0, y = 0, z = 0;
    bool calibrated = false;
    ASSERT_TRUE(GetVoxelSize(xml, x, y, z, calibrated));
    EXPECT_NEAR(x, 0.05, 1e-12);
    EXPECT_NEAR(y, 0.05, 1e-12);
    EXPECT_NEAR(z, 0.15, 1e-12);
    EXPECT_TRUE(calibrated);
}

TEST(ZQMCommands, TheBookmarkFilterLeavesUnmarkedImagesOutOfTheWindowXml)
{
    CommandsWindow w({{40, 40}, {40, 40}, {40, 40}});
    w.viewer.First = 0;
    w.viewer.Last = 2;
    w.viewer.OnlyBookmarked = true;
    // Three cells are in the visible range but only the middle image is marked, so the node must
    // hold exactly one image: index 0 exists and index 1 does not.
    w.viewer.Bookmarks = {false, true, false};
    std::vector<TRQPrintBitmap> images;
    ASSERT_TRUE(w.doc.GetPrintImages(images));
    const CSafePtr<CXmlTreeNode> window = Parse(images[0].Xml);
    EXPECT_TRUE(window->GetChild("image", 0).Get());
    EXPECT_FALSE(window->GetChild("image", 1).Get());
}

TEST(ZQMCommands, ASelectedEmptySlotIsNotCountedForPrinting)
{
    CommandsWindow w({{40, 40}, {40, 40}, {40, 40}});
    SetNonExistingImage(w.series->GetImage(1)->info, true);
    w.viewer.Selection = {true, true, true};
    // The window plus images 0 and 2; the empty slot is left out although it is selected.
    EXPECT_EQ(w.doc.GetPrintImageCount(), 3);
    std::vector<TRQPrintBitmap> images;
    ASSERT_TRUE(w.doc.GetPrintImages(images));
    // Count and list are worked out by separate calls and have to agree, since a caller may rely
    // on the count before it asks for the pictures.
    EXPECT_EQ(static_cast<int>(images.size()), w.doc.GetPrintImageCount());
    EXPECT_EQ(w.viewer.Calls, (std::vector<std::string>{"xml", "window", "sized 0 256x256", "sized 2 256x256"}));
}

TEST(ZQMCommands, StackViewWithoutSelectionPrintsNothing)
{
    CommandsWindow w({{40, 40}});
    // In this mode the window itself gives no picture, so with nothing selected the count drops to
    // 0.
    w.doc.SetViewMode(1);
    EXPECT_EQ(w.doc.GetPrintImageCount(), 0);
    // Starts with two entries to show that a refused call also empties the list.
    std::vector<TRQPrintBitmap> images(2);
    EXPECT_FALSE(w.doc.GetPrintImages(images));
    EXPECT_TRUE(images.empty());
}

// ---- burned export ----

namespace {

// Plays both the file dialog and the writer of an export. Its callbacks capture this, so the
// object has to exist for as long as the document may export.
struct Export {
    explicit Export(CommandsWindow& w)
    {
        w.doc.OnSelectExportFile = [this](TRQImageDocument*, TRQExportParams& params) {
            // Copied before folder and extension are filled in, so Asked shows what the document
            // proposed and not the answer.
            Asked = params;
            params.Folder = "/tmp/out/";
            params.Extension = ".png";
            return !Cancel;
        };
        w.doc.OnExportImages = [this](TRQImageDocument*, const std::string& fileName, const TRQExportParams&,
                                      const CSafePtr<CPatient>&, const CSafePtr<CStudy>&,
                                      const CSafePtr<CImageSeries>& series, const CSafePtr<CImage>& image) {
            FileName = fileName;
            // Keeps a reference to the exported image so that its XML can be examined after the
            // export has returned.
            Image = image;
            Series = series;
            return true;
        };
    }
    TRQExportParams Asked;
    bool Cancel = false;
    std::string FileName;
    CSafePtr<CImage> Image;
    CSafePtr<CImageSeries> Series;
};

}  // namespace

TEST(ZQMCommands, TheWindowPictureGetsAFreshXml)
{
    CommandsWindow w({{40, 40}});
    Export run(w);
    ASSERT_TRUE(w.doc.ExportWindow());
    EXPECT_EQ(run.Asked.Title, "Export");
    EXPECT_EQ(run.Asked.Kind, 1);
    ASSERT_EQ(run.Asked.ImageDescriptors.size(), 1u);
    const TRQImageFormatDescriptor& d = run.Asked.ImageDescriptors[0];
    // The 100 x 100 is not the size of the picture, which is 300 x 200: the dialog is asked before
    // the picture is made.
    EXPECT_EQ((std::vector<int>{d.ImageType, d.SamplesPerPixel, d.Bits, d.BytesPerPixel, d.Width, d.Height, d.Frames}),
              (std::vector<int>{2, 3, 8, 3, 100, 100, 1}));
    EXPECT_FALSE(d.ExcludeBitmap);
    EXPECT_EQ(run.Asked.DialogOptionSetA, 0);
    EXPECT_EQ(run.Asked.DialogOptionSetB, 0);
    std::vector<std::string> names;
    ASSERT_TRUE(run.Asked.OnGetFileNames);
    // The copy gets other values than the proposal, so the name has to be built from the
    // parameters passed in: "/f/" + "P" + ".jpg".
    TRQExportParams chosen = run.Asked;
    chosen.Folder = "/f/";
    chosen.FileName = "P";
    chosen.Extension = ".jpg";
    run.Asked.OnGetFileNames(chosen, names);
    EXPECT_EQ(names, std::vector<std::string>{"/f/P.jpg"});

    // Folder and extension come from the dialog's answer, while the file name is the one the
    // document proposed.
    EXPECT_EQ(run.FileName, "/tmp/out/" + run.Asked.FileName + ".png");
    ASSERT_TRUE(run.Image.Get() && run.Image->info.Get());
    const CSafePtr<CXmlTreeNode> info = run.Image->info;
    EXPECT_EQ(GetImageModality(info), rqitProjection);
    std::string date, time, type;
    GetImageDateTime(info, date, time, type);
    // Date and time are those NewSeries gave the series; Slice sets none on the images.
    EXPECT_EQ(date, "2026-03-04");
    EXPECT_EQ(time, "10:11:12");
    EXPECT_EQ(type, "");
    // The window picture carries no calibration, in contrast to the picture of a single slice.
    EXPECT_EQ(info->GetXml().find("calibration"), std::string::npos);
    EXPECT_FALSE(GetImageGuid(run.Image).empty());
    // The picture counts as an image of its own and must not share its GUID with the one it shows.
    EXPECT_NE(GetImageGuid(run.Image), GetImageGuid(w.series->GetImage(0)));
}

TEST(ZQMCommands, TheSlicePictureKeepsWhatWasNotBurnedIn)
{
    struct Case {
        const char* name;
        bool overlaysShown;
        bool roisShown;
        bool pseudoShown;
        bool keepsOverlays;
        bool keepsRois;
        bool keepsPseudo;
    };
    // What is shown is burned into the pixels and has to leave the XML, or it would be drawn
    // twice. What is hidden is not in the pixels and has to stay. Each case hides one group, so
    // the three rules are seen to work apart from each other.
    const std::vector<Case> cases = {
        {"everything shown", true, true, true, false, false, false},
        {"overlays hidden", false, true, true, true, false, false},
        {"ROIs hidden", true, false, true, false, true, false},
        {"pseudo colours hidden", true, true, false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CommandsWindow w({{40, 30}, {64, 48}});
        const CSafePtr<CXmlTreeNode> source = w.series->GetImage(1)->info;
        source->GetOrAddChild("overlay_graphics");
        source->GetOrAddChild("rois");
        source->GetOrAddChild("filters");
        source->GetOrAddChild("referencies")->GetOrAddChild("patient_data");
        source->GetOrAddChild("temp_data");
        SetImagePseudoColorWindow(source, 20, 10, false);
        // The four overlay switches move together, because they share one element in the XML.
        w.viewer.Drawings = w.viewer.Measurements = w.viewer.Implants = w.viewer.Markers = c.overlaysShown;
        w.viewer.Rois = c.roisShown;
        w.viewer.Pseudo = c.pseudoShown;
        // Selects the second image, 64 x 48, so that an export of the first one would show in the
        // size.
        w.viewer.Selected = 1;
        Export run(w);
        ASSERT_TRUE(w.doc.ExportEntireImage());
        EXPECT_EQ(w.viewer.Calls.front(), "entire 1");
        const CSafePtr<CXmlTreeNode> info = run.Image->info;
        EXPECT_EQ(info->GetChild("overlay_graphics").Get() != nullptr, c.keepsOverlays);
        EXPECT_EQ(info->GetChild("rois").Get() != nullptr, c.keepsRois);
        EXPECT_EQ(info->GetXml().find("image_pseudocolor_window_offset") != std::string::npos, c.keepsPseudo);
        // Filters, references and temporary data are dropped whatever was shown or hidden.
        EXPECT_FALSE(info->GetChild("filters").Get());
        EXPECT_FALSE(info->GetChild("referencies").Get());
        EXPECT_FALSE(info->GetChild("temp_data").Get());
        // The slice's own XML came along (its calibration) with its size.
        ExpectPixelSize(info, 0.1, 0.2);
        const CSafePtr<CXmlTreeNode> general = info->GetChild("general");
        ASSERT_TRUE(general.Get());
        EXPECT_EQ(general->GetAttributeChildValue("width"), "64");
        EXPECT_EQ(general->GetAttributeChildValue("height"), "48");
        // A picture with burned content no longer counts as an original image.
        EXPECT_FALSE(GetOriginalFlag(info));
        EXPECT_NE(GetImageGuid(run.Image), GetImageGuid(w.series->GetImage(1)));
        // The shown image's own XML is untouched.
        EXPECT_TRUE(source->GetChild("referencies").Get());
    }
}

TEST(ZQMCommands, ExportFailuresAreReportedWithTheirDetails)
{
    {
        // No selected image: nothing to burn.
        CommandsWindow w({{40, 40}});
        Export run(w);
        EXPECT_FALSE(w.doc.ExportEntireImage());
        ASSERT_EQ(w.errors.size(), 1u);
        EXPECT_EQ(w.errors[0].ErrorMessage.Message, "Export failed. Image could not be created.");
        EXPECT_EQ(w.errors[0].ErrorMessage.Details, "Burning failed.");
        EXPECT_EQ(w.errors[0].ErrorMessage.Function, "ExportBurnedImage");
        // The writer was not called: the failure ends the export before a file is due.
        EXPECT_FALSE(run.Image.Get());
    }
    {
        CommandsWindow w({{40, 40}});
        w.viewer.WindowFails = true;
        Export run(w);
        EXPECT_FALSE(w.doc.ExportWindow());
        ASSERT_EQ(w.errors.size(), 1u);
        // A null picture from the viewer is reported with the same details as a missing selection.
        EXPECT_EQ(w.errors[0].ErrorMessage.Details, "Burning failed.");
    }
    {
        // A cancelled dialog ends quietly, before any picture is made.
        CommandsWindow w({{40, 40}});
        Export run(w);
        run.Cancel = true;
        EXPECT_FALSE(w.doc.ExportWindow());
        // Cancelling is a choice of the user, so it returns false without an error, unlike the two
        // failures above.
        EXPECT_TRUE(w.errors.empty());
        EXPECT_TRUE(w.viewer.Calls.empty());
    }
}

// ---- deleting ----

TEST(ZQMCommands, DeleteAnswers)
{
    struct Case {
        const char* name;
        int answer;
        TRQSaveStatus status;
        bool result;
        bool dropped;
        bool deleted;
    };
    // An unsaved series goes only into the dropped list. Saved and changed ones go into both,
    // since they exist in storage as well.
    const std::vector<Case> cases = {
        {"declined", docmsg::ResultNo, rqsvSaved, false, false, false},
        {"unsaved series", docmsg::ResultYes, rqsvUnsaved, true, true, false},
        {"saved series", docmsg::ResultYes, rqsvSaved, true, true, true},
        {"changed series", docmsg::ResultYes, rqsvChanged, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CommandsWindow w({{4, 4}}, c.status);
        CommandsAnswers answers(c.answer);
        // Leftover entries show that both lists are emptied first, even when the question is
        // declined.
        std::vector<std::string> dropped{"stale"};
        std::vector<std::string> deleted{"stale"};
        bool close = false;
        EXPECT_EQ(w.doc.DeleteImages(dropped, deleted, close), c.result);
        // The question comes once in each case, for an unsaved series too.
        EXPECT_EQ(answers.Asked, std::vector<std::string>{"Are you sure you want to delete selected image?"});
        const std::string guid = w.series->GetGuid().GetString();
        EXPECT_EQ(dropped, c.dropped ? std::vector<std::string>{guid} : std::vector<std::string>{});
        EXPECT_EQ(deleted, c.deleted ? std::vector<std::string>{guid} : std::vector<std::string>{});
        EXPECT_EQ(close, c.result);
    }
}

// ---- panorama association ----

TEST(ZQMCommands, TheAssociationIsRefusedWhileTasksInTheQueueUseTheStudy)
{
    struct Case {
        const char* name;
        bool associate;
        int waiting;
        int running;
        bool result;
        std::string refusal;
    };
    const std::string associateRefusal =
        "Panoramic image cannot be associated while there are any VT reconstruction tasks in the queue using this VT "
        "study.";
    const std::string removeRefusal =
        "Association cannot be removed while there are any VT reconstruction tasks in the queue using this VT study.";
    // A single task, waiting or running, is enough to refuse. Associating and removing follow the
    // same rule and differ only in the text.
    const std::vector<Case> cases = {
        {"associate, one waiting", true, 1, 0, false, associateRefusal},
        {"associate, one running", true, 0, 1, false, associateRefusal},
        {"associate, queue empty", true, 0, 0, true, ""},
        {"remove, two waiting", false, 2, 0, false, removeRefusal},
        {"remove, queue empty", false, 0, 0, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CommandsWindow w({{4, 4}});
        std::string countedStudy;
        w.doc.OnGetVTStudyTaskCounts = [&](TRQImageDocument*, const std::string& guid, int& waiting, int& running) {
            countedStudy = guid;
            waiting = c.waiting;
            running = c.running;
            return true;
        };
        int changes = 0;
        bool busyDuringChange = false;
        w.doc.OnAssociatePanorama = [&](TRQImageDocument*, const std::string&, std::string& panorama) {
            ++changes;
            // Taken inside the callback, the only moment at which the document is in the middle of
            // its change.
            busyDuringChange = w.doc.IsAssociationBusy();
            panorama = "{PANO}";
            return true;
        };
        w.doc.OnRemovePanoramaAssociation = [&](TRQImageDocument*, const std::string&) {
            ++changes;
            busyDuringChange = w.doc.IsAssociationBusy();
            return true;
        };
        CommandsAnswers answers(docmsg::ResultOk);
        const bool result = c.associate ? w.doc.AssociateWithPanorama() : w.doc.RemovePanAssociation();
        EXPECT_EQ(result, c.result);
        // The GUID comes from the series info, where NewSeries stored it. It is compared in
        // refused cases as well, because the queue is asked first.
        EXPECT_EQ(countedStudy, "{0A0B0C0D-1111-2222-3333-444455556666}");
        EXPECT_EQ(changes, c.result ? 1 : 0);
        // Starts as false, and a refused case never runs the callback, so comparing with the
        // expected result covers both outcomes.
        EXPECT_EQ(busyDuringChange, c.result);
        EXPECT_FALSE(w.doc.IsAssociationBusy());
        EXPECT_EQ(answers.Asked, c.refusal.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.refusal});
        if (c.result) {
            EXPECT_EQ(w.doc.GetPanoramaAssociated(), c.associate);
        }
    }
}

TEST(ZQMCommands, AnotherWindowsAssociationChangeIsReadAgain)
{
    CommandsWindow w({{4, 4}});
    std::string panorama;
    int asked = 0;
    // Counts the lookups, so the test can tell a notice that was followed from one that was
    // ignored.
    w.doc.OnGetAssociatedPanorama = [&](TRQImageDocument*, const std::string&, std::string& guid) {
        ++asked;
        guid = panorama;
        return !panorama.empty();
    };
    panorama = "{PANO}";
    // Another study: not asked.
    w.doc.VTStudyChanged("{99999999-1111-2222-3333-444455556666}");
    EXPECT_EQ(asked, 0);
    // Its own study in other letter case: the flag and the actions follow.
    w.doc.VTStudyChanged("{0a0b0c0d-1111-2222-3333-444455556666}");
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(w.doc.GetPanoramaAssociated());
    EXPECT_TRUE(w.doc.IsActionEnabled("ActionRemovePanAssociation"));
    // While this window changes the association itself, the notice is ignored.
    w.doc.OnGetVTStudyTaskCounts = [](TRQImageDocument*, const std::string&, int& waiting, int& running) {
        waiting = running = 0;
        return true;
    };
    w.doc.OnRemovePanoramaAssociation = [&](TRQImageDocument*, const std::string& guid) {
        panorama.clear();
        // Sends the notice from within the removal, as a broadcast to all windows would. The count
        // of lookups must stay at 1 below.
        w.doc.VTStudyChanged(guid);
        return true;
    };
    EXPECT_TRUE(w.doc.RemovePanAssociation());
    EXPECT_EQ(asked, 1);
    // The flag falls through the removal itself, since no second lookup took place.
    EXPECT_FALSE(w.doc.GetPanoramaAssociated());
}

TEST(ZQMCommands, NoAssociationWithoutAVTStudy)
{
    CommandsWindow w({{4, 4}});
    w.series->SetInfoValue("vt_study_guid", "");
    bool asked = false;
    // The assignment records the call and answers true at once, so the refusal above cannot come
    // from the callback's result.
    w.doc.OnAssociatePanorama = [&](TRQImageDocument*, const std::string&, std::string&) { return asked = true; };
    EXPECT_FALSE(w.doc.AssociateWithPanorama());
    EXPECT_FALSE(asked);
}

// ---- moving ----

TEST(ZQMCommands, AReconstructionMovesThroughTheDatabaseAndKeepsItsStudyWhenThatFails)
{
    CSafePtr<CImageSeries> series = NewSeries(rqitReconstruction, rqsvSaved);
    series->AddImage(Slice(8, 8, rqitReconstruction));
    series->AddImage(Slice(8, 8, rqitReconstruction));
    CSafePtr<CPatient> patient(new CPatient());
    CSafePtr<CStudy> study(new CStudy());
    study->GetGuid() = CGuid("33333333-AAAA-BBBB-CCCC-000000000003");
    CommandsFakeViewer viewer;
    TRQRecoSeriesDocument doc;
    doc.SetViewerPort(&viewer);
    ASSERT_TRUE(doc.InitializeFromSeries(patient, study, series));
    CSafePtr<CStudy> other(new CStudy());
    other->GetGuid() = CGuid("44444444-AAAA-BBBB-CCCC-000000000004");

    bool answer = false;
    std::vector<std::string> transfers;
    doc.OnMovePatientData = [&](TRQImageDocument*, int kind, const CSafePtr<CImageSeries>& moved,
                                const CSafePtr<CStudy>& target) {
        EXPECT_EQ(kind, 1);
        EXPECT_EQ(moved.Get(), series.Get());
        // Recorded before the answer is given, so a failed transfer is counted as well.
        transfers.push_back(RecordGuidText(target));
        return answer;
    };
    std::vector<std::string> changed;
    EXPECT_FALSE(doc.MoveSeriesToStudy(other, changed));
    // The document may take the new study only after the transfer succeeded. Otherwise the window
    // would show a study the series was never moved to.
    EXPECT_EQ(doc.GetStudy().Get(), study.Get());
    EXPECT_EQ(transfers.size(), 1u);
    answer = true;
    changed.clear();
    EXPECT_TRUE(doc.MoveSeriesToStudy(other, changed));
    // Both studies are reported, the old one first, because each of them has changed.
    EXPECT_EQ(changed, (std::vector<std::string>{RecordGuidText(study), RecordGuidText(other)}));
    EXPECT_EQ(doc.GetStudy().Get(), other.Get());
}

// ---- implant names ----

TEST(ZQMCommands, ImplantNamesComeFromTheSelectedImplantOnly)
{
    struct Case {
        int kind;
        std::string xml;
        bool result;
        std::string name;
        std::string group;
    };
    // The blanks around both names have to be trimmed away.
    const std::string implant = "<graphic><Attribute name=\"displayname\">  Fixture 4.1  </Attribute>"
                                "<Attribute name=\"ImplantGroupDisplayName\"> Bone level </Attribute></graphic>";
    // Only kind 12 is read as an implant: kind 11 is refused with the very same XML. One of the
    // two names is enough for success and the other then stays empty; with neither the call fails.
    const std::vector<Case> cases = {
        {12, implant, true, "Fixture 4.1", "Bone level"},
        {12, "<graphic><Attribute name=\"ImplantGroupDisplayName\">G</Attribute></graphic>", true, "", "G"},
        {12, "<graphic/>", false, "", ""},
        {11, implant, false, "", ""},
        {0, "", false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        CommandsWindow w({{4, 4}});
        w.viewer.GraphicKind = c.kind;
        w.viewer.GraphicXml = c.xml;
        // Both outputs start with other text to show that they are cleared even when the call
        // fails.
        std::string name = "x";
        std::string group = "y";
        EXPECT_EQ(w.doc.GetSelectedImplantInfo(name, group), c.result);
        EXPECT_EQ(name, c.name);
        EXPECT_EQ(group, c.group);
    }
}

}  // namespace zqm_commands_test
