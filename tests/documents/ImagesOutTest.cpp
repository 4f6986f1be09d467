/*
 * Checks what documents hand out: image copies, exports, print pictures, selected implant names
 * and the mouse cursor. The tests attach fake views to a single image document or to a two-layer
 * stack, replace the document's event handlers with recording lambdas, call a command and inspect
 * what reached the handler or the view. Fake views can be told to fail one rendering step, which
 * forces the document onto its next choice. The stack fixture loads its layers during construction
 * through the same retrieve handler mechanism, so it is ready as soon as it exists.
 */
#include "documents/RQSingleImageDocument.h"
#include "documents/RQStackImageDocument.h"

#include "DocumentFixtures.h"
#include "FakeDocumentView.h"
#include "metadata/ImageGeometry.h"
#include "metadata/ImageInfo.h"
#include "metadata/SeriesInfo.h"
#include "metadata/TempData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

using docfix::SetAttr;

// Both pointers stay null until the copy handler runs, so a null image after CreateImageCopy means
// the handler was never reached.
struct CopyRecord {
    CSafePtr<CImage> image;
    CSafePtr<CImageSeries> series;
};

void BindCopy(TRQImageDocument& doc, CopyRecord& record)
{
    // The record is captured by reference and must therefore outlive any CreateImageCopy call made
    // on this document. Study and patient are ignored because no test looks at them.
    doc.OnOpenImageCopy = [&record](TRQImageDocument*, const CSafePtr<CImage>& image,
                                    const CSafePtr<CImageSeries>& series, const CSafePtr<CStudy>&,
                                    const CSafePtr<CPatient>&) {
        record.image = image;
        record.series = series;
    };
}

TEST(ImagesOut, ImageCopyIsANewUnsavedSeries)
{
    TRQSingleImageDocument doc;
    FakeDocumentView view;
    doc.AttachView(&view);
    auto image = docfix::MakeImage("intra");
    // Puts a temp_data child on the source; without it, the later check that the copy has none
    // would prove nothing.
    SetAttr(image->info, "temp_data", "read_only", "1");
    doc.Initialize({}, docfix::MakeStudy(), docfix::MakeSeries(image));
    CopyRecord record;
    BindCopy(doc, record);
    EXPECT_TRUE(doc.CreateImageCopy());
    ASSERT_TRUE(record.image.Get());
    // The copy needs its own identity: a new image GUID, an unsaved series and no temporary data
    // carried over, so a read-only mark on the source does not travel with it.
    EXPECT_NE(GetImageGuid(record.image->info), GetImageGuid(image->info));
    EXPECT_FALSE(record.image->info->GetChild("temp_data").Get());
    EXPECT_EQ(GetSeriesSaveStatus(record.series->GetInfo()), rqsvUnsaved);
    EXPECT_EQ(GetSeriesReceivedFrom(record.series->GetInfo()), rqcsImport);
    EXPECT_EQ(record.series->GetInfoValue("creator"), "Copy");
}

TEST(ImagesOut, SingleImageExportsAndTheirErrors)
{
    TRQSingleImageDocument doc;
    FakeDocumentView view;
    doc.AttachView(&view);
    doc.Initialize({}, docfix::MakeStudy(), docfix::MakeSeries(docfix::MakeImage("intra")));
    // Holds the dicom and anonymous flags of each export in call order, so one comparison covers
    // the number, the order and the arguments of the calls.
    std::vector<std::pair<bool, bool>> exports;
    doc.OnExportImage = [&](TRQImageDocument*, bool dicom, bool anonymous, const CSafePtr<CPatient>&,
                            const CSafePtr<CStudy>&, const CSafePtr<CImageSeries>&, const CSafePtr<CImage>& image) {
        EXPECT_TRUE(image.Get());
        exports.emplace_back(dicom, anonymous);
        return true;
    };
    std::vector<TRQError> errors;
    doc.OnError = [&](TRQImageDocument*, const TRQError& e) {
        // Keeps messages of type 2 only; other types reported through the same handler would upset
        // the count of errors below.
        if (e.ErrorMessage.Type == 2)
            errors.push_back(e);
    };
    EXPECT_TRUE(doc.ExportWindow());
    EXPECT_TRUE(doc.ExportEntireImage());
    EXPECT_TRUE(doc.ExportRawData());
    EXPECT_TRUE(doc.ExportDICOM(true));
    // The window, entire image and raw data exports arrive as plain, non-anonymous ones.
    // ExportDICOM(true) sets both flags, its argument being passed on as the anonymous one.
    EXPECT_EQ(exports, (std::vector<std::pair<bool, bool>>{{false, false}, {false, false}, {false, false},
                                                           {true, true}}));
    // With neither a current nor an original image in the view there is nothing to export, so the
    // call must return false and report exactly one error naming the function.
    view.Current.Reset();
    view.Original.Reset();
    EXPECT_FALSE(doc.ExportRawData());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].ErrorMessage.Message, "Cannot export image. Image may be too big.");
    EXPECT_EQ(errors[0].ErrorMessage.Function, "ExportRawData");
}

// A two-layer panorama stack that needs no database. Views are created in layer order, which lets
// the tests use an item index as an index into views.
class OutStack : public TRQStackImageDocument {
public:
    // Owns the views. The stack gets raw pointers and FreeItemView does nothing, so a view's
    // recorded calls stay readable for as long as this object lives.
    std::vector<std::unique_ptr<FakeDocumentView>> views;
    OutStack()
    {
        // Must be set before InitializeFromSeries, which asks it for the group's other layer. Here
        // the group count is 2 and layer 0 is given, so layer 1 is the one to fetch.
        OnRetrieveImages = [](TRQImageDocument*, const std::string&, int index, CSafePtr<CStudy>& study,
                              CSafePtr<CImageSeries>& series, CSafePtr<CImage>&, IRQDocumentView*&,
                              TRQImageDocument*&) {
            series = Layer(index);
            study = docfix::MakeStudy();
            return true;
        };
        // Calling this from the constructor body works because views is already constructed and
        // virtual calls reach this class's CreateItemView.
        InitializeFromSeries(true, docfix::MakePatient(), docfix::MakeStudy(), Layer(0));
    }
    static CSafePtr<CImageSeries> Layer(int index)
    {
        auto image = docfix::MakeImage("panorama");
        // Index and count place the image in group "g"; the count of 2 tells the stack that one
        // more layer exists besides the first.
        SetImageGroup(image->info, "g", index, 2);
        return docfix::MakeSeries(image);
    }

protected:
    IRQDocumentView* CreateItemView() override
    {
        views.push_back(std::make_unique<FakeDocumentView>());
        return views.back().get();
    }
    void FreeItemView(IRQDocumentView*) override {}
};

TEST(ImagesOut, StackWindowExportIsTheActiveLayerWithoutItsGroup)
{
    OutStack stack;
    ASSERT_EQ(stack.GetItemCount(), 2);
    EXPECT_EQ(stack.GetPrintImageCount(), 2);
    CSafePtr<CXmlTreeNode> xml;
    // A stack has no single image XML to give, so the call fails even though its layers are
    // loaded.
    EXPECT_FALSE(stack.GetImageXml(xml));
    int exports = 0;
    stack.OnExportImage = [&](TRQImageDocument*, bool, bool, const CSafePtr<CPatient>&, const CSafePtr<CStudy>&,
                              const CSafePtr<CImageSeries>& series, const CSafePtr<CImage>& image) {
        ++exports;
        // Compares pointers, not contents: the export must pass the very series object of the
        // active layer.
        EXPECT_EQ(series.Get(), stack.GetItem(stack.GetActiveIndex()).Series.Get());
        std::string guid;
        int index = 0, count = 0;
        // An exported layer stands alone, so its group entry has to be gone; otherwise the
        // receiver would see one part of a two-part group.
        EXPECT_FALSE(GetImageGroup(image->info, guid, index, count));
        return true;
    };
    EXPECT_TRUE(stack.ExportWindow());
    EXPECT_EQ(exports, 1);

    CopyRecord record;
    BindCopy(stack, record);
    // The same rule holds for a copy: it must not join the group of the stack it came from.
    EXPECT_TRUE(stack.CreateImageCopy());
    ASSERT_TRUE(record.image.Get());
    std::string guid;
    int index = 0, count = 0;
    GetImageGroup(record.image->info, guid, index, count);
    EXPECT_EQ(guid, "");
}

TEST(ImagesOut, PrintImagesCarryTheirRecordsAndSkipFailingLayers)
{
    TRQSingleImageDocument single;
    // Starts with three entries so that the empty check after a failure shows the list is cleared,
    // not merely left alone. The later size checks likewise show that results replace old entries.
    std::vector<TRQPrintImage> images(3);
    EXPECT_FALSE(single.GetPrintImages(images));  // nothing loaded
    EXPECT_TRUE(images.empty());
    FakeDocumentView view;
    single.AttachView(&view);
    auto series = docfix::MakeSeries(docfix::MakeImage("intra"));
    single.Initialize(docfix::MakePatient(), docfix::MakeStudy(), series);
    ASSERT_TRUE(single.GetPrintImages(images));
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].Kind, 0);
    ASSERT_TRUE(images[0].Bitmap.Get());
    // The view at the image's own resolution, not the picture as shown.
    EXPECT_EQ(images[0].Bitmap->width, view.Current->width);
    EXPECT_EQ(images[0].Bitmap->height, view.Current->height);
    EXPECT_NE(std::find(view.Calls.begin(), view.Calls.end(), "GetViewBitmap:full"), view.Calls.end());
    CXmlTreeNode xml;
    ASSERT_TRUE(xml.ParseXml(images[0].Xml));
    // This spelling is the element name in the print XML, so it has to match exactly.
    auto references = xml.GetChild("referencies");
    ASSERT_TRUE(references.Get());
    for (const char* data : {"patient_data", "study_data", "series_data"})
        EXPECT_TRUE(references->GetChild(data).Get()) << data;
    view.WindowImageFails = true;
    ASSERT_TRUE(single.GetPrintImages(images));  // the window image plays no part
    // When the view cannot be rendered at full resolution, the whole image
    // fitted into 1024 by 1024 is printed; when that fails too, nothing.
    view.ViewBitmapFails = true;
    ASSERT_TRUE(single.GetPrintImages(images));
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].Bitmap->width, 1024u);
    EXPECT_EQ(images[0].Bitmap->height, 1024u);
    EXPECT_NE(std::find(view.Calls.begin(), view.Calls.end(), "GetSizedImage:1024x1024:0"), view.Calls.end());
    // ViewBitmapFails is still set from the step before, so now both the full rendering and the
    // fitted one fail and the list must end up empty.
    view.SizedImageFails = true;
    EXPECT_FALSE(single.GetPrintImages(images));
    EXPECT_TRUE(images.empty());

    // The stack: one picture per layer with that layer's series; a layer whose
    // picture fails is left out.
    OutStack stack;
    ASSERT_EQ(stack.GetItemCount(), 2);
    ASSERT_TRUE(stack.GetPrintImages(images));
    ASSERT_EQ(images.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        CXmlTreeNode layer;
        ASSERT_TRUE(layer.ParseXml(images[static_cast<std::size_t>(i)].Xml));
        auto seriesData = layer.GetChild("referencies")->GetChild("series_data");
        ASSERT_TRUE(seriesData.Get());
        // Finding item i's GUID in picture i proves that pictures follow layer order and do not
        // all carry the active layer's series.
        EXPECT_NE(seriesData->GetXml().find(stack.GetItem(i).Series->GetGuid().GetString()), std::string::npos) << i;
    }
    // Picks the layer that is not active, so the failure hits a view other than the one the stack
    // is showing. Of two pictures one remains, and the call still succeeds.
    const int other = stack.GetActiveIndex() == 0 ? 1 : 0;
    stack.views[static_cast<std::size_t>(other)]->ViewBitmapFails = true;
    ASSERT_TRUE(stack.GetPrintImages(images));
    EXPECT_EQ(images.size(), 1u);
    // No fitted fallback for a layer.
    for (const std::string& call : stack.views[static_cast<std::size_t>(other)]->Calls)
        EXPECT_EQ(call.rfind("GetSizedImage", 0), std::string::npos) << call;
    for (auto& v : stack.views)
        v->ViewBitmapFails = true;
    // One failing layer is tolerated, but with no picture left at all the call reports failure.
    EXPECT_FALSE(stack.GetPrintImages(images));
}

TEST(ImagesOut, SelectedImplantNames)
{
    struct Row {
        const char* name;
        int type;
        std::string xml;
        bool answer;
        std::string implant, group;
    };
    // The blanks around the first name and the tab after the second are deliberate: the expected
    // answers are the trimmed texts.
    const std::string implantXml = "<graphic><Attribute name=\"displayname\">  Ti 4.1 x 10 </Attribute>"
                                   "<Attribute name=\"ImplantGroupDisplayName\">Bone level\t</Attribute></graphic>";
    // Type 12 is accepted as an implant. The measurement row uses the same XML with type 13 and
    // fails, so the type decides before the names do; an implant with no names fails too.
    const Row rows[] = {
        {"implant", 12, implantXml, true, "Ti 4.1 x 10", "Bone level"},
        {"implant without names", 12, "<graphic/>", false, "", ""},
        {"measurement", 13, implantXml, false, "", ""},
        {"nothing selected", 0, "", false, "", ""},
    };
    for (const Row& row : rows) {
        TRQSingleImageDocument doc;
        FakeDocumentView view;
        doc.AttachView(&view);
        doc.Initialize({}, docfix::MakeStudy(), docfix::MakeSeries(docfix::MakeImage("intra")));
        view.SelectedType = row.type;
        view.SelectedXml = row.xml;
        // Old text in both outputs shows that a failed query empties them instead of leaving stale
        // names behind.
        std::string implant = "old", group = "old";
        EXPECT_EQ(doc.GetSelectedImplantInfo(implant, group), row.answer) << row.name;
        EXPECT_EQ(implant, row.implant) << row.name;
        EXPECT_EQ(group, row.group) << row.name;
    }
    // The stack asks its active layer's view.
    OutStack stack;
    auto* active = stack.views[static_cast<std::size_t>(stack.GetActiveIndex())].get();
    active->SelectedType = 12;
    active->SelectedXml = implantXml;
    std::string implant, group;
    EXPECT_TRUE(stack.GetSelectedImplantInfo(implant, group));
    EXPECT_EQ(implant, "Ti 4.1 x 10");
}

TEST(ImagesOut, ImageCursorReachesEveryView)
{
    TRQSingleImageDocument doc;
    FakeDocumentView view;
    doc.AttachView(&view);
    doc.SetImageCursor(-3);
    EXPECT_EQ(view.Cursor, -3);
    OutStack stack;
    // Guards the loop below, which would pass without checking anything if no views had been
    // created.
    ASSERT_EQ(stack.views.size(), 2u);
    stack.SetImageCursor(-21);
    for (auto& v : stack.views)
        EXPECT_EQ(v->Cursor, -21);
}

}  // namespace
