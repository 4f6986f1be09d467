#include "documents/RQImageDocument.h"

#include "DocumentFixtures.h"
#include "image/ImageSeries.h"

#include <gtest/gtest.h>

namespace {

// The base with a settable active tool.
class ToolDocument : public TRQImageDocument {
public:
    int Tool = 0;
    int GetActiveTool() override { return Tool; }
    std::vector<int> Filters;
    void ApplyFilter(int type) override { Filters.push_back(type); }
};

TEST(ImageDocument, CapabilityCodesOutsideTheTableAreNeverStored)
{
    TRQImageDocument doc;
    int reports = 0;
    doc.OnCapabilitiesChanged = [&](TRQImageDocument*) { ++reports; };
    doc.SetCapability(126, true);
    doc.SetCapability(-1, true);
    EXPECT_FALSE(doc.HasCapability(126));
    EXPECT_EQ(reports, 0);
    doc.SetCapability(5, true);
    doc.SetCapability(5, true);
    EXPECT_TRUE(doc.HasCapability(5));
    EXPECT_EQ(reports, 1);
}

TEST(ImageDocument, AnUpdateReportsOnceAtItsOutermostEnd)
{
    TRQImageDocument doc;
    int reports = 0;
    doc.OnCapabilitiesChanged = [&](TRQImageDocument*) { ++reports; };
    doc.EndCapabilityUpdate();
    EXPECT_EQ(reports, 0);
    doc.BeginCapabilityUpdate();
    doc.BeginCapabilityUpdate();
    doc.SetCapability(1, true);
    doc.ClearCapabilities();
    doc.SetCapability(2, true);
    doc.EndCapabilityUpdate();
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
    EXPECT_FALSE(doc.GetPrintSettings(size, background));
    EXPECT_EQ(size, 1024);
    EXPECT_EQ(background, 0xFFFFFFu);
    EXPECT_FALSE(doc.HasReconstructionTasks("x"));
    EXPECT_EQ(doc.GetSoftwareVersion(), "");
    EXPECT_EQ(doc.TranslateFilterName("Median"), "Median");
    TColorMapPtr map(new CColorMap());
    EXPECT_FALSE(doc.GetDefaultColorMap(map));
    EXPECT_EQ(map.Get(), nullptr);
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
    EXPECT_TRUE(TRQImageDocument::AutoOperationToFilter(17, type));
    EXPECT_EQ(type, 17);
    EXPECT_FALSE(TRQImageDocument::AutoOperationToFilter(18, type));
    EXPECT_EQ(type, 0);
    EXPECT_FALSE(doc.ApplyAutoOperation(18));
    EXPECT_TRUE(doc.ApplyAutoOperation(11));
    EXPECT_EQ(doc.Filters, std::vector<int>{11});
}

TEST(ImageDocument, PresetDisplaySettings)
{
    TRQImageDocument doc;
    bool answer = true;
    doc.OnGetDefaultDisplaySettings = [&](TRQImageDocument*, int, const CSafePtr<CImage>&, TRQDisplaySettings& s) {
        s.Brightness = 7;
        s.LogarithmOffset = 9;
        return answer;
    };
    struct Row { int preset; int base; double squeeze; };
    for (const Row& row : {Row{0, 0, 0.0}, Row{1, 1, 0.0}, Row{2, 2, 0.0}, Row{3, 2, 0.2}, Row{4, 2, 0.4}}) {
        TRQDisplaySettings s;
        EXPECT_TRUE(doc.GetPresetDisplaySettings(row.preset, s, {}));
        EXPECT_EQ(s.BaseOperation, row.base) << row.preset;
        EXPECT_DOUBLE_EQ(s.Squeeze, row.squeeze) << row.preset;
        EXPECT_EQ(s.LogarithmOffset, 0);
        EXPECT_EQ(s.Brightness, 7);
    }
    answer = false;
    TRQDisplaySettings s;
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
        out = name == "Hidden" ? "" : "T:" + name;
        return true;
    };
    EXPECT_EQ(doc.FilterXmlToText("<filters/>"), "");
    EXPECT_EQ(doc.FilterXmlToText(""), "");
    const std::string xml =
        "<filters><filter_count>4</filter_count>"
        "<filter_operation_container index=\"0\"><filter_operation><filter_name>Median</filter_name>"
        "</filter_operation></filter_operation_container>"
        "<filter_operation_container index=\"2\"><filter_operation><filter_name>Emboss</filter_name>"
        "</filter_operation></filter_operation_container>"
        "<filter_operation_container index=\"3\"><filter_operation><filter_name>Hidden</filter_name>"
        "</filter_operation></filter_operation_container></filters>";
    EXPECT_EQ(doc.FilterXmlToText(xml), "T:Median\r\nT:Emboss");
}

TEST(ImageDocument, DatabaseIdsAreAskedOncePerSeriesAndKind)
{
    TRQImageDocument doc;
    int asked = 0;
    doc.OnGetDatabaseID = [&](TRQImageDocument*, int kind, const CSafePtr<CImageSeries>&, int& id) {
        ++asked;
        id = 100 + kind;
        return true;
    };
    auto series = docfix::MakeSeries(docfix::MakeImage("intra"));
    int id = 0;
    EXPECT_FALSE(doc.GetDatabaseID(1, {}, id));
    EXPECT_TRUE(doc.GetDatabaseID(1, series, id));
    EXPECT_TRUE(doc.GetDatabaseID(1, series, id));
    EXPECT_EQ(id, 101);
    EXPECT_EQ(asked, 1);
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
    EXPECT_FALSE(doc.CloseQuery(false));
    EXPECT_FALSE(doc.GetCloseAccepted());
    EXPECT_TRUE(doc.CloseQuery(true));
    EXPECT_TRUE(doc.GetCloseAccepted());
    EXPECT_EQ(accepted, 1);
    doc.SetFormActive(true);
    doc.SetFormActive(true);
    EXPECT_EQ(active, 1);
}

}  // namespace
