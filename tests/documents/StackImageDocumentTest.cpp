/*
 * Exercises a document that holds several layers of one image group, each with its own view, of
 * which one is shown at a time. FakeStack creates a fake view per layer and records codes and
 * errors. A typical test sets OnRetrieveImages first, because InitializeFromSeries calls it for
 * the group indices that the opening layer doesn't cover; it then reaches the views through ViewAt
 * and checks which calls touch every layer and which just the active one. Saving, closing and
 * copying of view settings are covered too.
 */
#include "documents/RQStackImageDocument.h"

#include "DocumentFixtures.h"
#include "FakeDocumentView.h"
#include "documents/DocumentMessages.h"
#include "metadata/ImageGeometry.h"
#include "metadata/ImageInfo.h"
#include "metadata/TempData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

using docfix::SetAttr;

// A stack document whose layer views are fakes it owns.
class FakeStack : public TRQStackImageDocument {
public:
    // Owns the views in order of creation, which need not be the order of the items once the stack
    // has sorted them; use ViewAt to get the view of an item. Held by unique_ptr so that the raw
    // pointers given to the stack stay valid while the vector grows.
    std::vector<std::unique_ptr<FakeDocumentView>> views;
    int freed = 0;
    std::vector<int> states;
    std::vector<TRQError> errors;
    int capabilityReports = 0;

    FakeStack()
    {
        OnStateChanged = [this](TRQImageDocument*, int code) { states.push_back(code); };
        OnError = [this](TRQImageDocument*, const TRQError& e) { errors.push_back(e); };
        OnCapabilitiesChanged = [this](TRQImageDocument*) { ++capabilityReports; };
    }
    FakeDocumentView* ViewAt(int index) const { return static_cast<FakeDocumentView*>(GetItem(index).View); }

protected:
    IRQDocumentView* CreateItemView() override
    {
        views.push_back(std::make_unique<FakeDocumentView>());
        FakeDocumentView* view = views.back().get();
        // Reports a modification from inside the loading of the image. Each FakeStack thus goes
        // through the case that such a report during set-up mustn't mark the series as changed.
        view->WhileLoading = [this, view]() { ViewImageModified(view); };
        return view;
    }
    void FreeItemView(IRQDocumentView*) override { ++freed; }
};

// A panoramic layer of group "g" at the index, with a layer distance.
CSafePtr<CImageSeries> Layer(const std::string& group, int index, int count, const std::string& distance,
                             const std::string& status = "saved")
{
    auto image = docfix::MakeImage("panorama", 60 + 10 * index, 40);
    SetImageGroup(image->info, group, index, count);
    SetAttr(image->info, "device_data", "center_layer_distance", distance);
    return docfix::MakeSeries(image, status);
}

// With no item there is no view to ask, so each getter needs an answer of its own. The defaults
// aren't uniform: the dose index is -1 but the dose category 0, and -1 also stands for no widest
// item.
TEST(StackImageDocument, EmptyStackAnswersItsDefaults)
{
    FakeStack stack;
    EXPECT_EQ(stack.GetDrawingColor(), 0xFF0000u);
    EXPECT_EQ(stack.GetLineWidth(), 1);
    EXPECT_EQ(stack.GetZoomPercentage(), 100.0);
    EXPECT_EQ(stack.GetTopLeftPixelPosition(), (TRQFormPoint{0, 0}));
    EXPECT_EQ(stack.GetSaveStatus(), 2);
    EXPECT_EQ(stack.GetImageCount(), 0);
    EXPECT_TRUE(stack.IsGrayscaleImage());
    EXPECT_EQ(stack.GetDoseIndex(), -1);
    EXPECT_EQ(stack.GetDoseCategory(), 0);
    EXPECT_EQ(stack.FindWidestItem(), -1);
}

TEST(StackImageDocument, GathersShuffledDuplicateAndMissingGroupIndices)
{
    FakeStack stack;
    // The stack opens with the layer of index 2; the owner knows 0, 1 (twice: a
    // duplicate index) and 3, not 4.
    std::map<int, CSafePtr<CImageSeries>> known = {{0, Layer("g", 0, 5, "-3")}, {1, Layer("g", 1, 5, "2.0")},
                                                   {3, Layer("g", 3, 5, "12")}};
    // Carries index 1 like another layer but is handed out when index 3 is asked for, so the index
    // requested and the one stored in the image disagree.
    auto duplicate = Layer("g", 1, 5, "2.5");
    std::vector<int> asked;
    stack.OnRetrieveImages = [&](TRQImageDocument*, const std::string& guid, int index, CSafePtr<CStudy>& study,
                                 CSafePtr<CImageSeries>& series, CSafePtr<CImage>&, IRQDocumentView*&,
                                 TRQImageDocument*&) {
        EXPECT_EQ(guid, "g");
        asked.push_back(index);
        // A refused index leaves a gap and doesn't fail the set-up: of five announced layers four
        // are gathered.
        if (index == 4)
            return false;
        series = index == 3 ? duplicate : known[index];
        study = docfix::MakeStudy();
        return true;
    };
    auto first = Layer("g", 2, 5, "0");
    ASSERT_TRUE(stack.InitializeFromSeries(true, docfix::MakePatient(), docfix::MakeStudy(), first));
    // The group announces five layers; index 2 isn't asked for because the opening layer already
    // has it.
    EXPECT_EQ(asked, (std::vector<int>{0, 1, 3, 4}));
    ASSERT_EQ(stack.GetItemCount(), 4);
    // Sorted by index in group; the layer the stack opened with stays active.
    std::vector<int> order;
    for (int i = 0; i < stack.GetItemCount(); ++i) {
        std::string guid;
        int index = 0, count = 0;
        GetImageGroup(stack.GetItem(i).Image->info, guid, index, count);
        order.push_back(index);
    }
    // Sorted by the index in the image and not by the one asked for, otherwise the duplicate would
    // stand behind index 2. Both layers with index 1 stay.
    EXPECT_EQ(order, (std::vector<int>{0, 1, 1, 2}));
    // The opening layer was there first but now stands at position 3, so the active index has to
    // follow the sort.
    EXPECT_EQ(stack.GetSeriesGuidText(), first->GetGuid().GetString());
    // Only the active layer's view is visible.
    for (int i = 0; i < stack.GetItemCount(); ++i)
        EXPECT_EQ(stack.ViewAt(i)->Visible, i == stack.GetActiveIndex()) << i;
    EXPECT_EQ(stack.GetImageGroupName(), "g");
    EXPECT_EQ(stack.GetImageGroupViewMode(), 1);
    EXPECT_TRUE(stack.HasCapability(fac_ToggleImageGroupViewMode));
    EXPECT_FALSE(stack.HasCapability(fac_ToggleMarkers));
    EXPECT_FALSE(stack.HasCapability(fac_FilterUnsharpMasking3));
    EXPECT_FALSE(stack.HasCapability(fac_UpdateFiducialCalibData));
}

// A failing layer doesn't stop the run: layers 0 and 2 throw, layer 1 is still filtered, and code
// 8 comes three times for the three layers.
TEST(StackImageDocument, OneFilterErrorPerFailingLayer)
{
    FakeStack stack;
    stack.OnRetrieveImages = [&](TRQImageDocument*, const std::string&, int index, CSafePtr<CStudy>&,
                                 CSafePtr<CImageSeries>& series, CSafePtr<CImage>&, IRQDocumentView*&,
                                 TRQImageDocument*&) {
        series = Layer("g", index, 3, "1");
        return true;
    };
    ASSERT_TRUE(stack.InitializeFromSeries(true, {}, docfix::MakeStudy(), Layer("g", 0, 3, "0")));
    ASSERT_EQ(stack.GetItemCount(), 3);
    stack.ViewAt(0)->ThrowOnFilter = true;
    stack.ViewAt(2)->ThrowOnFilter = true;
    stack.states.clear();
    stack.ApplyFilter(11);
    ASSERT_EQ(stack.errors.size(), 2u);
    for (const auto& e : stack.errors) {
        EXPECT_EQ(e.ErrorMessage.Message, "Unexpected error occurred while filtering.");
        EXPECT_EQ(e.ErrorMessage.Function, "ApplyFilterToImage");
        EXPECT_EQ(e.ErrorMessage.Component, "TRQImageStackForm");
    }
    EXPECT_EQ(stack.ViewAt(1)->Count("ApplyFilter"), 1);
    EXPECT_FALSE(stack.IsFiltering());
    EXPECT_EQ(std::count(stack.states.begin(), stack.states.end(), 8), 3);
}

// Inversion and pixel correction go to both views, the drawing colour just to the active one, so
// layer 1 keeps 0xFF0000.
TEST(StackImageDocument, SettersOnEveryLayerOrTheActiveOne)
{
    FakeStack stack;
    stack.OnRetrieveImages = [&](TRQImageDocument*, const std::string&, int index, CSafePtr<CStudy>&,
                                 CSafePtr<CImageSeries>& series, CSafePtr<CImage>&, IRQDocumentView*&,
                                 TRQImageDocument*&) {
        series = Layer("g", index, 2, "1");
        return true;
    };
    ASSERT_TRUE(stack.InitializeFromSeries(true, {}, docfix::MakeStudy(), Layer("g", 0, 2, "0")));
    ASSERT_EQ(stack.GetItemCount(), 2);
    stack.SetInverted(true);
    stack.SetDrawingColor(0x00FF00);
    EXPECT_TRUE(stack.ViewAt(0)->Inverted && stack.ViewAt(1)->Inverted);
    EXPECT_EQ(stack.ViewAt(0)->DrawingColor, 0x00FF00u);
    EXPECT_EQ(stack.ViewAt(1)->DrawingColor, 0xFF0000u);
    stack.states.clear();
    stack.SetBadPixelCorrection(true);
    EXPECT_EQ(stack.states, std::vector<int>{19});
    EXPECT_TRUE(stack.ViewAt(1)->BadPixel);
    // Changing the active layer copies the windowing and shows only it.
    stack.SetActiveItem(1);
    EXPECT_EQ(stack.GetActiveIndex(), 1);
    EXPECT_TRUE(stack.ViewAt(1)->Visible);
    EXPECT_FALSE(stack.ViewAt(0)->Visible);
    EXPECT_EQ(stack.ViewAt(1)->LutCopies, 2);  // once when gathered, once when activated
    stack.SetFitToView(false);
    EXPECT_TRUE(stack.HasCapability(fac_PanTool));
    EXPECT_FALSE(stack.ViewAt(0)->Fit);
}

// The views here aren't layers; the stack is empty and lends just its copy method. The first flag
// selects the orientation and the second the filters, as the two halves of the test show.
TEST(StackImageDocument, CopyingViewSettingsRefiltersOnlyChangedFilters)
{
    FakeStack stack;
    FakeDocumentView source, target;
    source.Current = docfix::MakeImage("panorama");
    target.Current = docfix::MakeImage("panorama");
    source.FiltersXml = "<filters><filter_count>1</filter_count></filters>";
    target.FiltersXml = source.FiltersXml;
    int refilters = 0;
    stack.CopyViewSettings(&target, &source, false, true, false);
    EXPECT_EQ(target.FiltersXml, source.FiltersXml);
    // Only a different filter list is set (which re-filters the target).
    class Recording : public FakeDocumentView {
    public:
        // A pointer, because a member of a local class can't use the test's local variable
        // refilters directly.
        int* count = nullptr;
        void SetFiltersXml(const std::string& xml) override
        {
            ++*count;
            FakeDocumentView::SetFiltersXml(xml);
        }
    } recording;
    recording.count = &refilters;
    recording.Current = docfix::MakeImage("panorama");
    recording.FiltersXml = source.FiltersXml;
    stack.CopyViewSettings(&recording, &source, false, true, false);
    // Equal lists skip the setter altogether; after the list is changed, one copy makes exactly
    // one call.
    EXPECT_EQ(refilters, 0);
    recording.FiltersXml = "<filters><filter_count>0</filter_count></filters>";
    stack.CopyViewSettings(&recording, &source, false, true, false);
    EXPECT_EQ(refilters, 1);
    // Orientation: a quarter turn and a left-right mirror take one turn and one mirror.
    source.Orientation = 4 | 1;
    recording.Orientation = 0;
    recording.Calls.clear();
    stack.CopyViewSettings(&recording, &source, true, false, false);
    // The target goes from 0 to 5 (4 | 1). The order is part of the check because a quarter turn
    // and a mirror give a different picture when swapped.
    EXPECT_EQ(recording.Calls, (std::vector<std::string>{"RotateLeft", "FlipHorizontal"}));
}

// The report made while loading leaves the series saved; the same call after set-up turns the
// status to changed and makes saving available.
TEST(StackImageDocument, ImageModifiedDuringSetUpIsIgnored)
{
    FakeStack stack;
    auto series = Layer("", 0, 0, "0");
    ASSERT_TRUE(stack.InitializeFromSeries(false, {}, docfix::MakeStudy(), series));
    EXPECT_EQ(stack.GetItemCount(), 1);
    EXPECT_EQ(GetSeriesSaveStatus(series->GetInfo()), rqsvSaved);
    EXPECT_FALSE(stack.HasCapability(fac_SaveImage));
    stack.SetFormActive(true);
    stack.ViewImageModified(stack.ViewAt(0));
    EXPECT_EQ(GetSeriesSaveStatus(series->GetInfo()), rqsvChanged);
    EXPECT_EQ(stack.GetSaveStatus(), rqsvChanged);
    EXPECT_TRUE(stack.HasCapability(fac_SaveImage));
}

// A change of the active layer's picture gives the navigator a new picture
// (code 5) while the form is active; an inactive form reports only its state.
TEST(StackImageDocument, ImageModifiedRefreshesTheNavigatorOfTheActiveForm)
{
    FakeStack stack;
    auto series = Layer("", 0, 0, "0");
    ASSERT_TRUE(stack.InitializeFromSeries(false, {}, docfix::MakeStudy(), series));
    stack.SetFormActive(true);
    // Cleared after the activation, so that codes raised by that switch can't satisfy the search
    // for 5.
    stack.states.clear();
    stack.ViewImageModified(stack.ViewAt(0));
    EXPECT_NE(std::find(stack.states.begin(), stack.states.end(), 5), stack.states.end());
    EXPECT_NE(std::find(stack.states.begin(), stack.states.end(), 10), stack.states.end());
    stack.SetFormActive(false);
    stack.states.clear();
    stack.ViewImageModified(stack.ViewAt(0));
    EXPECT_EQ(std::find(stack.states.begin(), stack.states.end(), 5), stack.states.end());
}

// The caption shows the distance "2" with a sign and one decimal, as (+2.0), whereas the exported
// file names keep the digits as given.
TEST(StackImageDocument, CaptionAsPanoramaWithLayerDistance)
{
    FakeStack stack;
    auto series = Layer("g", 0, 1, "2");
    SetAttr(series->GetImage(0)->info, "device_data", "cbct_source_id", "3");
    ASSERT_TRUE(stack.InitializeFromSeries(false, {}, docfix::MakeStudy(), series));
    EXPECT_EQ(stack.GetCaption().rfind("DO3Z Panoramic image (+2.0)  ", 0), 0u) << stack.GetCaption();
}

// Layer 0 is saved and layer 1 unsaved, so one question has to cover a mixed stack. Accepting it
// marks both series, and with the marks in place the second query asks nothing.
TEST(StackImageDocument, CloseQuestionAsksOnceForUnsavedLayers)
{
    FakeStack stack;
    stack.OnRetrieveImages = [&](TRQImageDocument*, const std::string&, int index, CSafePtr<CStudy>&,
                                 CSafePtr<CImageSeries>& series, CSafePtr<CImage>&, IRQDocumentView*&,
                                 TRQImageDocument*&) {
        series = Layer("g", index, 2, "1", "unsaved");
        SetSeriesReceivedFrom(series->GetInfo(), rqcsZORV);
        return true;
    };
    ASSERT_TRUE(stack.InitializeFromSeries(true, {}, docfix::MakeStudy(), Layer("g", 0, 2, "0")));
    std::vector<int> buttons;
    docmsg::SetMessageFunction([&](const std::string&, int, int b) {
        buttons.push_back(b);
        return docmsg::ResultOk;
    });
    stack.OnIsDatabaseConnected = [](TRQImageDocument*) { return false; };
    int released = 0;
    stack.OnReleaseSeries = [&](TRQImageDocument*, const CSafePtr<CImageSeries>&) {
        ++released;
        return true;
    };
    EXPECT_TRUE(stack.QuerySaveChanges());
    // The message function stays set beyond this test, and the one installed above refers to the
    // local buttons vector. It has to be removed before the test ends, or a later question would
    // write to a dead variable.
    docmsg::SetMessageFunction({});
    EXPECT_EQ(buttons, std::vector<int>{docmsg::Ok | docmsg::Cancel});
    EXPECT_EQ(released, 0);
    for (int i = 0; i < stack.GetItemCount(); ++i)
        EXPECT_TRUE(IsSeriesClosingAccepted(stack.GetItem(i).Series->GetInfo()));
    // Now all accepted: no question.
    EXPECT_TRUE(stack.QuerySaveChanges());
    EXPECT_EQ(buttons.size(), 1u);
}

TEST(StackImageDocument, SaveDialogEditsReachOnlyTheSavedLayersView)
{
    FakeStack stack;
    stack.OnRetrieveImages = [&](TRQImageDocument*, const std::string&, int index, CSafePtr<CStudy>& study,
                                 CSafePtr<CImageSeries>& series, CSafePtr<CImage>&, IRQDocumentView*&,
                                 TRQImageDocument*&) {
        study = docfix::MakeStudy();
        series = Layer("g", index, 2, "1", "changed");
        return true;
    };
    ASSERT_TRUE(stack.InitializeFromSeries(true, {}, docfix::MakeStudy(), Layer("g", 0, 2, "0", "changed")));
    ASSERT_EQ(stack.GetItemCount(), 2);
    // Each view shows a working copy beside the series image the dialog edits.
    for (int i = 0; i < 2; ++i) {
        FakeDocumentView* view = stack.ViewAt(i);
        view->Original = view->Current;
        view->Current = view->Original->Clone();
        // The clone gets a metadata tree of its own. If it shared the tree with the series image,
        // the dialog's edit would show up in the view without being copied, and the test would
        // prove nothing.
        view->Current->info = CSafePtr<CXmlTreeNode>(new CXmlTreeNode(*view->Original->info));
    }
    bool accept = true;
    // Captures accept by reference, so one handler serves both outcomes. It edits the series image
    // even when it refuses, which is what makes the refused case worth checking.
    stack.OnExecuteSaveDialog = [&](TRQImageDocument*, const CSafePtr<CImageSeries>& series, bool& changed) {
        SetImageNotes(series->GetImage(0)->info, "edited");
        changed = true;
        return accept;
    };
    int updates = 0;
    stack.OnUpdateSeries = [&](TRQImageDocument*, const CSafePtr<CImageSeries>&) { return ++updates, true; };

    const auto second = stack.GetItem(1).Series;
    EXPECT_TRUE(stack.DoImageSave(0, second));
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(GetImageNotes(stack.ViewAt(1)->Current->info), "edited");
    EXPECT_EQ(GetImageNotes(stack.ViewAt(0)->Current->info), "");

    // A refused dialog copies nothing and saves nothing.
    SetImageNotes(stack.ViewAt(0)->Current->info, "working");
    accept = false;
    EXPECT_FALSE(stack.DoImageSave(0, stack.GetItem(0).Series));
    // The series image of layer 0 now reads "edited", so "working" shows that the refused edit
    // wasn't carried into the view.
    EXPECT_EQ(GetImageNotes(stack.ViewAt(0)->Current->info), "working");
    EXPECT_EQ(updates, 1);
}

}  // namespace

namespace {

TEST(StackImageDocument, GraphicEventsOfTheLayerViews)
{
    FakeStack stack;
    stack.OnRetrieveImages = [&](TRQImageDocument*, const std::string&, int index, CSafePtr<CStudy>&,
                                 CSafePtr<CImageSeries>& series, CSafePtr<CImage>&, IRQDocumentView*&,
                                 TRQImageDocument*&) {
        series = Layer("g", index, 2, "1");
        return true;
    };
    ASSERT_TRUE(stack.InitializeFromSeries(true, {}, docfix::MakeStudy(), Layer("g", 0, 2, "0")));
    ASSERT_EQ(stack.GetItemCount(), 2);
    const int active = stack.GetActiveIndex();
    FakeDocumentView* shown = stack.ViewAt(active);
    FakeDocumentView* hidden = stack.ViewAt(1 - active);

    // Selection changes count only for the shown layer of the active window.
    stack.states.clear();
    // Being the shown layer isn't enough: the form is inactive, so nothing is raised until
    // SetFormActive(true).
    stack.ViewGraphicSelectionChanged(shown);
    EXPECT_TRUE(stack.states.empty());
    stack.SetFormActive(true);
    stack.states.clear();
    stack.ViewGraphicSelectionChanged(hidden);
    EXPECT_TRUE(stack.states.empty());
    stack.ViewGraphicSelectionChanged(shown);
    EXPECT_EQ(stack.states, (std::vector<int>{21, 22, 29}));

    // A calibration is written into the shown layer's image only.
    shown->Calls.clear();
    hidden->Calls.clear();
    stack.ViewCalibrate(hidden);
    EXPECT_TRUE(hidden->Calls.empty());
    stack.ViewCalibrate(shown);
    EXPECT_EQ(shown->Calls, std::vector<std::string>{"UpdateImageXml"});

    // Closing the text or calibration dialog ends those tools; an added
    // graphic ends every other tool.
    std::vector<int> requested;
    stack.OnRequestActiveTool = [&](TRQImageDocument*, int tool) { requested.push_back(tool); };
    struct Row {
        int tool;
        bool afterDialog;
        bool afterAdded;
    };
    // Text and Calibrate end when their dialog closes and survive an added graphic; Line is the
    // reverse. Point asks for Point again after an added graphic, so the request is made even when
    // that tool is already set.
    for (const Row& row : {Row{rqtool::Text, true, false}, Row{rqtool::Calibrate, true, false},
                           Row{rqtool::Point, false, true}, Row{rqtool::Line, false, true}}) {
        // The handler just records the request and switches no tool, so the tool is set by hand in
        // each round, on both views, and the outcome doesn't depend on which view is asked.
        for (auto& view : stack.views)
            view->Tool = row.tool;
        requested.clear();
        stack.ViewOverlayDialogClosed();
        EXPECT_EQ(requested, row.afterDialog ? std::vector<int>{rqtool::Point} : std::vector<int>{}) << row.tool;
        requested.clear();
        stack.ViewGraphicAdded();
        EXPECT_EQ(requested, row.afterAdded ? std::vector<int>{rqtool::Point} : std::vector<int>{}) << row.tool;
    }
}

}  // namespace
