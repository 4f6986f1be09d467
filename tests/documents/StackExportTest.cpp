/*
 * Checks how a layer stack is written to disk, from the pieces up to a whole export. The first
 * tests call the helpers for file names, progress and the index tree directly. The later ones
 * mostly use ExportStack, a three-layer document whose events stand in for the owner: one event
 * supplies the layers, another plays the file dialog and a third plays the writer. BindExport
 * installs the last two and keeps a record of each file the writer accepted, and the tests compare
 * those records.
 */
#include "documents/RQStackImageDocument.h"
#include "documents/StackExport.h"

#include "DocumentFixtures.h"
#include "FakeDocumentView.h"
#include "metadata/ImageGeometry.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace {

using docfix::SetAttr;

// An empty argument leaves the attribute out altogether, which is a different case from a present
// but blank value.
CSafePtr<CImage> WithDistance(const std::string& distance)
{
    auto image = docfix::MakeImage("panorama");
    if (!distance.empty())
        SetAttr(image->info, "device_data", "center_layer_distance", distance);
    return image;
}

TEST(StackExport, LayerFileNames)
{
    TRQExportParams params;
    params.Folder = "/out/";
    params.FileName = "Doe_John_20240501";
    params.Extension = ".png";
    struct Row { const char* distance; const char* name; };
    params.OneFilePerImage = true;
    // A distance without a sign gets a plus, one with a minus keeps it, and a missing one leaves
    // the bare plus. Letters, spaces and slashes are dropped but dots stay: "../x" shrinks to
    // "..", and the dot of the extension makes the three dots of the expected name.
    for (const Row& row : {Row{"2.0", "/out/Doe_John_20240501_+2.0.png"}, Row{"-3", "/out/Doe_John_20240501_-3.png"},
                           Row{"12", "/out/Doe_John_20240501_+12.png"}, Row{"", "/out/Doe_John_20240501_+.png"},
                           Row{"../x", "/out/Doe_John_20240501_+...png"},
                           Row{"1,5 mm/../../etc", "/out/Doe_John_20240501_+1,5.....png"}})
        EXPECT_EQ(StackLayerFileName(params, WithDistance(row.distance)), row.name) << row.distance;
    params.OneFilePerImage = false;
    EXPECT_EQ(StackLayerFileName(params, WithDistance("2.0")), "/out/Doe_John_20240501.png");
    // A base name cannot leave the folder.
    params.FileName = "../../etc/passwd";
    const std::string name = StackLayerFileName(params, WithDistance("1"));
    EXPECT_EQ(name.rfind("/out/", 0), 0u);
    // The search starts at 5, just behind "/out/", so any further slash in the name would be
    // found.
    EXPECT_EQ(name.find('/', 5), std::string::npos);
    EXPECT_EQ(name.find(".."), std::string::npos);
}

// A total of 0 gives 0 instead of a division by zero, 1 of 3 gives 33, and 5 of 2 is capped at
// 100.
TEST(StackExport, ProgressPercent)
{
    EXPECT_EQ(ExportProgressPercent(1, 0), 0);
    EXPECT_EQ(ExportProgressPercent(1, 3), 33);
    EXPECT_EQ(ExportProgressPercent(1, 2), 50);
    EXPECT_EQ(ExportProgressPercent(5, 2), 100);
}

TEST(StackExport, IndexListsExportedLayersWithOneCurrent)
{
    std::vector<TRQStackExportLayer> layers;
    for (const char* distance : {"-3", "0", "2.0"}) {
        auto image = WithDistance(distance);
        layers.push_back({docfix::MakeStudy(), docfix::MakeSeries(image), image});
    }
    TRQExportParams params;
    params.Folder = "/out/";
    params.FileName = "b";
    params.Extension = ".d32";
    params.OneFilePerImage = true;
    CXmlTreeNode index;
    // Letter case of the GUID does not matter.
    std::string current = layers[1].Series->GetGuid().GetString();
    for (char& c : current)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Position 0 is passed while the GUID belongs to layer 1, so the current_series mark must come
    // from the GUID. With one file per image the position doesn't pick the layers: all three are
    // listed.
    BuildStackExportIndex(params, layers, 0, current, index);
    EXPECT_EQ(index.GetName(), "exported_images");
    EXPECT_EQ(index.AttributeValue("export_type"), "image_stack");
    ASSERT_EQ(index.GetChildCount(), 3u);
    EXPECT_EQ(index.GetChildAt(0)->GetName(), "series");
    EXPECT_EQ(index.GetChildAt(1)->GetName(), "current_series");
    EXPECT_EQ(index.GetChildAt(1)->AttributeValue("modality"), "panorama");
    const auto file = index.GetChildAt(1)->GetChild("file");
    ASSERT_TRUE(file.Get());
    // The layer is the second of the stack, yet its file index is 0, so this number doesn't count
    // layers.
    EXPECT_EQ(file->AttributeValue("index"), "0");
    EXPECT_EQ(file->GetValue(), "b_+0.d32");

    params.OneFilePerImage = false;
    // With a shared file just the layer at position 2 is listed. The same tree is filled again, so
    // a single child also proves that the three earlier entries were removed.
    BuildStackExportIndex(params, layers, 2, layers[2].Series->GetGuid().GetString(), index);
    ASSERT_EQ(index.GetChildCount(), 1u);
    EXPECT_EQ(index.GetChildAt(0)->GetName(), "current_series");
    EXPECT_EQ(index.GetChildAt(0)->GetChild("file")->GetValue(), "b.d32");
}

// A stack of three layers over fake views, exporting through recording events.
class ExportStack : public TRQStackImageDocument {
public:
    std::vector<std::unique_ptr<FakeDocumentView>> views;
    std::vector<TRQError> errors;

    // The handlers must be in place before InitializeFromSeries, which opens layer 0 and asks
    // OnRetrieveImages for the rest of the group. Calling it from this constructor works because
    // the views vector exists by then and the virtual CreateItemView already resolves to this
    // class.
    ExportStack()
    {
        OnError = [this](TRQImageDocument*, const TRQError& e) { errors.push_back(e); };
        OnRetrieveImages = [](TRQImageDocument*, const std::string&, int index, CSafePtr<CStudy>& study,
                              CSafePtr<CImageSeries>& series, CSafePtr<CImage>&, IRQDocumentView*&,
                              TRQImageDocument*&) {
            series = Layer(index);
            study = docfix::MakeStudy();
            return true;
        };
        InitializeFromSeries(true, docfix::MakePatient(), docfix::MakeStudy(), Layer(0));
    }
    // Valid for index 0 to 2, the size of the distance table. The group name "old-group" lets a
    // test tell whether the export replaced it.
    static CSafePtr<CImageSeries> Layer(int index)
    {
        static const char* distances[] = {"-3", "0", "2.0"};
        auto image = docfix::MakeImage("panorama");
        SetImageGroup(image->info, "old-group", index, 3);
        SetAttr(image->info, "device_data", "center_layer_distance", distances[index]);
        return docfix::MakeSeries(image);
    }

protected:
    IRQDocumentView* CreateItemView() override
    {
        views.push_back(std::make_unique<FakeDocumentView>());
        return views.back().get();
    }
    // Does nothing because the views vector owns the objects; deleting here would free them twice.
    void FreeItemView(IRQDocumentView*) override {}
};

struct ExportRecord {
    std::string file;
    std::string group;
    std::vector<std::string> indexEntries;
};

// failAt is the zero-based number of the call that fails, and -1 matches none. Failed calls add no
// record, so with failAt = 1 the first call is stored and the second returns false at size 1. The
// records are captured by reference and must still exist when the stack exports.
void BindExport(ExportStack& stack, std::vector<ExportRecord>& records, int failAt = -1)
{
    stack.OnSelectExportFile = [](TRQImageDocument*, TRQExportParams& params) {
        EXPECT_EQ(params.Kind, 4);
        EXPECT_EQ(params.ImageDescriptors.size(), 3u);
        EXPECT_TRUE(params.ImageDescriptors[0].ExcludeBitmap);
        EXPECT_TRUE(params.DialogFlagC);
        params.Folder = "/out/";
        params.FileName = "stack";
        params.Extension = ".d32";
        params.OneFilePerImage = true;
        return true;
    };
    stack.OnExportImages = [&records, failAt](TRQImageDocument*, const std::string& fileName, const TRQExportParams&,
                                              const CSafePtr<CPatient>&, const CSafePtr<CStudy>&,
                                              const CSafePtr<CImageSeries>&, const CSafePtr<CImage>& image) {
        if (static_cast<int>(records.size()) == failAt)
            return false;
        ExportRecord r;
        r.file = fileName;
        std::string guid;
        int index = 0, count = 0;
        GetImageGroup(image->info, guid, index, count);
        r.group = guid;
        if (auto exported = image->info->GetChild("exported_images"); exported.Get())
            for (std::size_t i = 0; i < exported->GetChildCount(); ++i)
                r.indexEntries.push_back(exported->GetChildAt(i)->GetName());
        records.push_back(r);
        return true;
    };
}

TEST(StackExport, RawLayersShareOneNewGroupAndMarkTheirOwnEntry)
{
    ExportStack stack;
    ASSERT_EQ(stack.GetItemCount(), 3);
    std::vector<ExportRecord> records;
    BindExport(stack, records);
    EXPECT_TRUE(stack.DoStackExport(false, false, false));
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].file, "/out/stack_-3.d32");
    EXPECT_EQ(records[2].file, "/out/stack_+2.0.d32");
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(records[i].group, records[0].group);
        EXPECT_NE(records[i].group, "old-group");
        ASSERT_EQ(records[i].indexEntries.size(), 3u);
        // Counting one mark and finding it at position i together prove that each file points to
        // its own entry.
        EXPECT_EQ(std::count(records[i].indexEntries.begin(), records[i].indexEntries.end(), "current_series"), 1);
        EXPECT_EQ(records[i].indexEntries[i], "current_series");
    }
    EXPECT_EQ(stack.GetOperation(), 0);
}

TEST(StackExport, ProcessedLayersEachGetANewGroup)
{
    ExportStack stack;
    std::vector<ExportRecord> records;
    BindExport(stack, records);
    EXPECT_TRUE(stack.DoStackExport(false, false, true));
    ASSERT_EQ(records.size(), 3u);
    // A set drops duplicates, so size 3 means three different groups.
    const std::set<std::string> groups = {records[0].group, records[1].group, records[2].group};
    EXPECT_EQ(groups.size(), 3u);
    EXPECT_TRUE(records[0].indexEntries.empty());
}

TEST(StackExport, AFailedLayerEndsTheExportAndIsLeftToTheWriterToReport)
{
    ExportStack stack;
    std::vector<ExportRecord> records;
    BindExport(stack, records, 1);
    EXPECT_FALSE(stack.DoStackExport(false, false, false));
    EXPECT_EQ(records.size(), 1u);  // the first file stays written
    // The writer reports its own errors; the stack adds none of its own.
    EXPECT_TRUE(stack.errors.empty()) << stack.errors.front().ErrorMessage.Message;
    EXPECT_EQ(stack.GetOperation(), 0);
    EXPECT_EQ(stack.GetProgress(), 0);

    // The rule set of the image dialog tries every layer.
    TRQStackExporter exporter;
    exporter.Rules.StopAtFirstFailure = false;
    int tried = 0;
    exporter.GetLayerImage = [&](int, bool, CSafePtr<CImage>& image) {
        image = docfix::MakeImage("panorama");
        return true;
    };
    // Fails just the second of three calls. The count still reaches 3, while the failure is
    // remembered and makes the overall result false.
    exporter.ExportImages = [&](const std::string&, const TRQExportParams&, const TRQStackExportLayer&,
                                const CSafePtr<CImage>&) { return ++tried != 2; };
    std::vector<TRQStackExportLayer> layers(3);
    TRQExportParams params;
    params.OneFilePerImage = true;
    EXPECT_FALSE(exporter.Export(params, layers, 0, true));
    EXPECT_EQ(tried, 3);
}

TEST(StackExport, CancelledDialogExportsNothing)
{
    ExportStack stack;
    int exported = 0;
    stack.OnSelectExportFile = [](TRQImageDocument*, TRQExportParams&) { return false; };
    stack.OnExportImages = [&](TRQImageDocument*, const std::string&, const TRQExportParams&,
                               const CSafePtr<CPatient>&, const CSafePtr<CStudy>&, const CSafePtr<CImageSeries>&,
                               const CSafePtr<CImage>&) { return ++exported > 0; };
    EXPECT_FALSE(stack.DoStackExport(false, false, true));
    EXPECT_EQ(exported, 0);
}

}  // namespace
