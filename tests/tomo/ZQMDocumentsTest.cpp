/*
 * Tests the projection and reconstruction documents from opening a series to saving and closing
 * it, with a fake viewer, callbacks and canned answers in place of the window, the database and
 * the message boxes. A test builds a series of in-memory images with XML nodes, connects the
 * viewer and then opens the document. Results are read back from the viewer's fields, from the
 * series XML and from what the callbacks recorded. The message function is set through a free
 * function and not on a document, so a test that installs one also clears it before it ends.
 */
#include <gtest/gtest.h>

#include "database/Patient.h"
#include "database/Study.h"
#include "documents/DocumentMessages.h"
#include "image/Image.h"
#include "image/ImageSeries.h"
#include "metadata/ImageInfo.h"
#include "metadata/SeriesInfo.h"
#include "metadata/TempData.h"
#include "metadata/MultiFrame.h"
#include "metadata/VTImageInfo.h"
#include "metadata/XmlFields.h"
#include "tomo/RQProjSeriesDocument.h"
#include "tomo/RQRecoSeriesDocument.h"

namespace zqm_documents_test {

namespace {

// Records what the documents ask of their viewer.
class FakeViewer : public IRQZQMViewerPort
{
public:
    // Each shown series starts with a fresh bookmark list, one false entry per image, so entries
    // of an earlier series cannot carry over. A null series gives an empty list.
    bool ShowSeries(const CSafePtr<CImageSeries>& series) override
    {
        Shown = series;
        Bookmarks.assign(series.Get() ? series->GetImageCount() : 0, false);
        return true;
    }
    void SetSingleImageMode(bool single) override { Single = single; }
    TRQFormPoint GetMatrixSize() const override { return {2, 2}; }
    void SetMatrixSize(int, int) override {}
    int GetLastSelectedIndex() const override { return Selected; }
    // Stores the index unchecked, so a test sees exactly what the document passed on, including
    // -1.
    void SetLastSelectedIndex(int index) override { Selected = index; }
    // at() throws on a bad index, so a wrong index ends the test with a failure and not with a
    // stray read. An index of -1 becomes a huge unsigned value in the cast and is caught the same
    // way.
    bool GetImageBookmarked(int index) const override { return Bookmarks.at(static_cast<std::size_t>(index)); }
    void SetImageBookmarked(int index, bool value) override { Bookmarks.at(static_cast<std::size_t>(index)) = value; }
    bool GetDisplayOnlyBookmarked() const override { return Filter; }
    void SetDisplayOnlyBookmarked(bool value) override { Filter = value; }
    bool GetFitToView() const override { return false; }
    bool GetShowOverlayInfo() const override { return false; }
    bool IsFiltered() const override { return false; }
    bool UpdateImageXml() override { return true; }
    bool ClearUndoBuffer() override
    {
        ++UndoClears;
        return true;
    }

    // Stays null until a document shows something, which is how a test tells that a failed opening
    // never reached the viewer.
    CSafePtr<CImageSeries> Shown;
    int UndoClears = 0;
    bool Single = false;
    // -1 stands for no selection, the state before a document or a test picks an image.
    int Selected = -1;
    std::vector<bool> Bookmarks;
    bool Filter = false;
};

// Builds a one-frame 8-bit grey image with its own XML node. A placeholder has a pixel buffer like
// the others and differs only by the mark in its XML, so the documents have to read that mark to
// tell them apart.
CSafePtr<CImage> Slot(unsigned width, unsigned height, bool placeholder = false)
{
    CSafePtr<CImage> image(new CImage(width, height, 8, 0, CImage::TypeGrey));
    image->info = CSafePtr<CXmlTreeNode>(new CXmlTreeNode("image"));
    if (placeholder) {
        SetNonExistingImage(image->info, true);
    }
    return image;
}

CSafePtr<CImageSeries> NewSeries(TRQImageType modality, TRQSaveStatus status)
{
    CSafePtr<CImageSeries> series(new CImageSeries(CGuid()));
    // The node is created only if the series came without one, so an existing node and its content
    // are kept. The two setters below need a node to write into.
    if (!series->GetInfo().Get()) {
        series->GetInfo() = CSafePtr<CXmlTreeNode>(new CXmlTreeNode("image_series"));
    }
    SetSeriesModality(series->GetInfo(), modality);
    SetSeriesSaveStatus(series->GetInfo(), status);
    return series;
}

struct Records {
    CSafePtr<CPatient> Patient{new CPatient()};
    CSafePtr<CStudy> Study{new CStudy()};
};

// Answers every question with one result and keeps the texts.
struct ScopedAnswers {
    // The installed function captures this object, so it must not outlive it; the destructor takes
    // it out again.
    explicit ScopedAnswers(int answer)
    {
        docmsg::SetMessageFunction([this, answer](const std::string& text, int, int) {
            Asked.push_back(text);
            return answer;
        });
    }
    // Resets to an empty function, not to the one installed before. With two of these alive in one
    // scope, the later one answers, and after its end the earlier one does not come back.
    ~ScopedAnswers() { docmsg::SetMessageFunction({}); }
    std::vector<std::string> Asked;
};

// A reconstruction of `slices` frames in one multi-frame image.
CSafePtr<CImageSeries> NewReconstruction(unsigned slices, TRQSaveStatus status)
{
    // The slice count goes in as the frame count of a single image. With 5 slices the series built
    // here still has an image count of 1, and it is the document that turns the frames into
    // separate images.
    CSafePtr<CImage> volume(new CImage(8, 6, 8, 0, slices, CImage::TypeGrey));
    volume->info = CSafePtr<CXmlTreeNode>(new CXmlTreeNode("image"));
    SetImageModality(volume->info, rqitReconstruction);
    CSafePtr<CImageSeries> series = NewSeries(rqitReconstruction, status);
    series->AddImage(volume);
    return series;
}

// The tests write slice_mark on a slice and read it here to see which slice's XML arrived where.
std::string SliceMark(const CSafePtr<CXmlTreeNode>& xml) { return xmlfields::AttrText(xml, "slice_mark"); }

std::string TempMark(const CSafePtr<CXmlTreeNode>& xml)
{
    return xmlfields::AttrText(xmlfields::Element(xml, "temp_data"), "temp_mark");
}

// A reconstruction document over a fake viewer, with a save dialog that
// accepts and a database that answers `stores` and keeps what it was given
// as it was at that moment.
struct SavingReconstruction {
    // Only wires the document up. The test still has to call InitializeFromSeries, and can change
    // Stores or the callbacks before it saves.
    explicit SavingReconstruction(TRQSaveStatus status, unsigned slices = 5)
        : Series(NewReconstruction(slices, status))
    {
        Doc.SetViewerPort(&Viewer);
        Doc.OnExecuteSaveDialog = [this](TRQImageDocument*, const CSafePtr<CImageSeries>&, bool& changed) {
            ++Dialogs;
            // Accepts the dialog while reporting that nothing was edited in it.
            changed = false;
            return true;
        };
        Doc.OnUpdateSeries = [this](TRQImageDocument*, const CSafePtr<CImageSeries>& series) {
            return Written("update", series);
        };
        Doc.OnInsertSeries = [this](TRQImageDocument*, const CSafePtr<CImageSeries>& series,
                                    const CSafePtr<CStudy>& study) {
            // The study handed over on an insert must be the very object the document was opened
            // with.
            EXPECT_EQ(study.Get(), Owners.Study.Get());
            return Written("insert", series);
        };
    }

    // Stands in for both database calls. The frame XMLs are collected inside the callback because
    // the save goes on to change the series after it returns. The frame count comes from the
    // document, since the source series holds just one image for all slices.
    bool Written(const char* how, const CSafePtr<CImageSeries>& series)
    {
        Calls.push_back(how);
        WrittenSeries = series;
        WrittenFrames.clear();
        GetSeriesFrameImageXmls(WrittenFrames, static_cast<int>(Doc.GetImageCount()), series);
        return Stores;
    }

    // Reads from the view series, where each slice is an image of its own. Valid only after the
    // document was opened, and for an index below the slice count.
    CSafePtr<CXmlTreeNode> Slice(unsigned i) { return Doc.GetViewSeries()->GetImage(i)->info; }

    CSafePtr<CImageSeries> Series;
    FakeViewer Viewer;
    Records Owners;
    // Declared after the viewer and the records, so it is destroyed before them and its pointer to
    // the viewer stays valid for its whole life.
    TRQRecoSeriesDocument Doc;
    // What the database callbacks return; set to false to play a refused write.
    bool Stores = true;
    int Dialogs = 0;
    std::vector<std::string> Calls;
    CSafePtr<CImageSeries> WrittenSeries;
    std::vector<CSafePtr<CXmlTreeNode>> WrittenFrames;
};

}  // namespace

TEST(ProjSeriesDocument, SlotsAreReadAsTheWindowShowsThem)
{
    // Seven projections, the fourth not captured yet.
    CSafePtr<CImageSeries> series = NewSeries(rqitProjection, rqsvSaved);
    for (int i = 0; i < 7; ++i) {
        series->AddImage(Slot(160, 80, i == 3));
    }
    FakeViewer viewer;
    Records records;
    TRQProjSeriesDocument doc;
    doc.SetViewerPort(&viewer);
    ASSERT_TRUE(doc.OpenSeries(viaUnknown, series, records.Study, records.Patient));
    EXPECT_EQ(viewer.Shown.Get(), series.Get());
    EXPECT_TRUE(doc.IsLoaded());
    // A second open of the same document is refused.
    EXPECT_FALSE(doc.OpenSeries(0, series, records.Study, records.Patient));

    std::string flags;
    EXPECT_TRUE(doc.GetImageUsageFlags(series->GetGuid().GetString(), flags));
    // One character per slot in order, with 0 for a placeholder: the slot at index 3 gives the
    // fourth character.
    EXPECT_EQ(flags, "1110111");
    // A GUID of another series is refused, and the text is emptied so that the flags of the call
    // before do not remain in it.
    EXPECT_FALSE(doc.GetImageUsageFlags(CGuid().GetString(), flags));
    EXPECT_EQ(flags, "");

    EXPECT_EQ(doc.GetSelectedImageIndex(), -1);
    // Seven slots have the indexes 0 to 6, so 7 is just past the end and must not become the
    // selection.
    doc.SetSelectedImageIndex(7);
    EXPECT_EQ(viewer.Selected, -1);
    doc.SetSelectedImageIndex(4);
    EXPECT_EQ(doc.GetSelectedImageIndex(), 4);

    doc.SetViewMode(3);
    EXPECT_EQ(doc.GetViewMode(), 2);
    // Clears the selection of 4 made above, so that the 0 expected below can only come from the
    // switch to mode 1 picking the first image.
    viewer.Selected = -1;
    doc.SetViewMode(1);
    EXPECT_EQ(doc.GetViewMode(), 1);
    EXPECT_TRUE(viewer.Single);
    EXPECT_EQ(viewer.Selected, 0);

    // Bookmarking marks the saved series changed.
    doc.SetSelectedImageBookmarked(true);
    EXPECT_TRUE(viewer.Bookmarks[0]);
    EXPECT_EQ(GetSeriesSaveStatus(series->GetInfo()), rqsvChanged);
    EXPECT_TRUE(doc.IsActionEnabled("ActionToggleBookmarkFilter"));
    EXPECT_TRUE(doc.IsActionEnabled("ActionStartReconstruction"));
    // The capability bits and the list of action names are two views of the same state, so as many
    // bits must be set as there are names.
    EXPECT_EQ(doc.GetCapabilities().count(), doc.GetEnabledActionNames().size());
    EXPECT_EQ(doc.GetImageModality(), 5);
}

TEST(ProjSeriesDocument, PlaceholdersOnlyGiveTheDefaultSizeAndTheOpeningArea)
{
    CSafePtr<CImageSeries> series = NewSeries(rqitProjection, rqsvUnsaved);
    series->AddImage(Slot(10, 10, true));
    series->AddImage(Slot(10, 10, true));
    FakeViewer viewer;
    Records records;
    TRQProjSeriesDocument doc;
    doc.SetViewerPort(&viewer);
    ASSERT_TRUE(doc.OpenSeries(viaUpperLeftMolar, series, records.Study, records.Patient));
    CSafePtr<CXmlTreeNode> xml;
    // With placeholders only there is no image whose XML could be returned.
    EXPECT_FALSE(doc.GetFirstImageXml(xml));
    // The 10 by 10 of the placeholders must not leak through as an image size.
    EXPECT_EQ(doc.GetFirstImageSize(), (TRQFormPoint{1056, 1538}));
    // No captured image can supply an area here, so the one passed to OpenSeries counts.
    EXPECT_EQ(doc.GetVTImageArea(), viaUpperLeftMolar);
    EXPECT_NE(doc.GetCaption().find("VTP [Maxillary Left Molar]"), std::string::npos) << doc.GetCaption();
    // Sized for the zoom: two columns of 1056 at 10 %, plus the frame margins.
    const TRQFormPoint size = doc.GetFormSizeForZoom(2, 2, 1, 10.0);
    // A column is 105.6 wide at this zoom, and two make 211.2, which gives 211. Rounding each
    // column first would give 212, so the rounding has to come after the multiplication.
    EXPECT_EQ(size.x, 211 + 7 + 8);
    // One row of 1538 at 10 % is 153.8 and becomes 154, so the value is rounded to the nearest and
    // not cut off.
    EXPECT_EQ(size.y, 154 + 4 + 20);
}

TEST(ProjSeriesDocument, CloseQuestions)
{
    Records records;
    FakeViewer viewer;
    {
        // Saved: nothing is asked.
        CSafePtr<CImageSeries> series = NewSeries(rqitProjection, rqsvSaved);
        series->AddImage(Slot(4, 4));
        TRQProjSeriesDocument doc;
        doc.SetViewerPort(&viewer);
        doc.OpenSeries(0, series, records.Study, records.Patient);
        // Cancel is the telling answer here: if a question were asked after all, the close would
        // be refused and the check below would fail.
        ScopedAnswers answers(docmsg::ResultCancel);
        EXPECT_TRUE(doc.QuerySaveOnClose());
        EXPECT_TRUE(answers.Asked.empty());
        // Read-only and changed: nothing is asked either.
        SetSeriesSaveStatus(series->GetInfo(), rqsvChanged);
        // The flags are changed in the series XML behind the document's back, so the document has
        // to read them at the time of the question and not keep a copy from the opening.
        SetSeriesReadOnly(series->GetInfo(), true);
        EXPECT_TRUE(doc.QuerySaveOnClose());
        EXPECT_TRUE(answers.Asked.empty());
    }
    {
        // Changed, the database connected: the question, Cancel keeps the window.
        CSafePtr<CImageSeries> series = NewSeries(rqitProjection, rqsvChanged);
        series->AddImage(Slot(4, 4));
        TRQProjSeriesDocument doc;
        doc.SetViewerPort(&viewer);
        // Only this case sets the callback. The next one leaves it unset, which counts as a
        // database that is not connected.
        doc.OnIsDatabaseConnected = [](TRQImageDocument*) { return true; };
        doc.OpenSeries(0, series, records.Study, records.Patient);
        ScopedAnswers cancel(docmsg::ResultCancel);
        EXPECT_FALSE(doc.QuerySaveOnClose());
        ASSERT_EQ(cancel.Asked.size(), 1u);
        EXPECT_EQ(cancel.Asked[0], "Series has been changed. Do you want to save the changes?");
    }
    {
        // Unsaved with the database down: No keeps the window open.
        CSafePtr<CImageSeries> series = NewSeries(rqitProjection, rqsvUnsaved);
        series->AddImage(Slot(4, 4));
        TRQProjSeriesDocument doc;
        doc.SetViewerPort(&viewer);
        doc.OpenSeries(0, series, records.Study, records.Patient);
        ScopedAnswers no(docmsg::ResultNo);
        EXPECT_FALSE(doc.QuerySaveOnClose());
        // Replaces the answer while the object answering No is still alive, so the same document
        // is asked a second time and now may close.
        ScopedAnswers yes(docmsg::ResultYes);
        EXPECT_TRUE(doc.QuerySaveOnClose());
        // The agreement to lose the unsaved series is recorded in its XML, not just returned.
        EXPECT_TRUE(IsSeriesClosingAccepted(series->GetInfo()));
    }
}

TEST(RecoSeriesDocument, AMultiFrameImageIsSplitIntoSlices)
{
    CSafePtr<CImage> volume(new CImage(8, 6, 8, 0, 12, CImage::TypeGrey));
    for (unsigned f = 0; f < 12; ++f) {
        // Gives each frame its own first pixel, ten times its index, so that a slice can be traced
        // to its frame. The largest value is 110 and fits in a byte.
        volume->GetFrameBuffer(f)[0] = static_cast<unsigned char>(f * 10);
    }
    volume->info = CSafePtr<CXmlTreeNode>(new CXmlTreeNode("image"));
    SetImageModality(volume->info, rqitReconstruction);
    CSafePtr<CImageSeries> series = NewSeries(rqitReconstruction, rqsvSaved);
    series->AddImage(volume);

    FakeViewer viewer;
    Records records;
    TRQRecoSeriesDocument doc;
    doc.SetViewerPort(&viewer);
    // Before a series is opened these getters must still answer, with an empty count, no selection
    // and an empty GUID text.
    EXPECT_EQ(doc.GetImageCount(), 0);
    EXPECT_EQ(doc.GetSelectedImageIndex(), -1);
    EXPECT_EQ(doc.GetSaveStatus(), 2);
    EXPECT_EQ(doc.GetSeriesGuidText(), "");
    ASSERT_TRUE(doc.InitializeFromSeries(records.Patient, records.Study, series));
    ASSERT_TRUE(viewer.Shown.Get());
    EXPECT_EQ(viewer.Shown->GetImageCount(), 12u);
    EXPECT_EQ(doc.GetImageCount(), 12);
    // Frame 7 has become image 7 with a single frame, so its first pixel reads 7 * 10 = 70.
    EXPECT_EQ(viewer.Shown->GetImage(7)->GetFrameBuffer(0)[0], 70);
    // The document keeps handing out the source series, although the viewer was given the split
    // one.
    EXPECT_EQ(doc.GetSeriesPtr().Get(), series.Get());
    // An unknown area reads as the lower right molar.
    EXPECT_EQ(doc.GetVTImageArea(), viaLowerRightMolar);
    EXPECT_NE(doc.GetCaption().find("VTR"), std::string::npos);
    EXPECT_NE(doc.GetCaption().find("ManRMol"), std::string::npos);

    doc.SetViewMode(0);
    doc.SetViewMode(4);
    EXPECT_EQ(doc.GetViewMode(), 2);
    doc.SetViewMode(1);
    EXPECT_EQ(viewer.Selected, 0);
    doc.SetSelectedImageIndex(12);
    // Valid indexes end at 11. An index past the end drops the selection of 0 made by the mode
    // switch and does not leave it in place.
    EXPECT_EQ(viewer.Selected, -1);
    EXPECT_TRUE(doc.IsActionEnabled("ActionShowCubeView"));
    EXPECT_FALSE(doc.IsActionEnabled("ActionStartReconstruction"));
    std::string flags;
    EXPECT_TRUE(doc.GetImageUsageFlags(series->GetGuid().GetString(), flags));
    // The flags count the images of the source series, so twelve slices in one multi-frame image
    // give a single character.
    EXPECT_EQ(flags, "1");
    EXPECT_TRUE(doc.MarkSeriesChanged());
    EXPECT_EQ(GetSeriesSaveStatus(series->GetInfo()), rqsvChanged);
}

TEST(RecoSeriesDocument, MissingRecordsLeaveTheDocumentUnloaded)
{
    CSafePtr<CImageSeries> series = NewSeries(rqitReconstruction, rqsvSaved);
    Records records;
    TRQRecoSeriesDocument doc;
    FakeViewer viewer;
    doc.SetViewerPort(&viewer);
    // A null patient is enough to refuse the series; the next call has all records but a series
    // without images.
    EXPECT_FALSE(doc.InitializeFromSeries(CSafePtr<CPatient>(), records.Study, series));
    EXPECT_FALSE(doc.InitializeFromSeries(records.Patient, records.Study, series));  // no image
    EXPECT_FALSE(doc.IsLoaded());
    EXPECT_FALSE(viewer.Shown.Get());
    // A document that failed to open has nothing to save and must not hold up the closing of its
    // window.
    EXPECT_TRUE(doc.QuerySaveOnClose());
}

TEST(VTSeriesDocuments, RefuseTheDicomOperations)
{
    struct Case {
        const char* name;
        // Wraps calls with different signatures into one form, so that a single loop can check
        // them all.
        std::function<bool()> run;
        const char* text;
    };
    // Neither document is opened in this test: the refusal must not depend on a loaded series.
    TRQProjSeriesDocument projection;
    TRQRecoSeriesDocument reconstruction;
    const char* projectionText = "DICOM features are not supported for VT projection images.";
    const char* reconstructionText = "DICOM features are not supported for VT reconstruction images.";
    const Case cases[] = {
        {"projection info", [&] { return projection.ShowDicomInfo(); }, projectionText},
        {"projection export", [&] { return projection.ExportDICOM(false); }, projectionText},
        {"projection anonymous export", [&] { return projection.ExportDICOM(true); }, projectionText},
        {"projection store", [&] { return projection.StoreImages(); }, projectionText},
        {"reconstruction info", [&] { return reconstruction.ShowDicomInfo(); }, reconstructionText},
        {"reconstruction export", [&] { return reconstruction.ExportDICOM(true); }, reconstructionText},
        {"reconstruction store", [&] { return reconstruction.StoreImages(); }, reconstructionText},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<std::string, int>> shown;
        // Captures the local list by reference and therefore has to be replaced before this round
        // of the loop ends.
        docmsg::SetMessageFunction([&](const std::string& text, int type, int buttons) {
            shown.emplace_back(text, type);
            EXPECT_EQ(buttons, docmsg::Ok) << c.name;
            return docmsg::ResultOk;
        });
        EXPECT_FALSE(c.run()) << c.name;
        // Done ahead of the ASSERT below, which leaves the test at once on failure and would
        // otherwise keep a function installed that refers to a dead list.
        docmsg::SetMessageFunction({});
        // The expected message type follows from the case name: one containing "store" must warn,
        // the others inform. A new case has to be named with this in mind.
        const bool store = std::string(c.name).find("store") != std::string::npos;
        ASSERT_EQ(shown.size(), 1u) << c.name;
        EXPECT_EQ(shown[0].first, c.text) << c.name;
        EXPECT_EQ(shown[0].second, store ? docmsg::Warning : docmsg::Information) << c.name;
    }
}

TEST(RecoSeriesDocument, SavingWritesEachSlicesXmlIntoTheSourceSeries)
{
    struct Case {
        TRQSaveStatus Status;
        const char* Call;
    };
    // The status before the save decides the database call: a changed series is updated, an
    // unsaved one is inserted.
    for (const Case& c : {Case{rqsvChanged, "update"}, Case{rqsvUnsaved, "insert"}}) {
        SavingReconstruction r(c.Status);
        ASSERT_TRUE(r.Doc.InitializeFromSeries(r.Owners.Patient, r.Owners.Study, r.Series));
        ASSERT_EQ(r.Doc.GetImageCount(), 5);
        for (unsigned i = 0; i < 5; ++i) {
            // The marks go on the view's slices only, so they can reach the database only if the
            // save carries them back to the source.
            xmlfields::WriteAttr(r.Slice(i), "slice_mark", "slice " + std::to_string(i));
        }
        EXPECT_TRUE(r.Doc.SaveImages(rqisoAutoStore)) << c.Call;
        EXPECT_EQ(r.Dialogs, 1);
        ASSERT_EQ(r.Calls, std::vector<std::string>{c.Call});
        // The database is given the source series, its frame XMLs the slices' own.
        EXPECT_EQ(r.WrittenSeries.Get(), r.Series.Get());
        ASSERT_EQ(r.WrittenFrames.size(), 5u);
        for (unsigned i = 0; i < 5; ++i) {
            EXPECT_EQ(SliceMark(r.WrittenFrames[i]), "slice " + std::to_string(i)) << c.Call << " slice " << i;
        }
        // Both series read saved; nothing before the save can be undone.
        EXPECT_EQ(r.Doc.GetSaveStatus(), rqsvSaved);
        EXPECT_EQ(GetSeriesSaveStatus(r.Doc.GetViewSeries()->GetInfo()), rqsvSaved);
        // Counts exactly one clearing; the refused save further down expects none, so the undo
        // data survives a failure.
        EXPECT_EQ(r.Viewer.UndoClears, 1);
    }
}

TEST(RecoSeriesDocument, ARefusedSaveLeavesTheSeriesChanged)
{
    SavingReconstruction r(rqsvSaved);
    // Takes effect on the save only; the opening does not call the database callbacks.
    r.Stores = false;
    ASSERT_TRUE(r.Doc.InitializeFromSeries(r.Owners.Patient, r.Owners.Study, r.Series));
    // What a slice-angle reset does to the series.
    ASSERT_TRUE(r.Doc.MarkSeriesChanged());
    EXPECT_FALSE(r.Doc.SaveImages(rqisoAutoStore));
    // The save reached the database, which refused it.
    EXPECT_EQ(r.Calls, std::vector<std::string>{"update"});
    EXPECT_EQ(r.Doc.GetSaveStatus(), rqsvChanged);
    EXPECT_EQ(GetSeriesSaveStatus(r.Doc.GetViewSeries()->GetInfo()), rqsvChanged);
    EXPECT_EQ(r.Viewer.UndoClears, 0);
    // A cancelled save dialog writes nothing.
    r.Doc.OnExecuteSaveDialog = [](TRQImageDocument*, const CSafePtr<CImageSeries>&, bool& changed) {
        changed = false;
        return false;
    };
    EXPECT_FALSE(r.Doc.SaveImages(0));
    // The one call is still that of the refused save above, so the cancelled one added none.
    EXPECT_EQ(r.Calls.size(), 1u);
}

TEST(RecoSeriesDocument, AfterASaveEverySliceHasTheSourcesTemporaryData)
{
    SavingReconstruction r(rqsvChanged, 4);
    ASSERT_TRUE(r.Doc.InitializeFromSeries(r.Owners.Patient, r.Owners.Study, r.Series));
    // The first slice's temporary data becomes the source image's on the
    // save, and every slice's after it; a slice's own is replaced.
    xmlfields::WriteAttr(xmlfields::AddElement(r.Slice(0), "temp_data"), "temp_mark", "first");
    // Slices 1 and 3 get no temporary data and slice 2 gets a different one, so the test covers
    // both adding and replacing.
    xmlfields::WriteAttr(xmlfields::AddElement(r.Slice(2), "temp_data"), "temp_mark", "third");
    ASSERT_TRUE(r.Doc.SaveImages(rqisoForce));
    // A forced save skips the dialog, whereas rqisoAutoStore in the tests above goes through it.
    EXPECT_EQ(r.Dialogs, 0);
    EXPECT_EQ(TempMark(r.Series->GetImage(0)->info), "first");
    for (unsigned i = 0; i < 4; ++i) {
        EXPECT_EQ(TempMark(r.Slice(i)), "first") << i;
    }
    // Without temporary data in the source image the slices lose theirs.
    tXmlTreeNodePtr removed;
    // Takes the element out of the source image's XML, leaving the slices' own copies for the next
    // call to clear.
    ASSERT_TRUE(ExtractImageTempData(r.Series->GetImage(0)->info, removed));
    r.Doc.CopyTempDataToViewImages();
    for (unsigned i = 0; i < 4; ++i) {
        EXPECT_FALSE(xmlfields::Element(r.Slice(i), "temp_data").Get()) << i;
    }
}

TEST(RecoSeriesDocument, TheSeriesXmlsAreCopiedAsAWhole)
{
    SavingReconstruction r(rqsvSaved);
    ASSERT_TRUE(r.Doc.InitializeFromSeries(r.Owners.Patient, r.Owners.Study, r.Series));
    CSafePtr<CImageSeries> view = r.Doc.GetViewSeries();
    // The one multi-frame image was split, so view and source are two series with separate XML.
    ASSERT_NE(view.Get(), r.Series.Get());
    xmlfields::WriteAttr(view->GetInfo(), "view_only", "1");
    ASSERT_TRUE(r.Doc.CopyViewSeriesXmlToSource());
    EXPECT_EQ(xmlfields::AttrText(r.Series->GetInfo(), "view_only"), "1");
    // Although the whole XML was taken over, the source must still carry its own GUID, or it could
    // no longer be matched to its record.
    EXPECT_EQ(GetSeriesGuid(r.Series->GetInfo()), r.Series->GetGuid().GetString());
    // The other way the view's own values go: the source's replaces it.
    xmlfields::WriteAttr(view->GetInfo(), "second", "1");
    SetSeriesSaveStatus(r.Series->GetInfo(), rqsvChanged);
    ASSERT_TRUE(r.Doc.CopySourceSeriesXmlToView());
    // An attribute that is gone reads as empty text, which shows that the copy replaces the node's
    // content and does not merge into it.
    EXPECT_EQ(xmlfields::AttrText(view->GetInfo(), "second"), "");
    EXPECT_EQ(GetSeriesSaveStatus(view->GetInfo()), rqsvChanged);

    // A source shown as it is has no second series to copy into.
    CSafePtr<CImageSeries> perSlice = NewSeries(rqitReconstruction, rqsvSaved);
    perSlice->AddImage(Slot(4, 4));
    perSlice->AddImage(Slot(4, 4));
    FakeViewer viewer;
    TRQRecoSeriesDocument doc;
    doc.SetViewerPort(&viewer);
    ASSERT_TRUE(doc.InitializeFromSeries(r.Owners.Patient, r.Owners.Study, perSlice));
    // With one image per slice nothing needs splitting, so the view is the source series itself
    // and both copies below report false.
    EXPECT_EQ(doc.GetViewSeries().Get(), perSlice.Get());
    EXPECT_FALSE(doc.CopyViewSeriesXmlToSource());
    EXPECT_FALSE(doc.CopySourceSeriesXmlToView());
}

}  // namespace zqm_documents_test
