/*
 * Exercises the document base class mostly without any view, by binding its event handlers to
 * lambdas and comparing answers, output parameters and call counts. A recurring pattern is to ask
 * first with no handler bound, where a neutral answer is expected, and then with one, where the
 * handler's values must come through unchanged. Output variables are often preset to something
 * other than the expected result, so that a call which forgets to write them is noticed. The
 * single and stack windows appear only where their answers to slice and tomography questions must
 * be neutral too.
 */
#include "documents/RQImageDocument.h"
#include "documents/RQSingleImageDocument.h"
#include "documents/RQStackImageDocument.h"

#include "DocumentFixtures.h"
#include "image/ImageSeries.h"

#include <gtest/gtest.h>

namespace {

// The base with a settable active tool.
class ToolDocument : public TRQImageDocument {
public:
    // Set by the test in place of the tool a view would report.
    int Tool = 0;
    int GetActiveTool() override { return Tool; }
    // Keeps the requested types instead of filtering, so the tests see what reaches ApplyFilter
    // and in which order.
    std::vector<int> Filters;
    void ApplyFilter(int type) override { Filters.push_back(type); }
};

TEST(ImageDocument, CapabilityCodesOutsideTheTableAreNeverStored)
{
    TRQImageDocument doc;
    int reports = 0;
    doc.OnCapabilitiesChanged = [&](TRQImageDocument*) { ++reports; };
    // 126 and -1 lie just outside the valid codes 0 to 125. Neither may be stored nor cause a
    // report.
    doc.SetCapability(126, true);
    doc.SetCapability(-1, true);
    EXPECT_FALSE(doc.HasCapability(126));
    EXPECT_EQ(reports, 0);
    doc.SetCapability(5, true);
    // Repeating a value is no change: two calls, but one report.
    doc.SetCapability(5, true);
    EXPECT_TRUE(doc.HasCapability(5));
    EXPECT_EQ(reports, 1);
}

TEST(ImageDocument, AnUpdateReportsOnceAtItsOutermostEnd)
{
    TRQImageDocument doc;
    int reports = 0;
    doc.OnCapabilitiesChanged = [&](TRQImageDocument*) { ++reports; };
    // An end without a begin must be ignored, not counted. If it took the nesting depth to -1, the
    // two begins below would only reach 1, and the first end would report too early.
    doc.EndCapabilityUpdate();
    EXPECT_EQ(reports, 0);
    doc.BeginCapabilityUpdate();
    doc.BeginCapabilityUpdate();
    doc.SetCapability(1, true);
    // Undoes the pending code 1 within the same update, so only code 2 is left when the single
    // report is made.
    doc.ClearCapabilities();
    doc.SetCapability(2, true);
    doc.EndCapabilityUpdate();
    // The inner end only closes one of two levels, so nothing is reported yet.
    EXPECT_EQ(reports, 0);
    doc.EndCapabilityUpdate();
    EXPECT_EQ(reports, 1);
    EXPECT_TRUE(doc.HasCapability(2));
    EXPECT_FALSE(doc.HasCapability(1));
}

TEST(ImageDocument, NeutralAnswersWithoutHandlers)
{
    TRQImageDocument doc;
    int size = 0;
    std::uint32_t background = 0;
    // Returns false and still fills in usable defaults, overwriting the zeros passed in.
    EXPECT_FALSE(doc.GetPrintSettings(size, background));
    EXPECT_EQ(size, 1024);
    EXPECT_EQ(background, 0xFFFFFFu);
    EXPECT_FALSE(doc.HasReconstructionTasks("x"));
    EXPECT_EQ(doc.GetSoftwareVersion(), "");
    EXPECT_EQ(doc.TranslateFilterName("Median"), "Median");
    // Starts with a real map so that the null check afterwards proves the refusal empties the
    // pointer.
    TColorMapPtr map(new CColorMap());
    EXPECT_FALSE(doc.GetDefaultColorMap(map));
    EXPECT_EQ(map.Get(), nullptr);
    // Starts as true, so the later check shows that the call itself clears it.
    bool changed = true;
    EXPECT_FALSE(doc.ExecuteSaveDialog({}, changed));
    EXPECT_FALSE(changed);
    EXPECT_EQ(doc.GetImageCount(), 0);
    EXPECT_EQ(doc.GetMatrixSize(), (TRQFormPoint{1, 1}));
    EXPECT_EQ(doc.GetSensorImageSetName(), "Zenta");
    EXPECT_EQ(doc.GetFilterStateText(), "Unfiltered");
}

TEST(ImageDocument, ToolKinds)
{
    ToolDocument doc;
    struct Row { int tool; bool drawing, measurement, implant, roi; };
    // The kinds are not contiguous ranges: 17 is an implant tool although 12 and 18 on either side
    // measure, and 19 belongs to no kind although 18 and 20 do.
    for (const Row& row : {Row{8, true, false, false, false}, Row{15, true, false, false, false},
                           Row{12, false, true, false, false}, Row{18, false, true, false, false},
                           Row{17, false, false, true, false}, Row{24, false, false, false, true},
                           Row{20, false, false, false, true}, Row{19, false, false, false, false},
                           Row{0, false, false, false, false}}) {
        doc.Tool = row.tool;
        EXPECT_EQ(doc.IsDrawingToolActive(), row.drawing) << row.tool;
        EXPECT_EQ(doc.IsMeasurementToolActive(), row.measurement) << row.tool;
        EXPECT_EQ(doc.IsImplantToolActive(), row.implant) << row.tool;
        EXPECT_EQ(doc.IsRoiToolActive(), row.roi) << row.tool;
    }
}

TEST(ImageDocument, AutoOperationsMapToFilters)
{
    ToolDocument doc;
    int type = -1;
    // A known operation keeps its number as the filter type. 18 is the first refused value tested,
    // and it sets the output to 0 instead of leaving the earlier 17.
    EXPECT_TRUE(TRQImageDocument::AutoOperationToFilter(17, type));
    EXPECT_EQ(type, 17);
    EXPECT_FALSE(TRQImageDocument::AutoOperationToFilter(18, type));
    EXPECT_EQ(type, 0);
    EXPECT_FALSE(doc.ApplyAutoOperation(18));
    EXPECT_TRUE(doc.ApplyAutoOperation(11));
    // Holding just 11 shows that the refused operation 18 never got as far as ApplyFilter.
    EXPECT_EQ(doc.Filters, std::vector<int>{11});
}

TEST(ImageDocument, PresetDisplaySettings)
{
    TRQImageDocument doc;
    // Captured by reference, so changing it further down also changes what the bound handler
    // answers.
    bool answer = true;
    doc.OnGetDefaultDisplaySettings = [&](TRQImageDocument*, int, const CSafePtr<CImage>&, TRQDisplaySettings& s) {
        s.Brightness = 7;
        s.LogarithmOffset = 9;
        return answer;
    };
    struct Row { int preset; int base; double squeeze; };
    // Presets 2, 3 and 4 share base operation 2 and differ only in the squeeze of 0, 0.2 and 0.4.
    for (const Row& row : {Row{0, 0, 0.0}, Row{1, 1, 0.0}, Row{2, 2, 0.0}, Row{3, 2, 0.2}, Row{4, 2, 0.4}}) {
        TRQDisplaySettings s;
        EXPECT_TRUE(doc.GetPresetDisplaySettings(row.preset, s, {}));
        EXPECT_EQ(s.BaseOperation, row.base) << row.preset;
        EXPECT_DOUBLE_EQ(s.Squeeze, row.squeeze) << row.preset;
        // The handler wrote 9, so a successful call resets the offset after the event; the
        // brightness of 7 passes through.
        EXPECT_EQ(s.LogarithmOffset, 0);
        EXPECT_EQ(s.Brightness, 7);
    }
    answer = false;
    TRQDisplaySettings s;
    // A value none of the presets sets, so a write after the refused event would show.
    s.BaseOperation = 5;
    EXPECT_FALSE(doc.GetPresetDisplaySettings(3, s, {}));
    EXPECT_EQ(s.BaseOperation, 5);
    EXPECT_EQ(s.LogarithmOffset, 9);  // what the event wrote stays
    EXPECT_FALSE(doc.ApplyDefaultDisplaySettings(s, {}));  // no image
}

TEST(ImageDocument, FilterXmlToText)
{
    TRQImageDocument doc;
    doc.OnTranslateFilterName = [](TRQImageDocument*, const std::string& name, std::string& out) {
        // An empty translation, unlike an answer of false, means that the filter is to be left out
        // of the text.
        out = name == "Hidden" ? "" : "T:" + name;
        return true;
    };
    EXPECT_EQ(doc.FilterXmlToText("<filters/>"), "");
    EXPECT_EQ(doc.FilterXmlToText(""), "");
    // The count is 4 but index 1 has no container, and index 3 translates to nothing. The gap must
    // not end the walk, so indexes 0 and 2 remain.
    const std::string xml =
        "<filters><filter_count>4</filter_count>"
        "<filter_operation_container index=\"0\"><filter_operation><filter_name>Median</filter_name>"
        "</filter_operation></filter_operation_container>"
        "<filter_operation_container index=\"2\"><filter_operation><filter_name>Emboss</filter_name>"
        "</filter_operation></filter_operation_container>"
        "<filter_operation_container index=\"3\"><filter_operation><filter_name>Hidden</filter_name>"
        "</filter_operation></filter_operation_container></filters>";
    // The line break stands between names only: neither the gap nor the hidden filter leaves an
    // empty line or a trailing break.
    EXPECT_EQ(doc.FilterXmlToText(xml), "T:Median\r\nT:Emboss");
}

TEST(ImageDocument, DatabaseIdsAreAskedOncePerSeriesAndKind)
{
    TRQImageDocument doc;
    int asked = 0;
    doc.OnGetDatabaseID = [&](TRQImageDocument*, int kind, const CSafePtr<CImageSeries>&, int& id) {
        ++asked;
        // Makes the answer depend on the kind: kind 1 gives 101 and kind 2 gives 102, so a
        // mixed-up cache entry would show.
        id = 100 + kind;
        return true;
    };
    auto series = docfix::MakeSeries(docfix::MakeImage("intra"));
    int id = 0;
    // A null series is refused before the handler is asked; otherwise the count below would be 2
    // instead of 1.
    EXPECT_FALSE(doc.GetDatabaseID(1, {}, id));
    EXPECT_TRUE(doc.GetDatabaseID(1, series, id));
    // Answered from what the document remembered for this series and kind, without another event.
    EXPECT_TRUE(doc.GetDatabaseID(1, series, id));
    EXPECT_EQ(id, 101);
    EXPECT_EQ(asked, 1);
    // Same series but another kind, so the handler has to be asked again.
    EXPECT_TRUE(doc.GetDatabaseID(2, series, id));
    EXPECT_EQ(id, 102);
    EXPECT_EQ(asked, 2);
}

TEST(ImageDocument, CloseQueryAndSettingsHooks)
{
    TRQImageDocument doc;
    int accepted = 0, active = 0;
    doc.OnCloseAccepted = [&](TRQImageDocument*) { ++accepted; };
    doc.OnFormActiveChanged = [&](TRQImageDocument*) { ++active; };
    // A refused query must leave the accepted flag off and raise no event, which is why one
    // acceptance is counted in the end.
    EXPECT_FALSE(doc.CloseQuery(false));
    EXPECT_FALSE(doc.GetCloseAccepted());
    EXPECT_TRUE(doc.CloseQuery(true));
    EXPECT_TRUE(doc.GetCloseAccepted());
    EXPECT_EQ(accepted, 1);
    doc.SetFormActive(true);
    // Activating an already active form is no change and is not reported again.
    doc.SetFormActive(true);
    EXPECT_EQ(active, 1);
}

TEST(ImageDocument, EnvironmentRequestsAnswerNeutrallyUnboundAndPassThroughBound)
{
    TRQImageDocument doc;
    auto series = docfix::MakeSeries(docfix::MakeImage("intra"));
    auto image = series->GetImage(0);
    std::string text = "kept";
    // Preset to a real document so that the null checks prove a failed search clears the pointer.
    // It is set again before the second search, as the first has already emptied it.
    TRQImageDocument* form = &doc;
    double w = 0, h = 0;
    // Unbound: false, 0, no form.
    EXPECT_FALSE(doc.GetVTStudyText("vt", text));
    EXPECT_FALSE(doc.GetAssociatedPanorama("vt", text));
    EXPECT_FALSE(doc.AssociatePanorama("vt", text));
    EXPECT_FALSE(doc.RemovePanoramaAssociation("vt"));
    EXPECT_FALSE(doc.IsReconstructionServerReady(1));
    EXPECT_FALSE(doc.GetAutoRecoProgramGuid(text));
    EXPECT_FALSE(doc.StartReconstructionTask("s", "p", "srv", "t"));
    EXPECT_FALSE(doc.FindOpenedImage("i", text));
    EXPECT_FALSE(doc.GetActiveStudyGuid(text));
    EXPECT_FALSE(doc.IsSeriesOpenElsewhere("s"));
    EXPECT_FALSE(doc.FindSeriesForm("s", form));
    EXPECT_EQ(form, nullptr);
    form = &doc;
    EXPECT_FALSE(doc.FindStudyForm("s", form));
    EXPECT_EQ(form, nullptr);
    EXPECT_FALSE(doc.CloseSeriesElsewhere("s"));
    EXPECT_FALSE(doc.IsSeriesLocked(series));
    EXPECT_FALSE(doc.MoveStudyData({}, {}));
    EXPECT_FALSE(doc.CaptureCommand(3));
    EXPECT_FALSE(doc.SaveFullMouthSeries({}));
    EXPECT_FALSE(doc.StoreCapturedImage(image));
    EXPECT_FALSE(doc.CanProcessImage(image));
    EXPECT_FALSE(doc.GetDefaultCalibration(image, w, h));
    EXPECT_EQ(doc.GetDefaultSliceSumThicknessMode(), 0);
    // All three start as true; without a handler each must be written back to false.
    bool m = true, l = true, b = true;
    doc.GetSliceScoutOptions(m, l, b);
    EXPECT_FALSE(m || l || b);
    std::vector<std::string> a, c, d, files;
    EXPECT_FALSE(doc.GetVTStudyInfo("vt", a, c, d, text, text));
    TRQExportParams params;
    EXPECT_FALSE(doc.RequestSeriesRawDataExport("s", params, {}, files, {}, {}));
    EXPECT_FALSE(doc.CanDropImage(nullptr));
    EXPECT_FALSE(doc.DropImage(nullptr));

    // Bound: the handler's answer and values, the document as sender.
    std::vector<std::string> calls;
    doc.OnFindSeriesForm = [&](TRQImageDocument* sender, const std::string& guid, TRQImageDocument*& found) {
        calls.push_back("series " + guid);
        // Hands back the sender, so the later comparison with the document checks both the sender
        // argument and the returned form.
        found = sender;
        return true;
    };
    doc.OnGetVTStudyText = [&](TRQImageDocument*, const std::string& guid, std::string& answer) {
        answer = "study " + guid;
        return true;
    };
    doc.OnStartReconstructionTask = [&](TRQImageDocument*, const std::string& s, const std::string& p,
                                        const std::string& srv, const std::string& t) {
        // Joins the four texts in parameter order. "s", "p", "srv", "t" must give "spsrvt", and
        // any two exchanged on the way would change the result.
        calls.push_back(s + p + srv + t);
        return true;
    };
    doc.OnGetDefaultCalibration = [&](TRQImageDocument*, const CSafePtr<CImage>& asked, double& pw, double& ph) {
        // Compares pointers: the handler must receive the very image asked about, not a copy.
        EXPECT_EQ(asked.Get(), image.Get());
        pw = 0.02;
        ph = 0.03;
        return true;
    };
    // Answers by value, so both outcomes, 3 accepted and 4 refused, are seen to pass through.
    doc.OnCaptureCommand = [&](TRQImageDocument*, int command) { return command == 3; };
    doc.OnGetVTStudyInfo = [&](TRQImageDocument*, const std::string& guid, std::vector<std::string>& first,
                               std::vector<std::string>&, std::vector<std::string>&, std::string& reference,
                               std::string&) {
        // Only some outputs are written; the ones checked later are the first list and the
        // reference, which must not land in a neighbouring parameter of the same type.
        first = {guid};
        reference = "ref";
        return true;
    };
    int drops = 0;
    // The comma expression counts the call first and then answers whether the source was null, so
    // the null has to arrive unchanged.
    doc.OnDropImage = [&](TRQImageDocument*, IRQDocumentView* source) { return ++drops, source == nullptr; };
    doc.OnGetDefaultSliceSumThicknessMode = [](TRQImageDocument*) { return 2; };
    // Leaves the middle option alone, so it must come out false while the outer two are true.
    doc.OnGetSliceScoutOptions = [](TRQImageDocument*, bool& meas, bool&, bool& marks) { meas = marks = true; };
    form = nullptr;
    EXPECT_TRUE(doc.FindSeriesForm("g1", form));
    EXPECT_EQ(form, &doc);
    EXPECT_TRUE(doc.GetVTStudyText("v", text));
    EXPECT_EQ(text, "study v");
    EXPECT_TRUE(doc.StartReconstructionTask("s", "p", "srv", "t"));
    EXPECT_TRUE(doc.GetDefaultCalibration(image, w, h));
    EXPECT_EQ(w, 0.02);
    EXPECT_EQ(h, 0.03);
    EXPECT_TRUE(doc.CaptureCommand(3));
    EXPECT_FALSE(doc.CaptureCommand(4));
    EXPECT_EQ(doc.GetDefaultSliceSumThicknessMode(), 2);
    doc.GetSliceScoutOptions(m, l, b);
    EXPECT_TRUE(m && !l && b);
    // Only two of the handlers write to this list, so two entries are expected although more
    // requests were made.
    EXPECT_EQ(calls, (std::vector<std::string>{"series g1", "spsrvt"}));
    std::string reference, panorama;
    EXPECT_TRUE(doc.GetVTStudyInfo("vt9", a, c, d, reference, panorama));
    EXPECT_EQ(a, std::vector<std::string>{"vt9"});
    EXPECT_EQ(reference, "ref");
    EXPECT_TRUE(doc.DropImage(nullptr));
    EXPECT_EQ(drops, 1);
}

TEST(ImageDocument, ImplantSelectionClearsTheNodeFirst)
{
    TRQImageDocument doc;
    CSafePtr<CXmlTreeNode> implant(new CXmlTreeNode("implant"));
    implant->ParseXml("<implant><Attribute name=\"displayname\">old</Attribute></implant>");
    int area = -1;
    // With no handler the selection fails, yet the node is already emptied and the area is set to
    // 0. A caller that needs the old implant must keep it before calling.
    EXPECT_FALSE(doc.SelectImplantForGraphic(implant, area));
    // The node itself stays; only its content is removed.
    ASSERT_TRUE(implant.Get());
    EXPECT_EQ(implant->GetAttributeChildValue("displayname"), "");
    EXPECT_EQ(area, 0);
    doc.OnSelectImplant = [](TRQImageDocument*, CSafePtr<CXmlTreeNode>& node) {
        // Checked inside the handler, since only here can it be seen that clearing comes before
        // asking. It holds for a node created by the document as well.
        EXPECT_EQ(node->GetAttributeChildValue("displayname"), "");
        node->ParseXml("<implant><Attribute name=\"displayname\">chosen</Attribute></implant>");
        return true;
    };
    // A null pointer is allowed: the document creates the node before raising the event, otherwise
    // the handler would have nothing to parse into.
    CSafePtr<CXmlTreeNode> empty;
    EXPECT_TRUE(doc.SelectImplant(empty));
    ASSERT_TRUE(empty.Get());
    EXPECT_EQ(empty->GetAttributeChildValue("displayname"), "chosen");
}

// An overlay graphic that records the implant handed to it.
struct FakeGraphic : IRQDocumentGraphic {
    bool Implant = true;
    CSafePtr<CXmlTreeNode> Xml;
    // Counts the handovers, which tells a graphic that was given its old content again from one
    // that was not touched.
    int Handed = 0;
    bool IsImplant() const override { return Implant; }
    CSafePtr<CXmlTreeNode> GetImplantXml() const override { return Xml; }
    void SetImplantXml(const CSafePtr<CXmlTreeNode>& implant) override
    {
        ++Handed;
        Xml = implant;
    }
};

TEST(ImageDocument, ImplantGraphicsTakeTheChosenImplant)
{
    // Builds a separate node per call, so no two rows share an implant.
    const auto named = [](const std::string& name) {
        CSafePtr<CXmlTreeNode> node(new CXmlTreeNode());
        node->ParseXml("<implant><Attribute name=\"displayname\">" + name + "</Attribute></implant>");
        return node;
    };
    struct Row {
        const char* name;
        bool implant;
        bool bound;
        bool chosen;
        // Expected number of handler calls: 0 either because none is bound or because the graphic
        // is not an implant and the question must not be raised.
        int asked;
        bool answer;
        std::string shown;
    };
    // The last row would choose an implant if asked; it must still keep "old", as the kind of
    // graphic is checked first.
    const Row rows[] = {
        {"no handler", true, false, false, 0, false, "old"},
        {"dialog cancelled", true, true, false, 1, false, "old"},
        {"implant chosen", true, true, true, 1, true, "new"},
        {"not an implant", false, true, true, 0, false, "old"},
    };
    for (const Row& row : rows) {
        // A fresh document per row, so a handler bound for one row cannot answer in the next.
        TRQImageDocument doc;
        int asked = 0;
        if (row.bound)
            doc.OnSelectImplant = [&](TRQImageDocument* sender, CSafePtr<CXmlTreeNode>& node) {
                EXPECT_EQ(sender, &doc);
                ++asked;
                if (row.chosen)
                    node->ParseXml("<implant><Attribute name=\"displayname\">new</Attribute></implant>");
                return row.chosen;
            };
        FakeGraphic graphic;
        graphic.Implant = row.implant;
        graphic.Xml = named("old");
        // Holds on to the former node, so that its content can still be read after the graphic has
        // received another.
        const CSafePtr<CXmlTreeNode> before = graphic.Xml;
        // Starts as the opposite of the expected answer, so AddImplant has to write it in every
        // row.
        bool result = !row.answer;
        doc.AddImplant(&graphic, result);
        EXPECT_EQ(result, row.answer) << row.name;
        EXPECT_EQ(asked, row.asked) << row.name;
        EXPECT_EQ(graphic.Handed, row.answer ? 1 : 0) << row.name;
        EXPECT_EQ(graphic.Xml->GetAttributeChildValue("displayname"), row.shown) << row.name;
        // The chosen implant arrives in a node of its own; the graphic's former one is left as it was.
        if (row.answer) {
            // Checked on success only: in the other rows the graphic keeps its former node and the
            // two pointers are equal.
            EXPECT_NE(graphic.Xml.Get(), before.Get()) << row.name;
        }
        EXPECT_EQ(before->GetAttributeChildValue("displayname"), "old") << row.name;
    }
    TRQImageDocument doc;
    // This handler accepts anything, so the refusal below is due to the null graphic.
    doc.OnSelectImplant = [](TRQImageDocument*, CSafePtr<CXmlTreeNode>&) { return true; };
    EXPECT_FALSE(doc.AddImplantGraphic(nullptr));
}

TEST(ImageDocument, SliceScoutImagesAndRecord)
{
    TRQImageDocument doc;
    auto series = docfix::MakeSeries(docfix::MakeImage("pan"));
    TZQMSliceScoutInfo scout;
    // Without a handler the call fails and the record passed in stays empty.
    EXPECT_FALSE(doc.GenerateSliceScoutImages(series, scout));
    EXPECT_TRUE(scout.IsEmpty());
    doc.OnGenerateSliceScoutImages = [&](TRQImageDocument* sender, const CSafePtr<CImageSeries>& asked,
                                         TZQMSliceScoutInfo& data) {
        EXPECT_EQ(sender, &doc);
        EXPECT_EQ(asked.Get(), series.Get());
        // Stands for the work of a real generator: the record is filled in place and must reach
        // the caller as written.
        data.SliceCount = 3;
        data.SlicePlanes.Data = TFloatPtr(27);
        data.SlicePlanes.Count = 27;
        return true;
    };
    EXPECT_TRUE(doc.GenerateSliceScoutImages(series, scout));
    EXPECT_EQ(scout.SliceCount, 3);
    EXPECT_EQ(scout.SlicePlanes.Count, 27);
    EXPECT_FALSE(scout.IsEmpty());
    // The windows themselves hold no scout: both answer the empty record.
    TRQSingleImageDocument single;
    EXPECT_TRUE(single.GetSliceScoutInfo().IsEmpty());
    // Returns null in place of a view, so the stack is asked for its scout and marker without any
    // view behind it.
    struct NoViewStack : TRQStackImageDocument {
        IRQDocumentView* CreateItemView() override { return nullptr; }
        void FreeItemView(IRQDocumentView*) override {}
    } stack;
    EXPECT_TRUE(stack.GetSliceScoutInfo().IsEmpty());
    // Nor a target marker: nine times -1.
    EXPECT_EQ(single.GetTargetMarkerPosition(), TRangePoint3D::Unset());
    EXPECT_EQ(stack.GetTargetMarkerPosition(), TRangePoint3D::Unset());
}

TEST(ImageDocument, TomographyViewStateIsNeutralInImageWindows)
{
    TRQSingleImageDocument doc;
    // The setters have no effect: every getter keeps its neutral answer.
    doc.SetAdjustSliceAngleMode(true);
    doc.SetSliceAngleLocked(true);
    doc.SetImageBookmarked(true);
    doc.SetDisplayOnlyBookmarkedImages(true);
    doc.SetImageIgnored(true);
    doc.SetSliceSumThicknessMode(2);
    doc.SetSliceSumThickness(5);
    doc.SetSlicePosition(TRangePoint3D({1, 2, 3}, {4, 5, 6}, {7, 8, 9}));
    // Joined with "or", so a single true among the five fails the line, though the message will
    // not say which.
    EXPECT_FALSE(doc.GetAdjustSliceAngleMode() || doc.GetSliceAngleLocked() || doc.GetImageBookmarked() ||
                 doc.GetDisplayOnlyBookmarkedImages() || doc.GetImageIgnored());
    EXPECT_EQ(doc.GetImagingAreaIndex(), 0);
    EXPECT_EQ(doc.GetSliceSumThicknessMode(), 0);
    // The neutral thickness is 1, not 0, although the same thickness in millimetres is 0.
    EXPECT_EQ(doc.GetSliceSumThickness(), 1);
    EXPECT_EQ(doc.GetSliceSumThicknessMm(), 0.0);
    // The range set above must not come back: the answer is the unset value, not a zero position.
    EXPECT_EQ(doc.GetSlicePosition(), TRangePoint3D::Unset());
    EXPECT_EQ(doc.GetVisibleImageRange(), (TRQFormPoint{0, 0}));
    EXPECT_EQ(doc.GetAngleAdjusterPosition(), (TRQFormPoint{0, 0}));
    // Preset to 5 each, so the sum of 0 shows that a refused request writes both sizes.
    int w = 5, h = 5;
    EXPECT_FALSE(doc.GetParentClientSize(w, h));
    EXPECT_EQ(w + h, 0);
}

TEST(ImageDocument, CaptureSlotAndReconstructionCommandsAreNeutral)
{
    TRQImageDocument doc;
    std::string text = "x";
    EXPECT_FALSE(doc.ImageCaptured(1, "t", text, {}));
    EXPECT_EQ(text, "");
    // The refusal also sets this to false, so false alone does not mean an occupied slot; the
    // return value has to be looked at first.
    bool empty = true;
    EXPECT_FALSE(doc.IsSlotEmpty("s", 1, empty));
    EXPECT_FALSE(empty);
    // Starts away from 0 to show that a failed search resets it. As 0 may look like a slot number,
    // the return value decides here too.
    int slot = 7;
    EXPECT_FALSE(doc.FindImageSlot("s", slot));
    EXPECT_EQ(slot, 0);
    EXPECT_FALSE(doc.AddImageToSeries({}));
    // The five operations share one signature, so pointers to them fit one list and the same check
    // runs for each.
    for (auto op : {&TRQImageDocument::Add3DMeasurement, &TRQImageDocument::Move3DMeasurement,
                    &TRQImageDocument::Set3DMeasurementStyle, &TRQImageDocument::Edit3DMeasurementFont,
                    &TRQImageDocument::Select3DMeasurement})
        EXPECT_FALSE((doc.*op)("m1"));
    // The containers here start with one element, because an empty one could not show that the
    // refusal clears it.
    std::vector<std::string> names{"a"};
    EXPECT_FALSE(doc.Get3DMeasurements(names));
    EXPECT_TRUE(names.empty());
    std::vector<int> flags{1};
    EXPECT_FALSE(doc.GetSliceFlags(flags));
    EXPECT_TRUE(flags.empty());
    EXPECT_TRUE(doc.GetSelectedImageIndexes().empty());
    std::string implant = "x", group = "y";
    EXPECT_FALSE(doc.GetSelectedImplantInfo(implant, group));
    EXPECT_TRUE(implant.empty() && group.empty());
    // One default entry, which must be gone after the call, so that a caller never prints
    // leftovers.
    std::vector<TRQPrintImage> images(1);
    EXPECT_FALSE(doc.GetPrintImages(images));
    EXPECT_TRUE(images.empty());
}

}  // namespace
