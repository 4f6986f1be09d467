// The image dialog's logic over plain rows: lists by type, VT studies,
// panoramic stacks, thumbnail texts, selection checks, full-mouth membership
// and the open, restore, move, delete, store and export commands as recorded
// event sequences.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "settings/DateTimeConv.h"
#include "thumbnails/ImageDialogModel.h"
#include "thumbnails/ThumbnailFixtures.h"

using namespace thumbtest;

namespace {

// The number comes back out of the GUID, so a series made with id 12 is "S12" and a full-mouth
// series with id 91 is "F91". The letter keeps the two kinds apart in the shared log and in the
// sets of tags that steer the handlers.
std::string Tag(const TSeriesPtr& s) { return "S" + std::to_string(GuidNumber(s->GetGuid().GetString())); }
std::string Tag(const TFMSPtr& f) { return "F" + std::to_string(GuidNumber(f->GetGuid().GetString())); }

// Holds a dialog whose events are answered from plain members, and a model over fake rows. A test
// fills series, fms and the tag sets, adjusts the dialog, and then calls Build, because the model
// reads its lists while it initializes. The log shows in which order the model raised its events.
class DialogFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        TRQDateFormatSettings german;
        german.DateSeparator = '.';
        german.ShortDateFormat = "dd/mm/yyyy";
        german.LongTimeFormat = "hh:nn:ss";
        // Order 1 goes with day-first texts and order 0, in the "us" case below, with month-first
        // ones: 2009-03-05 is expected as "05.03." and 2009-12-24 as "12/24".
        german.LongDateOrder = 1;
        german.DayLeadingZero = true;
        german.MonthLeadingZero = true;
        // The format settings are shared by the whole process, so the old ones are kept before the
        // German ones replace them. Without this, later tests would depend on which test ran
        // before.
        savedFormats = GetDateFormatSettings();
        SetDateFormatSettings(german);
        // The handler captures this and not the list, so it hands out whatever series holds when
        // the model asks. Tests can therefore fill the list after SetUp, and change it between two
        // calls of Build.
        dialog.OnGetSeriesList = [this](void*, TPatientPtr, TStudyPtr, TSeriesList& list) { list = series; };
        dialog.OnGetFMSList = [this](void*, TPatientPtr, TStudyPtr, TFMSList& list) { list = fms; };
        // Errors are flattened to "Function:Message:Details"; empty details leave a trailing
        // colon, as in "UpdateSeriesList:Image xml missing.:".
        dialog.OnError = [this](void*, TRQError& e) {
            errors.push_back(e.ErrorMessage.Function + ":" + e.ErrorMessage.Message + ":" + e.ErrorMessage.Details);
        };
        // Queries are logged along with the actions, which lets a test prove that the archive
        // state was asked again. Filling the model logs them too, so tests clear the log before
        // the command they look at.
        dialog.OnSeriesArchivedQuery = [this](void*, TSeriesPtr s, bool& a) {
            log.push_back("Archived?" + Tag(s));
            a = archived.count(Tag(s)) > 0;
        };
    }
    // Runs after a failed assertion as well, so the process-wide formats are put back in that case
    // too.
    void TearDown() override { SetDateFormatSettings(savedFormats); }

    // Binds every action event to the recorder; answers from the sets.
    void RecordActions()
    {
        // Handlers write to the log before they answer, so a refused action still shows up there.
        // A tag in failing makes open, restore, transfer and delete answer false.
        dialog.OnSeriesOpen = [this](void*, TPatientPtr, TSeriesPtr s, bool& ok) {
            log.push_back("Open:" + Tag(s));
            ok = !failing.count(Tag(s));
        };
        dialog.OnFMSOpen = [this](void*, TPatientPtr, TFMSPtr f, bool& ok) {
            log.push_back("OpenFMS:" + Tag(f));
            ok = !failing.count(Tag(f));
        };
        dialog.OnBeginOpen = [this](void*, int n) { log.push_back("BeginOpen:" + std::to_string(n)); };
        dialog.OnEndOpen = [this](void*) { log.push_back("EndOpen"); };
        dialog.OnSeriesRestore = [this](void*, TSeriesPtr s, bool& ok) {
            log.push_back("Restore:" + Tag(s));
            ok = !failing.count(Tag(s));
            // A restored series leaves the archived set, so the next archive query answers false.
            // Otherwise the model would see the series as archived again right after restoring it.
            if (ok)
                archived.erase(Tag(s));
        };
        dialog.OnFMSRestore = [this](void*, TFMSPtr f, bool& ok) {
            log.push_back("RestoreFMS:" + Tag(f));
            ok = !failing.count(Tag(f));
        };
        dialog.OnRefreshFMS = [this](void*, TFMSPtr f) { log.push_back("Refresh:" + Tag(f)); };
        // A tag in unlockable means that the lock is refused: ok becomes false when the tag is
        // found.
        dialog.OnSeriesLock = [this](void*, TSeriesPtr s, bool& ok) {
            log.push_back("Lock:" + Tag(s));
            ok = !unlockable.count(Tag(s));
        };
        // Unlocking succeeds whatever the sets hold. Whether the model gave a lock back is seen
        // from the log alone.
        dialog.OnSeriesUnlock = [this](void*, TSeriesPtr s, bool& ok) {
            log.push_back("Unlock:" + Tag(s));
            ok = true;
        };
        dialog.OnFMSLock = [this](void*, TFMSPtr f, bool& ok) {
            log.push_back("LockFMS:" + Tag(f));
            ok = !unlockable.count(Tag(f));
        };
        dialog.OnFMSUnlock = [this](void*, TFMSPtr f, bool& ok) {
            log.push_back("UnlockFMS:" + Tag(f));
            ok = true;
        };
        // The target patient is left as it was passed in and just ok is answered. The transfer
        // handlers ignore their patient argument, so none is needed.
        dialog.OnGetTransferTarget = [this](void*, TPatientPtr&, bool& ok) {
            log.push_back("Target");
            ok = true;
        };
        // The handler does not touch the fixture's series list. An entry that is gone after a move
        // was therefore taken out by the model itself, not by a fresh read of the list.
        dialog.OnSeriesTransfer = [this](void*, TSeriesPtr s, TPatientPtr, bool& ok) {
            log.push_back("Transfer:" + Tag(s));
            ok = !failing.count(Tag(s));
        };
        dialog.OnFMSTransfer = [this](void*, TFMSPtr f, TPatientPtr, bool& ok) {
            log.push_back("TransferFMS:" + Tag(f));
            ok = !failing.count(Tag(f));
        };
        dialog.OnSeriesDelete = [this](void*, TSeriesPtr s, bool& ok) {
            log.push_back("Delete:" + Tag(s));
            ok = !failing.count(Tag(s));
        };
        dialog.OnFMSDelete = [this](void*, TFMSPtr f, bool& ok) {
            log.push_back("DeleteFMS:" + Tag(f));
            ok = !failing.count(Tag(f));
        };
    }

    // Makes a new view and a new model on every call, so tests may change the dialog's settings
    // and build again. rows has to match the number of visible types: 7 for all of them, 6 when a
    // test hides one.
    TRQImageDialogModel& Build(int rows = 7)
    {
        view = std::make_unique<FakeRows>(rows);
        model = std::make_unique<TRQImageDialogModel>(dialog, *view);
        // Stands in for the message box: the text is kept and answer is returned at once. The
        // default mrYes lets confirmations pass; tests set mrNo to decline.
        model->ShowMessage = [this](const std::string& text, TMsgDlgType, TMsgDlgButtons) {
            messages.push_back(text);
            return answer;
        };
        // Initialize raises the list and archive events and fills the rows, so handlers, lists and
        // visible rows must be in place by now.
        model->Initialize(&invoker);
        return *model;
    }

    // A hidden type yields 7 plus its number, which is a valid index for ThumbFlags but no row of
    // the view. Use it with the view for visible types.
    int Row(int type) const { return model->ListIndex(type); }
    // Marks the slot in the view without calling the model. The button test follows it with
    // ListViewSlotClick to let the model take notice.
    void Select(int type, int slot) { view->SetSelected(Row(type), slot, true); }
    std::vector<std::string> Tags(const TSeriesList& list)
    {
        std::vector<std::string> tags;
        for (const auto& s : list)
            tags.push_back(Tag(s));
        return tags;
    }
    // Matches the start of an entry literally, so the colon matters: "Open:" finds opened series,
    // while "Open" finds "OpenFMS:" entries too. "BeginOpen:1" matches neither.
    std::vector<std::string> Only(const std::string& prefix)
    {
        std::vector<std::string> out;
        for (const auto& l : log) {
            if (l.rfind(prefix, 0) == 0)
                out.push_back(l);
        }
        return out;
    }

    TRQDateFormatSettings savedFormats;
    // Queues work meant for the main thread until ProcessPending is called; a test has no message
    // loop that would run it.
    CQueuedMainThreadInvoker invoker;
    TRQImageDialog dialog;
    TSeriesList series;
    TFMSList fms;
    std::unique_ptr<FakeRows> view;
    // Declared after the invoker, the dialog and the view, so it is destroyed before them. The
    // model is constructed with the dialog and the view and initialized with the invoker.
    std::unique_ptr<TRQImageDialogModel> model;
    std::vector<std::string> log, errors, messages;
    // All three hold tags such as "S12" or "F91", not GUIDs.
    std::set<std::string> archived, failing, unlockable;
    int answer = mrYes;
};

// Leaves the time at the recipe's default, which the info text cases below expect as 10:00. The id
// becomes the number in the series' tag.
SeriesRecipe Recipe(int id, const std::string& modality, const std::string& date)
{
    SeriesRecipe s;
    s.Id = id;
    s.Modality = modality;
    s.Date = date;
    return s;
}

// The index is passed as text because it is stored as text, which lets a test give one that is no
// number. Layers share a date unless one is passed, so stack order has to come from the index.
SeriesRecipe Layer(int id, const std::string& group, const std::string& index, const std::string& date = "2021-01-01")
{
    SeriesRecipe s = Recipe(id, "panorama", date);
    s.Device["group_guid"] = group;
    s.Device["index_in_group"] = index;
    return s;
}

// The study GUID belongs to the series' attributes, unlike the stack group above, which is a
// device value.
SeriesRecipe VT(int id, const std::string& modality, const std::string& study, const std::string& date)
{
    SeriesRecipe s = Recipe(id, modality, date);
    s.SeriesAttrs["vt_study_guid"] = study;
    return s;
}


TEST(ListIndexes, VisibleTypesCountUpHiddenOnesGetSevenPlusType)
{
    int index[7];
    EXPECT_EQ(GetListIndexes(ThumbnailTypeBit(rqttPanorama) | ThumbnailTypeBit(rqttIntra), index), 2);
    // Positions are type numbers and values are rows. Types 0 and 2 are visible and take rows 0
    // and 1; type 1 is hidden and gets 7 + 1 = 8. Visible rows thus stay below 7 and hidden ones
    // start at 7, so the two cannot collide.
    EXPECT_EQ(std::vector<int>(index, index + 7), (std::vector<int>{0, 8, 1, 10, 11, 12, 13}));
    const TRQThumbnailTypes noCephPhoto =
        kAllThumbnailTypes & ~ThumbnailTypeBit(rqttCephalo) & ~ThumbnailTypeBit(rqttPhoto);
    EXPECT_EQ(GetListIndexes(noCephPhoto, index), 5);
    // Hiding types 1 and 4 closes the gaps: type 2 moves up to row 1, type 3 to row 2, and types 5
    // and 6 to rows 3 and 4, while the hidden ones get 8 and 11.
    EXPECT_EQ(std::vector<int>(index, index + 7), (std::vector<int>{0, 8, 1, 2, 11, 3, 4}));
    EXPECT_EQ(CountVisibleRows(0), 0);
    EXPECT_EQ(CountVisibleRows(kAllThumbnailTypes), 7);
}

TEST(ImageDialogComponent, ExecuteRefusesWithoutRowsAndReportsAFailingFormAsSilentLog)
{
    TRQImageDialog dialog;
    std::vector<std::string> events;
    dialog.OnBusyStart = [&](void*) { events.push_back("start"); };
    dialog.OnBusyEnd = [&](void*) { events.push_back("end"); };
    dialog.OnError = [&](void*, TRQError& e) {
        events.push_back("error:" + std::to_string(e.ErrorMessage.Type) + ":" +
                         (e.ErrorMessage.Silent ? "silent" : "") + ":" + e.ErrorMessage.Function);
    };
    int runs = 0;
    // Takes the place of the real form. Running inside Execute, it can check that the dialog
    // counts as executing and that a second Execute is refused without running the form again.
    dialog.RunForm = [&](TRQImageDialog& d) {
        ++runs;
        EXPECT_TRUE(d.IsExecuting());
        EXPECT_FALSE(d.Execute());  // nested call
        return true;
    };
    // With no row visible, Execute returns before the busy phase begins, so neither a busy event
    // nor an error is raised.
    dialog.VisibleRows = 0;
    EXPECT_FALSE(dialog.Execute());
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(runs, 0);

    dialog.VisibleRows = kAllThumbnailTypes;
    EXPECT_TRUE(dialog.Execute());
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(events, (std::vector<std::string>{"start"}));  // the form's show handler ends the busy phase

    events.clear();
    // When the form throws, its show handler cannot end the busy phase, so Execute has to raise
    // the end itself, before it reports the error. The exception must not leave Execute, and the
    // executing state must be cleared, or later calls would be refused as nested.
    dialog.RunForm = [](TRQImageDialog&) -> bool { throw std::runtime_error("construction failed"); };
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(events, (std::vector<std::string>{"start", "end", "error:3:silent:Execute"}));
    EXPECT_FALSE(dialog.IsExecuting());
    dialog.Patient = TPatientPtr(new CPatient());
    EXPECT_TRUE(dialog.Clear());
    EXPECT_FALSE(dialog.Patient.Get());
}

TEST_F(DialogFixture, SeriesGoToTheirRowsNewestFirstWithUnknownModalitiesReported)
{
    // "Photo" checks that the modality is matched without regard to case, and "xray" has no row.
    // The input is not in date order, so S3 before S1 in the intraoral row proves the sorting.
    series = {MakeSeries(Recipe(1, "intra", "2020-01-01")),   MakeSeries(Recipe(2, "Photo", "2022-01-01")),
              MakeSeries(Recipe(3, "intra", "2021-06-01")),   MakeSeries(Recipe(4, "xray", "2021-01-01")),
              MakeSeries(Recipe(5, "cephalo", "2019-01-01")), MakeSeries(Recipe(6, "CBCT_volume", "2018-01-01"))};
    SeriesRecipe noXml = Recipe(7, "intra", "2020-01-01");
    // A series without image XML has no modality to sort it by. It goes to no row and is reported
    // as an error, while the rest of the list is still filled.
    noXml.WithXml = false;
    series.push_back(MakeSeries(noXml));
    Build();
    EXPECT_EQ(Tags(model->SeriesListOfType(rqttIntra)), (std::vector<std::string>{"S3", "S1"}));
    EXPECT_EQ(Tags(model->SeriesListOfType(rqttPhoto)), (std::vector<std::string>{"S2"}));
    EXPECT_EQ(Tags(model->SeriesListOfType(rqttCephalo)), (std::vector<std::string>{"S5"}));
    EXPECT_EQ(Tags(model->SeriesListOfType(rqttCBCTVolume)), (std::vector<std::string>{"S6"}));
    EXPECT_EQ(view->GetSlotCount(Row(rqttIntra)), 2);
    // Flags are kept per entry, in step with the slots; a slot index is used for both.
    EXPECT_EQ(model->ThumbFlags(Row(rqttIntra)).size(), 2u);
    // The text stays until the picture arrives; ThumbnailLoaded clears it.
    EXPECT_EQ(view->At(Row(rqttIntra), 0).Message, "Loading");
    EXPECT_EQ(view->At(Row(rqttIntra), 0).ImageWidth, 100);  // no width in the XML
    // The reports are searched for, not compared as a whole list, so their order and any further
    // report do not matter here.
    ASSERT_GE(errors.size(), 2u);
    EXPECT_NE(std::find(errors.begin(), errors.end(), "UpdateSeriesList:Unknown series modality.:modality=xray"),
              errors.end());
    EXPECT_NE(std::find(errors.begin(), errors.end(), "UpdateSeriesList:Image xml missing.:"), errors.end());
}

// Images whose modality has no row (CT slices of other makers, which carry
// their DICOM modality) are in no row, as before; the dialog counts them by
// kind so that it can say how many of the patient's images it does not show.
TEST_F(DialogFixture, ImagesWithoutARowAreCountedByKind)
{
    // Builds a series whose image XML also carries a DICOM modality, element (0008,0060). rfind
    // places the item before the last closing image tag, so it stays inside the root element.
    const auto withDicomModality = [](SeriesRecipe recipe, const std::string& dicomModality) {
        CSafePtr<CImageSeries> made = MakeSeries(recipe);
        std::string xml = ImageXmlText(recipe);
        xml.insert(xml.rfind("</image>"), "<dicom_data><dicom_item><dicom_tag group=\"0x0008\" element=\"0x0060\" "
                                          "vr=\"CS\">" + dicomModality + "</dicom_tag></dicom_item></dicom_data>");
        // The text is set on image 0, yet all images of the series are counted under this modality
        // below.
        made->GetImage(0)->SetInfoXmlText(xml);
        return made;
    };
    SeriesRecipe ct = Recipe(1, "", "2021-01-01");
    ct.Images = 40;
    SeriesRecipe moreCt = Recipe(2, "", "2021-01-02");
    moreCt.Images = 56;
    SeriesRecipe unknown = Recipe(3, "xray", "2021-01-03");
    unknown.Images = 2;
    // "CT " with its trailing blank must fall together with "CT": 40 + 56 = 96 images of one kind.
    series = {withDicomModality(ct, "CT"), MakeSeries(Recipe(4, "intra", "2020-01-01")),
              withDicomModality(moreCt, "CT "), MakeSeries(unknown)};
    Build();
    EXPECT_EQ(Tags(model->SeriesListOfType(rqttIntra)), (std::vector<std::string>{"S4"}));
    for (int r = 0; r < 7; ++r)
        EXPECT_EQ(view->GetSlotCount(r), r == Row(rqttIntra) ? 1 : 0) << r;
    // The counts are of images, not of series. The xray series has no DICOM modality and goes by
    // its own modality text; it stands before CT although a CT series comes first in the input.
    const std::vector<std::pair<std::string, std::size_t>> expected = {{"xray", 2}, {"CT", 96}};
    EXPECT_EQ(model->UnshownImages(), expected);
    EXPECT_EQ(model->UnshownImagesText(),
              "Not shown in this viewer: 98 images of this patient (2 xray, 96 CT)");

    // CT slices that the scan made Cone Beam 3D volumes, with that row
    // hidden: in the hidden list, and counted.
    dialog.VisibleRows = kAllThumbnailTypes & ~ThumbnailTypeBit(rqttCBCTVolume);
    // This series has both a modality of the program and a DICOM one. The count names it by the
    // DICOM modality, "CT", and not by the hidden row.
    SeriesRecipe volume = Recipe(5, "CBCT_volume", "2021-01-04");
    volume.Images = 3;
    series = {withDicomModality(volume, "CT"), MakeSeries(Recipe(4, "intra", "2020-01-01"))};
    Build(6);
    EXPECT_EQ(Tags(model->SeriesListOfType(rqttCBCTVolume)), (std::vector<std::string>{"S5"}));
    EXPECT_EQ(model->UnshownImagesText(), "Not shown in this viewer: 3 images of this patient (3 CT)");

    // The program's own tomography with its row hidden: named by that row.
    dialog.VisibleRows = kAllThumbnailTypes & ~ThumbnailTypeBit(rqttVTStudy);
    // Without a DICOM modality the name of the hidden row is used in its place, "Volumetric
    // Tomography".
    SeriesRecipe projection = Recipe(6, "VT_projection", "2021-01-05");
    projection.Images = 2;
    series = {MakeSeries(projection), MakeSeries(Recipe(4, "intra", "2020-01-01"))};
    Build(6);
    EXPECT_EQ(model->UnshownImagesText(),
              "Not shown in this viewer: 2 images of this patient (2 Volumetric Tomography)");

    // Every image with its row: nothing to say.
    dialog.VisibleRows = kAllThumbnailTypes;
    series = {MakeSeries(Recipe(4, "intra", "2020-01-01"))};
    Build();
    EXPECT_TRUE(model->UnshownImages().empty());
    EXPECT_EQ(model->UnshownImagesText(), "");
}

TEST_F(DialogFixture, HiddenTypeKeepsItsEntriesFlagsAndArchiveStateWithoutSlots)
{
    dialog.VisibleRows = kAllThumbnailTypes & ~ThumbnailTypeBit(rqttPhoto);
    series = {MakeSeries(Recipe(2, "photo", "2022-01-01"))};
    archived = {"S2"};
    Build(6);
    // Type 4 is hidden, hence 7 + 4 = 11. The model still keeps a list and flags under this index
    // and still asks for the archive state, though the view has no such row.
    EXPECT_EQ(Row(rqttPhoto), 11);
    EXPECT_EQ(Tags(model->SeriesListOfType(rqttPhoto)), (std::vector<std::string>{"S2"}));
    ASSERT_EQ(model->ThumbFlags(11).size(), 1u);
    EXPECT_TRUE(model->ThumbFlags(11)[0].Archived);
    for (int r = 0; r < 6; ++r)
        EXPECT_EQ(view->GetSlotCount(r), 0);
}

TEST_F(DialogFixture, VTStudiesGroupByCaseInsensitiveGuidAndPanoramasJoinThroughTheEvent)
{
    series = {MakeSeries(VT(1, "VT_projection", "ABC-X", "2021-03-01")),
              MakeSeries(VT(2, "VT_reconstruction", "y", "2021-02-01")),
              MakeSeries(VT(3, "VT_reconstruction", "abc-x", "2021-01-01")),
              MakeSeries(VT(4, "VT_reconstruction", "  ", "2020-12-01")),
              MakeSeries(Recipe(5, "panorama", "2020-11-01")),
              MakeSeries(Recipe(6, "panorama", "2020-10-01"))};
    // S5 names two studies. " Y " has to be trimmed and compared without case to meet S2's "y",
    // and "abc-x" meets S1's "ABC-X".
    dialog.OnGetBelongsToVTStudy = [](void*, TSeriesPtr s, TStringList& guids) {
        const int n = GuidNumber(s->GetGuid().GetString());
        if (n == 5)
            guids = {" Y ", "abc-x"};
        // A throwing handler counts as no membership: S6 joins no study but stays in the panorama
        // row, and the last check shows that no error is reported.
        if (n == 6)
            throw std::runtime_error("handler fails");
    };
    Build();
    std::vector<TSeriesList> studies;
    model->GetVTStudies(studies, model->AllSeries());
    ASSERT_EQ(studies.size(), 2u);
    // S3 joins S1 despite the different case of its GUID. S4, whose study GUID is blank, is in
    // neither study and gets no slot in the study row.
    EXPECT_EQ(Tags(studies[0]), (std::vector<std::string>{"S1", "S3", "S5"}));
    EXPECT_EQ(Tags(studies[1]), (std::vector<std::string>{"S2", "S5"}));
    // The row shows each study as one framed group, the panorama in both rows.
    EXPECT_EQ(Tags(model->SeriesListOfType(rqttVTStudy)), (std::vector<std::string>{"S1", "S3", "S5", "S2", "S5"}));
    // Pairs are the first and last slot of a frame, both included: slots 0 to 2 hold S1, S3, S5
    // and slots 3 to 4 hold S2, S5. A series in two studies takes two slots, so a series does not
    // determine its slot in this row.
    EXPECT_EQ(view->Groups[Row(rqttVTStudy)], (std::vector<std::pair<int, int>>{{0, 2}, {3, 4}}));
    EXPECT_EQ(view->At(Row(rqttVTStudy), 0).MessageExt, "VTP");
    EXPECT_EQ(view->At(Row(rqttVTStudy), 1).MessageExt, "VTR");
    // Joining a study does not take a panorama out of its own row.
    EXPECT_EQ(Tags(model->SeriesListOfType(rqttPanorama)), (std::vector<std::string>{"S5", "S6"}));
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(DialogFixture, UnknownStudyFoundedByAPanoramaComesLast)
{
    series = {MakeSeries(VT(1, "VT_projection", "x", "2021-03-01")), MakeSeries(Recipe(5, "panorama", "2020-11-01"))};
    // "x" exists through S1, but no VT series carries "new". The panorama founds that study
    // itself, and it is listed after the one the VT series founded.
    dialog.OnGetBelongsToVTStudy = [](void*, TSeriesPtr, TStringList& guids) { guids = {"x", "new"}; };
    Build();
    std::vector<TSeriesList> studies;
    model->GetVTStudies(studies, model->AllSeries());
    ASSERT_EQ(studies.size(), 2u);
    EXPECT_EQ(Tags(studies[1]), (std::vector<std::string>{"S5"}));
    std::vector<TSeriesList> none;
    model->GetVTStudies(none, TSeriesList());
    EXPECT_TRUE(none.empty());
}

TEST_F(DialogFixture, AVTSlotThatCannotBeMadeDoesNotIndexTheFlagsWithMinusOne)
{
    series = {MakeSeries(VT(1, "VT_projection", "x", "2021-03-01")),
              MakeSeries(VT(2, "VT_reconstruction", "x", "2021-02-01"))};
    // Build is not used here because the failure must be set on the view before Initialize adds
    // the slots.
    view = std::make_unique<FakeRows>(7);
    view->FailAddSlotInRow = 5;
    model = std::make_unique<TRQImageDialogModel>(dialog, *view);
    ASSERT_NO_THROW(model->Initialize(&invoker));
    // With all types visible the study type has row 5. The list and the flags keep both entries
    // although the view refused the slots, so code that walks them must allow for a view with
    // fewer slots.
    EXPECT_EQ(model->ThumbFlags(5).size(), 2u);
    EXPECT_EQ(model->SeriesListOfType(rqttVTStudy).size(), 2u);
}

TEST_F(DialogFixture, StacksOrderShuffledIndexesSplitDuplicatesAndIgnoreCase)
{
    // The indexes come as 3, 1, 2, 2, 2 under "G" and "g". S6 has an empty group and S7 is alone
    // in "H".
    series = {MakeSeries(Layer(1, "G", "3")), MakeSeries(Layer(2, "g", "1")), MakeSeries(Layer(3, "G", "2")),
              MakeSeries(Layer(4, "G", "2")), MakeSeries(Layer(5, "G", "2")), MakeSeries(Layer(6, "", "1")),
              MakeSeries(Layer(7, "H", "1"))};
    SeriesRecipe intra = Recipe(8, "intra", "2021-01-01");
    // Carries the same group as the layers but is no panorama, so it must not enter the stack.
    intra.Device["group_guid"] = "G";
    intra.Device["index_in_group"] = "1";
    series.push_back(MakeSeries(intra));
    Build();
    const auto& stacks = model->PanoramicStacks();
    ASSERT_EQ(stacks.size(), 4u);
    // S2, S3 and S1 have the indexes 1, 2 and 3. S4 and S5 repeat index 2, so they cannot join and
    // become stacks of their own in the order they were found.
    EXPECT_EQ(Tags(stacks[0]), (std::vector<std::string>{"S2", "S3", "S1"}));
    EXPECT_EQ(Tags(stacks[1]), (std::vector<std::string>{"S4"}));
    EXPECT_EQ(Tags(stacks[2]), (std::vector<std::string>{"S5"}));
    EXPECT_EQ(Tags(stacks[3]), (std::vector<std::string>{"S7"}));
    EXPECT_TRUE(model->IsInPanoramicStack(series[0]));
    EXPECT_FALSE(model->IsInPanoramicStack(series[6]));  // a stack of one layer
    EXPECT_FALSE(model->IsInPanoramicStack(series[5]));
    // S3 is at position 1 of three layers, and 3 / 2 = 1.
    EXPECT_TRUE(model->IsMiddleStackLayer(series[2]));
    // S6 belongs to no stack, and the answer for such a series is false.
    EXPECT_FALSE(model->IsStackArchived(series[5]));
}

TEST_F(DialogFixture, MiddleLayerOfOneToFiveLayers)
{
    for (int layers = 1; layers <= 5; ++layers) {
        series.clear();
        for (int i = 0; i < layers; ++i)
            series.push_back(MakeSeries(Layer(i + 1, "G", std::to_string(i))));
        Build();
        int count = 0;
        int middle = -1;
        for (int i = 0; i < layers; ++i) {
            if (model->IsMiddleStackLayer(series[static_cast<std::size_t>(i)], &count))
                middle = i;
        }
        // Integer division picks the upper of the two middle layers for even counts: with four
        // layers, numbered 0 to 3, it is layer 2. A single layer is its own middle.
        EXPECT_EQ(middle, layers / 2) << layers;
        EXPECT_EQ(count, layers);
    }
}

TEST_F(DialogFixture, ANonIntegerStackIndexIsReportedAndTheDialogStillFills)
{
    series = {MakeSeries(Layer(1, "G", "1")), MakeSeries(Layer(2, "G", "two")),
              MakeSeries(Recipe(3, "intra", "2020-01-01"))};
    ASSERT_NO_THROW(Build());
    ASSERT_EQ(model->PanoramicStacks().size(), 1u);
    // The layer with index "two" is left out of the stacks, but both panoramas stay in their row.
    // An index that cannot be read costs the layer its place in the stack, not its thumbnail.
    EXPECT_EQ(Tags(model->PanoramicStacks()[0]), (std::vector<std::string>{"S1"}));
    EXPECT_EQ(model->SeriesListOfType(rqttPanorama).size(), 2u);
    EXPECT_EQ(model->SeriesListOfType(rqttIntra).size(), 1u);
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors[0].rfind("CreatePanoramicStacks:", 0), 0u) << errors[0];
}

TEST_F(DialogFixture, StackModeShowsTheMiddleLayerWithLayerCountAndStackArchiveMark)
{
    dialog.StackImageViewMode = rqsivmStack;
    // Five layers with the indexes 0 to 4 make S3 the middle one, as 5 / 2 = 2. It is the one
    // panorama shown, while AllPanoramas keeps all five.
    for (int i = 0; i < 5; ++i)
        series.push_back(MakeSeries(Layer(i + 1, "G", std::to_string(i))));
    // The archived layer is S5, not the one that is shown. The mark on S3's slot below proves that
    // one archived layer marks the whole stack.
    archived = {"S5"};
    Build();
    EXPECT_EQ(model->AllPanoramas().size(), 5u);
    ASSERT_EQ(Tags(model->SeriesListOfType(rqttPanorama)), (std::vector<std::string>{"S3"}));
    const FakeSlot& slot = view->At(Row(rqttPanorama), 0);
    EXPECT_NE(slot.Info.find("5 img"), std::string::npos) << slot.Info;
    EXPECT_TRUE(slot.Marked);
    EXPECT_TRUE(model->ThumbFlags(Row(rqttPanorama))[0].Archived);
}

// One row of the table below: the recipe and settings to build with, and the exact texts expected.
// Teeth is the tooth number system as a number, not a tooth; Name appears in failure messages.
struct InfoCase {
    const char* Name;
    bool German;
    SeriesRecipe Recipe;
    int Teeth;
    std::string Info;
    std::string Hint;
};

class InfoTextTest : public DialogFixture, public ::testing::WithParamInterface<InfoCase> {};

TEST_P(InfoTextTest, InfoAndHint)
{
    const InfoCase& c = GetParam();
    // SetUp has already installed the German formats, so just the other case replaces them. This
    // has to precede Build, which makes the texts.
    if (!c.German) {
        TRQDateFormatSettings us;
        us.DateSeparator = '/';
        us.LongDateOrder = 0;
        us.LongTimeFormat = "hh:nn:ss";
        SetDateFormatSettings(us);
    }
    dialog.ToothNumberSystem = static_cast<TRQToothNumberSystem>(c.Teeth);
    series = {MakeSeries(c.Recipe)};
    Build();
    // The slot to read depends on the modality, since reconstructions are listed in the study row
    // and volumes in their own; the remaining cases are intraoral.
    const int type = c.Recipe.Modality == "VT_reconstruction" ? rqttVTStudy
                     : c.Recipe.Modality == "CBCT_volume"     ? rqttCBCTVolume
                                                            : rqttIntra;
    ASSERT_EQ(view->GetSlotCount(Row(type)), 1) << c.Name;
    const FakeSlot& slot = view->At(Row(type), 0);
    EXPECT_EQ(slot.Info, c.Info) << c.Name;
    EXPECT_EQ(slot.Hint, c.Hint) << c.Name;
}

InfoCase MakeCase(const char* name, bool german, SeriesRecipe recipe, int teeth, std::string info, std::string hint)
{
    return InfoCase{name, german, std::move(recipe), teeth, std::move(info), std::move(hint)};
}

// Takes and returns the recipe by value, as do the two functions below, so they can be nested in
// the table without changing a shared recipe.
SeriesRecipe Teeth(SeriesRecipe s, std::vector<std::string> teeth)
{
    s.Teeth = std::move(teeth);
    return s;
}

SeriesRecipe Device(SeriesRecipe s, std::map<std::string, std::string> device)
{
    for (auto& [k, v] : device)
        s.Device[k] = v;
    return s;
}

// With no date and time the info text comes out empty, which leaves the hint as the subject of the
// case.
SeriesRecipe NoTime(SeriesRecipe s)
{
    s.Time.clear();
    s.Date.clear();
    return s;
}

// The info text shows two teeth and then "...", while the hint lists all of them: three teeth give
// "11,12..." and "11,12,13|". Number system 1 turns 11, 12, 13 into 8, 7, 6. Exposure values that
// are absent are left out, so voltage alone gives "70 kV|". The reconstruction holds one image,
// and its hint says 1 although the XML claims a series count of 220. The hint ends in "|" even
// when nothing stands before it.
INSTANTIATE_TEST_SUITE_P(
    Table, InfoTextTest,
    ::testing::Values(MakeCase("german", true, Teeth(Recipe(1, "intra", "2009-03-05"), {"11", "12", "13"}), 0,
                               "05.03.\n2009\n10:00\n11,12...", "11,12,13|"),
                      MakeCase("us", false, Teeth(Recipe(1, "intra", "2009-12-24"), {"11"}), 0, "12/24\n2009\n10:00\n11",
                               "11|"),
                      MakeCase("universal teeth", true, Teeth(Recipe(1, "intra", "2009-03-05"), {"11", "12", "13"}), 1,
                               "05.03.\n2009\n10:00\n8,7...", "8,7,6|"),
                      MakeCase("exposure", true,
                               Device(NoTime(Recipe(1, "intra", "")),
                                      {{"X_ray_tube_kV", "70"}, {"X_ray_tube_mA", "8"}, {"exposure_time", "16"}}),
                               0, "", "70 kV 8.0 mA 16.0 s|"),
                      MakeCase("voltage only", true, Device(NoTime(Recipe(1, "intra", "")), {{"X_ray_tube_kV", "70"}}), 0,
                               "", "70 kV|"),
                      MakeCase("nothing", true, NoTime(Recipe(1, "intra", "")), 0, "", "|"),
                      MakeCase("reconstruction count", true,
                               Device(NoTime(VT(1, "VT_reconstruction", "x", "")),
                                      {{"number_in_series", "3"}, {"series_image_count", "220"}}),
                               0, "", "Image count: 1|"),
                      MakeCase("cbct voxel one value", true,
                               Device(NoTime(Recipe(1, "CBCT_volume", "")),
                                      {{"date_of_exposure", "2020-02-03"}, {"device_image_number", "U 7"}}),
                               0, "", "Exposure: 03.02.2020\n|")));

TEST_F(DialogFixture, NotesFollowAnOtherwiseEmptyHint)
{
    SeriesRecipe s = NoTime(Recipe(1, "intra", ""));
    // Nothing precedes the notes here, so the hint must begin with "Notes:" and not with an empty
    // line.
    s.General["image_notes"] = "check";
    series = {MakeSeries(s)};
    Build();
    EXPECT_EQ(view->At(Row(rqttIntra), 0).Hint, "Notes:\ncheck|");
}

TEST_F(DialogFixture, FullMouthSeriesRowSortsByDateAndTimeWithTrailingLineBreak)
{
    // F1 and F2 share a date, so only the time can order them: 11:30 comes before 09:00, newest
    // first, and F3 with its later date leads.
    fms = {MakeFMS(1, "2020-01-01", "09:00:00", "1", {""}), MakeFMS(2, "2020-01-01", "11:30:00", "1", {""}),
           MakeFMS(3, "2021-01-01", "08:00:00", "1", {""})};
    // The fixture answers archive queries for series only; full-mouth series have an event of
    // their own, which tests bind where they need it.
    dialog.OnFMSArchivedQuery = [](void*, TPatientPtr, TFMSPtr f, bool& a) {
        a = GuidNumber(f->GetGuid().GetString()) == 2;
    };
    Build();
    ASSERT_EQ(model->FMSList().size(), 3u);
    EXPECT_EQ(Tag(model->FMSList()[0]), "F3");
    EXPECT_EQ(Tag(model->FMSList()[1]), "F2");
    const int r = Row(rqttSeriesMount);
    // The text ends with the line break after the time, since no tooth numbers follow as they do
    // for intraoral images.
    EXPECT_EQ(view->At(r, 1).Info, "01.01.\n2020\n11:30\n");
    EXPECT_EQ(view->At(r, 1).ImageWidth, 100);
    EXPECT_TRUE(view->At(r, 1).Marked);
    EXPECT_TRUE(model->ThumbFlags(r)[1].Archived);
    EXPECT_EQ(view->At(r, 0).Message, "Loading");
}

TEST_F(DialogFixture, NoSeriesEventLeavesSeriesRowsEmptyButListsFullMouthSeries)
{
    // The two lists come from separate events, so the lack of one must not stop the other row from
    // being filled.
    dialog.OnGetSeriesList = nullptr;
    fms = {MakeFMS(1, "2020-01-01", "09:00:00", "0", {})};
    Build();
    EXPECT_EQ(view->GetSlotCount(Row(rqttIntra)), 0);
    EXPECT_EQ(view->GetSlotCount(Row(rqttSeriesMount)), 1);
}

// A patient of about fifteen series for the command tests.
class CommandFixture : public DialogFixture {
protected:
    // Build is left to the tests, so they can set archive states, handlers and dialog settings
    // before the model reads them.
    void SetUp() override
    {
        DialogFixture::SetUp();
        RecordActions();
        // Ids 10 to 15 get rising dates, so the row shows them reversed, with S15 in slot 0. The
        // first three have tooth 11 and the others tooth 36, which the preselection test relies
        // on. With the series added below there are 13 in all.
        for (int i = 0; i < 6; ++i) {
            SeriesRecipe s = Recipe(10 + i, "intra", "2020-01-0" + std::to_string(i + 1));
            s.Teeth = {i < 3 ? "11" : "36"};
            series.push_back(MakeSeries(s));
        }
        series.push_back(MakeSeries(Recipe(20, "panorama", "2020-02-01")));
        series.push_back(MakeSeries(Recipe(21, "panorama", "2020-02-02")));
        series.push_back(MakeSeries(Recipe(30, "cephalo", "2020-03-01")));
        series.push_back(MakeSeries(Recipe(40, "photo", "2020-04-01")));
        series.push_back(MakeSeries(VT(50, "VT_projection", "study-1", "2020-05-01")));
        series.push_back(MakeSeries(VT(51, "VT_reconstruction", "study-1", "2020-05-02")));
        series.push_back(MakeSeries(Recipe(60, "CBCT_volume", "2020-06-01")));
        // Slot GUIDs: blank, trailing blank, lower case.
        std::string lower = GuidText(13);
        // F90's slot count has blanks around it, and its three slots hold S10, a blank, and S11's
        // GUID with a trailing blank. F91 holds S13 and S14 and is the one the move tests use.
        fms = {MakeFMS(90, "2020-07-01", "10:00:00", " 3 ", {GuidText(10), "   ", GuidText(11) + " "}),
               MakeFMS(91, "2020-07-02", "10:00:00", "2", {lower, GuidText(14)})};
    }
    // Looks the slot up in the model's current list, because sorting and removals shift it. -1
    // means that the series is no longer listed, which the move and delete tests check for.
    int IntraSlot(int id)
    {
        const auto& list = model->SeriesListOfType(rqttIntra);
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (Tag(list[i]) == "S" + std::to_string(id))
                return static_cast<int>(i);
        }
        return -1;
    }
    int FMSSlot(int id)
    {
        for (std::size_t i = 0; i < model->FMSList().size(); ++i) {
            if (Tag(model->FMSList()[i]) == "F" + std::to_string(id))
                return static_cast<int>(i);
        }
        return -1;
    }
};

TEST_F(CommandFixture, OpenOfAnArchivedIntraRestoresThenQueriesThenOpens)
{
    archived = {"S12"};
    Build();
    Select(rqttIntra, IntraSlot(12));
    model->CountSelectedSlots();
    // Build has logged archive queries; from here on the log holds just what the command does.
    log.clear();
    EXPECT_TRUE(model->OpenSelectedImages());
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "Restore:S12");
    // Restoring has to be over before the opening phase starts. The count below, 13 queries, is
    // one for each series of the fixture, not just for the restored one.
    const auto begin = std::find(log.begin(), log.end(), "BeginOpen:1");
    ASSERT_NE(begin, log.end());
    // every entry's archive state was asked again between restore and open
    EXPECT_EQ(std::count_if(log.begin(), begin, [](const std::string& l) { return l.rfind("Archived?", 0) == 0; }), 13);
    EXPECT_EQ(*(begin + 1), "Open:S12");
    EXPECT_EQ(log.back(), "EndOpen");
    // The mark is gone because the restore handler removed S12 from the archived set and the model
    // asked again.
    EXPECT_FALSE(view->At(Row(rqttIntra), IntraSlot(12)).Marked);
}

TEST_F(CommandFixture, OpenStopsWhenTheRestoreFailsAndOpensEveryListOtherwise)
{
    archived = {"S12"};
    failing = {"S12"};
    Build();
    Select(rqttIntra, IntraSlot(12));
    Select(rqttPanorama, 0);
    log.clear();
    // The panorama is not archived and could be opened, but one failed restore stops the whole
    // command before BeginOpen.
    EXPECT_FALSE(model->OpenSelectedImages());
    EXPECT_TRUE(Only("Open").empty());
    EXPECT_TRUE(Only("BeginOpen").empty());

    archived.clear();
    failing = {"S21"};
    view->SetSelected(Row(rqttIntra), IntraSlot(12), false);
    Select(rqttPanorama, 1);
    Select(rqttCephalo, 0);
    log.clear();
    // A failed open is treated differently from a failed restore: S21 fails, S20 and S30 are still
    // opened, and the failure shows only in the result.
    EXPECT_FALSE(model->OpenSelectedImages());
    EXPECT_EQ(Only("Open:"), (std::vector<std::string>{"Open:S21", "Open:S20", "Open:S30"}));
}

TEST_F(CommandFixture, OpenOfAFullMouthSeriesCountsItsFilledSlotsAndRefreshesTwice)
{
    Build();
    Select(rqttSeriesMount, FMSSlot(90));
    Select(rqttPanorama, 0);
    Select(rqttPanorama, 1);
    log.clear();
    EXPECT_TRUE(model->OpenSelectedImages());
    // slot_count " 3 ": three slots; the blank one counts as filled here
    EXPECT_EQ(Only("BeginOpen"), (std::vector<std::string>{"BeginOpen:5"}));
    // Both refreshes come from this single command; the log was cleared just before it.
    EXPECT_EQ(Only("Refresh:"), (std::vector<std::string>{"Refresh:F90", "Refresh:F90"}));
    const auto openFms = std::find(log.begin(), log.end(), "OpenFMS:F90");
    ASSERT_NE(openFms, log.end());
    // Iterators into the same vector compare by position, so this says that the selected series
    // are opened before the full-mouth series.
    EXPECT_LT(std::find(log.begin(), log.end(), "Open:S20"), openFms);
}

TEST_F(CommandFixture, RestoreWithoutHandlerFailsOnlyForAnArchivedEntry)
{
    dialog.OnSeriesRestore = nullptr;
    dialog.OnFMSRestore = nullptr;
    Build();
    Select(rqttIntra, 0);
    Select(rqttSeriesMount, 0);
    // A missing handler is no failure as long as nothing selected is archived, since there is
    // nothing to restore.
    EXPECT_TRUE(model->RestoreSelectedImages());
    log.clear();
    EXPECT_TRUE(model->OpenSelectedImages());
    EXPECT_EQ(Only("Open:").size(), 1u);
    archived = {Tag(model->SeriesListOfType(rqttIntra)[0])};
    // The set was changed after Build, so the flags have to be read again before the command can
    // see the series as archived.
    model->UpdateArchivedMarks();
    log.clear();
    // Now a restore is needed and nobody can do it: the command fails and opens nothing, not even
    // the full-mouth series that is also selected.
    EXPECT_FALSE(model->OpenSelectedImages());
    EXPECT_TRUE(Only("Open").empty());
}

TEST_F(CommandFixture, RestoreStopsAtTheFirstFailingList)
{
    archived = {"S40", "S60"};
    failing = {"S40"};
    Build();
    Select(rqttPhoto, 0);
    Select(rqttCBCTVolume, 0);
    log.clear();
    EXPECT_FALSE(model->RestoreSelectedImages());
    // The photo row is handled before the volume row, so after S40 fails, S60 is not even tried.
    // The archive states are asked again nevertheless, as the next check shows.
    EXPECT_EQ(Only("Restore"), (std::vector<std::string>{"Restore:S40"}));
    EXPECT_FALSE(Only("Archived?").empty());
}

TEST_F(CommandFixture, FullMouthMembershipReadsTrimmedSlotsAndMatchesWithoutCase)
{
    Build();
    std::unique_ptr<TStringList> guids;
    ASSERT_TRUE(model->GetFMSSeriesGuids(guids, FMSSlot(90)));
    ASSERT_TRUE(guids);
    // The blank slot is dropped, but a filled slot is returned as it is stored, with its trailing
    // blank.
    EXPECT_EQ(*guids, (TStringList{GuidText(10), GuidText(11) + " "}));
    // One match is enough for true: S10 is found and S11 is not. The second argument chooses the
    // flag, Included for true and Excluded for false.
    EXPECT_TRUE(model->FlagSeriesByGuid(*guids, true));
    EXPECT_TRUE(model->ThumbFlags(Row(rqttIntra))[static_cast<std::size_t>(IntraSlot(10))].Included);
    // the trailing blank matches no series
    EXPECT_FALSE(model->ThumbFlags(Row(rqttIntra))[static_cast<std::size_t>(IntraSlot(11))].Included);
    ASSERT_TRUE(model->GetFMSSeriesGuids(guids, FMSSlot(91)));
    EXPECT_TRUE(model->FlagSeriesByGuid(*guids, false));
    EXPECT_TRUE(model->ThumbFlags(Row(rqttIntra))[static_cast<std::size_t>(IntraSlot(13))].Excluded);
    // An empty list gives opposite answers: flagging returns false because nothing was found,
    // while locking below returns true because nothing had to be locked, and raises no event.
    EXPECT_FALSE(model->FlagSeriesByGuid({}, true));
    log.clear();
    EXPECT_TRUE(model->LockSeriesByGuid({}, true));
    EXPECT_TRUE(log.empty());
    // A slot outside the list is no error. The call succeeds and replaces the earlier result with
    // an empty list, so callers must look at the content and not just at the return value.
    ASSERT_TRUE(model->GetFMSSeriesGuids(guids, 99));
    EXPECT_TRUE(guids->empty());
    dialog.OnRefreshFMS = nullptr;
    Select(rqttSeriesMount, 0);
    // The count depends on the refresh event: without a handler it is 0 even though a full-mouth
    // series is selected.
    EXPECT_EQ(model->GetSelectedFMSImageCount(), 0);
}

TEST_F(CommandFixture, MoveCarriesAFullMouthSeriesWithItsMembers)
{
    Build();
    Select(rqttSeriesMount, FMSSlot(91));
    model->CountSelectedSlots();
    log.clear();
    EXPECT_TRUE(model->MoveSelectedImages());
    EXPECT_EQ(Only("TransferFMS"), (std::vector<std::string>{"TransferFMS:F91"}));
    // Only the full-mouth series was selected; its members S13 and S14 are found through its slots
    // and moved with it.
    EXPECT_EQ(Only("Transfer:"), (std::vector<std::string>{"Transfer:S13", "Transfer:S14"}));
    EXPECT_EQ(IntraSlot(13), -1);
    EXPECT_EQ(IntraSlot(14), -1);
    EXPECT_EQ(FMSSlot(91), -1);
    // Six intraoral series less two members leave four. Slots and flags must shrink together, or
    // later flags would belong to the wrong thumbnail.
    EXPECT_EQ(view->GetSlotCount(Row(rqttIntra)), 4);
    EXPECT_EQ(model->ThumbFlags(Row(rqttIntra)).size(), 4u);
}

TEST_F(CommandFixture, AFullMouthSeriesWhoseMembersCannotBeLockedIsNotMoved)
{
    // Refuses the lock of one member, so the full-mouth series could not move as a whole.
    unlockable = {"S14"};
    Build();
    Select(rqttSeriesMount, FMSSlot(91));
    log.clear();
    EXPECT_FALSE(model->MoveSelectedImages());
    EXPECT_TRUE(Only("TransferFMS").empty());
    EXPECT_TRUE(Only("Transfer:").empty());
    // Its own lock had been taken by then and is given back. The series and its members are
    // flagged as excluded, S13 among them although its lock is not refused.
    EXPECT_EQ(Only("UnlockFMS"), (std::vector<std::string>{"UnlockFMS:F91"}));
    EXPECT_TRUE(model->ThumbFlags(Row(rqttSeriesMount))[static_cast<std::size_t>(FMSSlot(91))].Excluded);
    EXPECT_TRUE(model->ThumbFlags(Row(rqttIntra))[static_cast<std::size_t>(IntraSlot(13))].Excluded);
}

TEST_F(CommandFixture, AFullMouthSeriesWhoseOwnLockFailsIsExcludedNotUnlockedAndItsMembersMoveAlone)
{
    // Here the full-mouth series refuses its lock, so there is nothing to give back and an unlock
    // would be wrong. Its members are still moved, and the result is false because the selection
    // did not move completely.
    unlockable = {"F91"};
    Build();
    Select(rqttSeriesMount, FMSSlot(91));
    log.clear();
    EXPECT_FALSE(model->MoveSelectedImages());
    EXPECT_TRUE(Only("UnlockFMS").empty());
    EXPECT_TRUE(model->ThumbFlags(Row(rqttSeriesMount))[static_cast<std::size_t>(FMSSlot(91))].Excluded);
    EXPECT_EQ(Only("Transfer:"), (std::vector<std::string>{"Transfer:S13", "Transfer:S14"}));
}

TEST_F(CommandFixture, AFailedTransferOrDeleteUnlocksTheSeries)
{
    failing = {"S12"};
    Build();
    Select(rqttIntra, IntraSlot(12));
    log.clear();
    EXPECT_FALSE(model->MoveSelectedImages());
    EXPECT_EQ(Only("Unlock:"), (std::vector<std::string>{"Unlock:S12"}));
    // A series whose transfer failed stays in the list.
    EXPECT_NE(IntraSlot(12), -1);
    failing = {"F91"};
    // The selection is undone between the three parts, so each command deals with one kind of
    // failure: a series transfer, a full-mouth transfer, and a series deletion.
    view->SetSelected(Row(rqttIntra), IntraSlot(12), false);
    Select(rqttSeriesMount, FMSSlot(91));
    log.clear();
    EXPECT_FALSE(model->MoveSelectedImages());
    EXPECT_EQ(Only("UnlockFMS:"), (std::vector<std::string>{"UnlockFMS:F91"}));
    view->SetSelected(Row(rqttSeriesMount), FMSSlot(91), false);
    failing = {"S12"};
    Select(rqttIntra, IntraSlot(12));
    log.clear();
    EXPECT_FALSE(model->DeleteSelectedImages());
    EXPECT_EQ(Only("Unlock:"), (std::vector<std::string>{"Unlock:S12"}));
}

TEST_F(CommandFixture, MovingAVTSeriesAsksAndWidensToItsStudy)
{
    // The two events work as a pair: this one names the studies of a series, the next one lists
    // the series of a study. Through both, selecting one slot leads to the whole study.
    dialog.OnGetBelongsToVTStudy = [](void*, TSeriesPtr s, TStringList& studies) {
        const int n = GuidNumber(s->GetGuid().GetString());
        if (n == 50 || n == 51)
            studies = {"study-1"};
    };
    dialog.OnGetVTStudySeries = [](void*, const std::string&, TStringList& guids) {
        guids = {GuidText(50), GuidText(51)};
    };
    Build();
    Select(rqttVTStudy, 0);
    answer = mrNo;
    log.clear();
    // Declining is not a failure: the command returns true and transfers nothing.
    EXPECT_TRUE(model->MoveSelectedImages());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("VT images"), std::string::npos);
    EXPECT_TRUE(Only("Transfer").empty());
    EXPECT_TRUE(view->GetSelected(Row(rqttVTStudy), 1));  // the widened selection stays
    answer = mrYes;
    log.clear();
    model->MoveSelectedImages();
    // Both series of the study are moved although one slot was selected at the start.
    EXPECT_EQ(Only("Transfer:").size(), 2u);
}

TEST_F(CommandFixture, MoveAndDeleteRefuseOpenImagesInTheirOrder)
{
    Build();
    // Bound after Build, since the open state is asked when a command runs and not while the lists
    // are filled.
    dialog.OnSeriesOpenQuery = [](void*, TSeriesPtr, bool& open) { open = true; };
    Select(rqttIntra, 0);
    // A refusal because of open images returns true, as a declined question does. True therefore
    // does not mean that anything was moved.
    EXPECT_TRUE(model->MoveSelectedImages());
    EXPECT_TRUE(model->DeleteSelectedImages());
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_NE(messages[0].find("before moving"), std::string::npos);
    EXPECT_NE(messages[1].find("before deleting"), std::string::npos);
    EXPECT_TRUE(Only("Transfer").empty());
    EXPECT_TRUE(Only("Delete").empty());
}

TEST_F(CommandFixture, DeleteAsksWithTheUnstoredNoteInDicomModeAndDropsVanishedFullMouthSeries)
{
    dialog.DICOMMode = true;
    // Claims that F90 no longer exists. S12 is no member of it, so its disappearance below comes
    // from this answer alone.
    dialog.OnFMSExists = [](void*, const std::string& guid, bool& exists) { exists = GuidNumber(guid) != 90; };
    Build();
    Select(rqttIntra, IntraSlot(12));
    log.clear();
    EXPECT_TRUE(model->DeleteSelectedImages());
    ASSERT_EQ(messages.size(), 1u);
    // The second sentence appears in DICOM mode and when something selected is not stored yet. The
    // check after mrNo shows the plain question once the mode is off.
    EXPECT_EQ(messages[0], "Are you sure you want to delete selected images? Some of the selected images haven't been "
                           "stored yet.");
    EXPECT_EQ(Only("Delete:"), (std::vector<std::string>{"Delete:S12"}));
    EXPECT_EQ(IntraSlot(12), -1);
    EXPECT_EQ(FMSSlot(90), -1);
    EXPECT_EQ(model->ThumbFlags(Row(rqttSeriesMount)).size(), 1u);
    answer = mrNo;
    dialog.DICOMMode = false;
    Select(rqttIntra, 0);
    log.clear();
    EXPECT_TRUE(model->DeleteSelectedImages());
    EXPECT_EQ(messages.back(), "Are you sure you want to delete selected images?");
    EXPECT_TRUE(Only("Delete").empty());
}

TEST_F(CommandFixture, StoreAndExportCollectTheRowsInOrderWithoutFullMouthSeries)
{
    TSeriesList stored;
    std::vector<std::string> exported;
    Build();
    // No store or export event is bound and nothing is selected yet; both commands answer false.
    EXPECT_FALSE(model->StoreSelected());
    EXPECT_FALSE(model->ExportSelected());
    dialog.OnStoreSeries = [&](void*, TPatientPtr, TStudyPtr, TSeriesList list) { stored = list; };
    dialog.OnExport = [&](void*, TPatientPtr, TSeriesPtr s) { exported.push_back(Tag(s)); };
    // Selected out of row order on purpose: the result must follow the rows, panorama, intraoral,
    // volume, and not the order of selection. The full-mouth series is selected as well and must
    // not appear.
    Select(rqttCBCTVolume, 0);
    Select(rqttIntra, 0);
    Select(rqttPanorama, 1);
    Select(rqttSeriesMount, 0);
    EXPECT_TRUE(model->StoreSelected());
    EXPECT_EQ(Tags(stored), (std::vector<std::string>{"S20", Tag(model->SeriesListOfType(rqttIntra)[0]), "S60"}));
    EXPECT_TRUE(model->ExportSelected());
    // Storing hands over one list in a single call, whereas exporting raises its event once per
    // series.
    EXPECT_EQ(exported.size(), 3u);
}

TEST_F(CommandFixture, ButtonsFollowTheCountsReadOnlyAndBusy)
{
    archived = {"S40"};
    dialog.ReadOnly = true;
    Build();
    std::vector<TRQImageDialogButtonState> applied;
    model->ApplyButtons = [&](const TRQImageDialogButtonState& s) { applied.push_back(s); };
    model->IsFormVisible = [] { return true; };
    model->UpdateButtons();
    auto state = model->ButtonState();
    // Covers the buttons numbered below rqbClose. With nothing selected they are all disabled, and
    // the focus goes to Close.
    for (int b = 0; b < rqbClose; ++b)
        EXPECT_FALSE(state.Enabled[static_cast<std::size_t>(b)]) << b;
    EXPECT_EQ(state.Focus, rqbClose);
    // Read-only mode hides Move and Restore. Visibility and enabling are separate rules, so code
    // that acts on a button must not take one for the other.
    EXPECT_FALSE(state.Visible[rqbMove]);
    EXPECT_FALSE(state.Visible[rqbRestore]);
    Select(rqttIntra, 0);
    model->ListViewSlotClick(Row(rqttIntra), 0, true);
    state = model->ButtonState();
    EXPECT_TRUE(state.Enabled[rqbOpen]);
    EXPECT_TRUE(state.Enabled[rqbMove]);  // hidden, still enabled by the rules
    // Restore needs an archived entry in the selection. The intraoral series is not archived; the
    // photo S40 selected below is.
    EXPECT_FALSE(state.Enabled[rqbRestore]);
    EXPECT_EQ(state.Focus, rqbOpen);
    Select(rqttPhoto, 0);
    model->ListViewSlotClick(Row(rqttPhoto), 0, true);
    EXPECT_TRUE(model->ButtonState().Enabled[rqbRestore]);
    EXPECT_EQ(model->SelectedArchivedCount(), 1);
    // Busy overrides the counts and disables these buttons. EndBusy brings back the state that
    // follows from the selection, which is unchanged.
    model->BeginBusy();
    for (int b = 0; b < rqbClose; ++b)
        EXPECT_FALSE(model->ButtonState().Enabled[static_cast<std::size_t>(b)]);
    model->EndBusy();
    EXPECT_TRUE(model->ButtonState().Enabled[rqbOpen]);
    EXPECT_FALSE(applied.empty());
}

TEST_F(CommandFixture, ToothPreselectionByNumberOrQuadrant)
{
    dialog.SelectToothNumber = 36;
    Build();
    // Preselection happens while the model is built, so each setting needs a new Build. Tooth 36
    // belongs to S13, S14 and S15.
    EXPECT_EQ(model->SelectedCount(), 3);
    for (int id : {13, 14, 15})
        EXPECT_TRUE(view->GetSelected(Row(rqttIntra), IntraSlot(id))) << id;
    dialog.SelectToothNumber = 0;
    // Quadrant 1 takes the teeth whose number starts with 1, here tooth 11 of S10 to S12. The
    // tooth number is set to 0 first, which means no tooth is asked for.
    dialog.SelectToothQuadrant = 1;
    Build();
    EXPECT_EQ(model->SelectedCount(), 3);
    for (int id : {10, 11, 12})
        EXPECT_TRUE(view->GetSelected(Row(rqttIntra), IntraSlot(id))) << id;
    dialog.SelectToothQuadrant = 0;
    Build();
    EXPECT_EQ(model->SelectedCount(), 0);
}

TEST_F(CommandFixture, UnstoredCheckCountsVerifiedAsStored)
{
    Build();
    Select(rqttCephalo, 0);
    EXPECT_TRUE(model->AnyUnstoredImagesSelected());
    // Changes the image's XML in place, without a new Build: the store status is read when the
    // check runs, and "verified" counts as stored.
    model->SeriesListOfType(rqttCephalo)[0]->GetImageInfo(0)->GetChild("general")->SetAttributeChildValue(
        "store_status", "verified");
    EXPECT_FALSE(model->AnyUnstoredImagesSelected());
    view->SetSelected(Row(rqttCephalo), 0, false);
    // With nothing selected there is no open image and no unstored one, so the checks answer true
    // and false.
    EXPECT_TRUE(model->SelectedImagesClosed());
    EXPECT_FALSE(model->AnyUnstoredImagesSelected());
}

TEST_F(CommandFixture, ThumbnailsGoToTheirOwnRecordsSlot)
{
    Build();
    const int r = Row(rqttIntra);
    // Slot 2 is used, not slot 0, so a picture that went to the first slot by mistake would be
    // noticed.
    const TSeriesPtr third = model->SeriesListOfType(rqttIntra)[2];
    CSafePtr<CImage> picture(new CImage(10, 10, 8, 1, 1));
    // The record is named by its address and not by a slot index, because the list may have
    // changed between the request and the delivery.
    model->ThumbnailLoaded(rqttIntra, third.Get(), picture);
    EXPECT_EQ(view->At(r, 2).Image.Get(), picture.Get());
    EXPECT_EQ(view->At(r, 2).Message, "");
    EXPECT_FALSE(view->At(r, 0).Image.Get());
    // a record no longer listed, and a type without a row, are dropped
    model->ThumbnailLoaded(rqttIntra, reinterpret_cast<const void*>(0x1), picture);
    model->ThumbnailLoaded(9, third.Get(), picture);
    EXPECT_FALSE(view->At(r, 0).Image.Get());
}

// A series of one image made from a recipe, which answers with a picture of
// its own and notes every request for it.
// A request for the Held record's picture waits until Release.
struct PictureRequests {
    // Guards Tags and Held between the threads that ask for pictures and the test that looks at
    // them.
    std::mutex Mutex;
    std::condition_variable Changed;
    std::vector<std::string> Tags;
    // One tag at a time; empty means that no request waits.
    std::string Held;
    std::size_t Count()
    {
        std::lock_guard<std::mutex> lock(Mutex);
        return Tags.size();
    }
    bool Asked(const std::string& tag)
    {
        std::lock_guard<std::mutex> lock(Mutex);
        return std::find(Tags.begin(), Tags.end(), tag) != Tags.end();
    }
    // Held is cleared under the mutex, so a waiting request cannot miss the change between testing
    // its condition and going to sleep. The inner scope ends the lock before the notify, so the
    // woken thread need not wait for it.
    void Release()
    {
        {
            std::lock_guard<std::mutex> lock(Mutex);
            Held.clear();
        }
        Changed.notify_all();
    }
};

class NotingSeries : public CImageSeries {
public:
    // Each series gets a picture object of its own, so tests can tell by pointer whose picture is
    // in a slot. The GUID is made from the recipe's id, as the tags need.
    NotingSeries(const SeriesRecipe& recipe, PictureRequests& requests)
        : CImageSeries(CGuid(GuidText(recipe.Id))), Requests(requests), Picture(new CImage(8, 6, 8, 1, 1))
    {
        for (const auto& [name, value] : recipe.SeriesAttrs)
            GetInfo()->SetAttributeChildValue(name, value);
        CSafePtr<CImage> image(new CImage(40, 30, 8, 1, 1));
        // Without this text the model would find no modality and list the series in no row.
        image->SetInfoXmlText(ImageXmlText(recipe));
        AddImage(image);
    }
    // Called on the threads that make the pictures, and may block them.
    CSafePtr<CImage> GetPreviewImage() override
    {
        const std::string tag = "S" + std::to_string(GuidNumber(GetGuid().GetString()));
        std::unique_lock<std::mutex> lock(Requests.Mutex);
        // Noted before the wait, so Asked turns true while the request is still held, and the test
        // can recognise that moment.
        Requests.Tags.push_back(tag);
        // Waiting gives up the mutex, so Asked and Release can run meanwhile. The condition is
        // tested again on every wake-up, so a spurious one does not let the request through.
        Requests.Changed.wait(lock, [&] { return Requests.Held != tag; });
        return Picture;
    }
    // A reference, so the object has to outlive any request still running in this series.
    PictureRequests& Requests;
    const CSafePtr<CImage> Picture;
};

// Three intraoral records S1-S3 (in that order by date) whose pictures note
// every request; S2's waits until released.
class HeldPictureFixture : public DialogFixture {
protected:
    void TearDown() override
    {
        // The thread is ended before the requests it may still wait on go.
        requests.Release();
        // Release comes first because a request still held would keep the thread from ending. The
        // reset cannot be left to the base class: requests belongs to this derived fixture and is
        // destroyed before the base's model.
        model.reset();
        DialogFixture::TearDown();
    }
    void BuildHeldIntra()
    {
        // Set before Build, since building the model starts the requests; set later, S2's picture
        // might already have been made.
        requests.Held = "S2";
        auto make = [&](int id, const char* date) {
            return TSeriesPtr(new NotingSeries(Recipe(id, "intra", date), requests));
        };
        // Given out of order; the dates put S1 first, then S2, then S3.
        series = {make(3, "2021-01-01"), make(1, "2021-01-03"), make(2, "2021-01-02")};
        Build();
    }
    const TSeriesList& Intra() { return model->SeriesListOfType(rqttIntra); }
    // The reference cast throws if an entry is not a NotingSeries, so a wrong series cannot pass
    // unnoticed.
    const CImage* PictureOf(std::size_t i) { return dynamic_cast<const NotingSeries&>(*Intra()[i]).Picture.Get(); }
    // Until the continued thread has handed every picture over and rests,
    // the hand-overs run as the dialog's main thread runs them.
    void WaitUntilHandedOver()
    {
        // Both conditions are needed, nothing pending and the thread at rest. Each round runs the
        // queued hand-overs, and the call after the loop takes those queued just before the thread
        // rested. At the deadline the method simply returns, and the checks that follow it fail.
        const auto done = std::chrono::steady_clock::now() + std::chrono::minutes(3);
        while ((model->Thread()->PendingCount() > 0 || !model->Thread()->IsResting()) &&
               std::chrono::steady_clock::now() < done) {
            invoker.ProcessPending();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        invoker.ProcessPending();
    }
    // Until the paused thread's helper waits in S2's picture and `ready` holds.
    template <class tReady>
    void WaitForHeldPicture(tReady ready)
    {
        // A deadline instead of an endless wait keeps a broken thread from hanging the tests.
        // Reaching it is not reported here, so callers assert the state they waited for.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while ((!ready() || !requests.Asked("S2")) && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    PictureRequests requests;
};

// The pictures made early for the first records go in before the thread is
// continued, up to the first record whose picture is not made yet; the
// thread hands over the rest, never one of those again.
TEST_F(HeldPictureFixture, PicturesMadeEarlyArePlacedBeforeContinueUpToTheFirstRecordWithout)
{
    BuildHeldIntra();
    const int r = Row(rqttIntra);
    ASSERT_EQ(Tags(Intra()), (std::vector<std::string>{"S1", "S2", "S3"}));
    // The helper makes one picture at a time: S1's is made, S2's waits, S3's
    // is not begun.
    WaitForHeldPicture([&] { return model->Thread()->EarlyCount() >= 1; });
    // Exactly one: S1's picture is made, and with S2's held no second one can be finished.
    ASSERT_EQ(model->Thread()->EarlyCount(), 1);
    // Calls are counted from here, so the later checks show how often a picture was set and not
    // just that the slots are right in the end.
    const int calls = view->SetImageCalls;
    model->PlaceEarlyThumbnails();
    EXPECT_EQ(view->SetImageCalls, calls + 1);
    EXPECT_EQ(view->At(r, 0).Image.Get(), PictureOf(0));
    EXPECT_EQ(view->At(r, 0).Message, "");
    EXPECT_FALSE(view->At(r, 1).Image.Get());
    EXPECT_EQ(view->At(r, 1).Message, "Loading");
    EXPECT_FALSE(view->At(r, 2).Image.Get());
    // Three records less the one placed early leave two for the thread.
    EXPECT_EQ(model->Thread()->PendingCount(), 2);
    EXPECT_EQ(model->Thread()->EarlyCount(), 0);
    // A repeated call places nothing, because S2 is now the first record and its picture is still
    // held.
    model->PlaceEarlyThumbnails();
    EXPECT_EQ(view->SetImageCalls, calls + 1);
    requests.Release();
    model->Thread()->Continue();
    WaitUntilHandedOver();
    for (std::size_t i = 0; i < Intra().size(); ++i)
        EXPECT_EQ(view->At(r, static_cast<int>(i)).Image.Get(), PictureOf(i)) << i;
    // One call early and two by the thread make three, so no picture was set twice.
    EXPECT_EQ(view->SetImageCalls, calls + 3);
    // Each picture was also requested once: the one placed early was taken off the thread's work
    // and not made again.
    EXPECT_EQ(requests.Tags, (std::vector<std::string>{"S1", "S2", "S3"}));
    // Once continued the thread hands everything over itself.
    model->PlaceEarlyThumbnails();
    EXPECT_EQ(view->SetImageCalls, calls + 3);
}

// Once continued, the thread does not say it rests until it has handed
// every picture over and rested again, also when its worker has not woken
// yet (the helper thread may take the pictures first).
TEST_F(HeldPictureFixture, ContinuedThreadIsNotRestingWhilePicturesAreOnTheirWay)
{
    BuildHeldIntra();
    ASSERT_EQ(Tags(Intra()), (std::vector<std::string>{"S1", "S2", "S3"}));
    // Paused: the worker rests while the helper waits in S2's picture.
    WaitForHeldPicture([&] { return model->Thread()->IsResting(); });
    // At rest although pictures are outstanding, because the thread is still paused. This is what
    // makes the next check meaningful: Continue itself must end the rest, before the worker has
    // had time to wake.
    ASSERT_TRUE(model->Thread()->IsResting());
    model->Thread()->Continue();
    // S2's picture cannot be made while it is held: nothing may rest.
    EXPECT_FALSE(model->Thread()->IsResting());
    requests.Release();
    // Nothing pending and at rest must now mean that each slot has its picture, which the loop
    // below verifies.
    WaitUntilHandedOver();
    const int r = Row(rqttIntra);
    for (std::size_t i = 0; i < Intra().size(); ++i)
        EXPECT_EQ(view->At(r, static_cast<int>(i)).Image.Get(), PictureOf(i)) << i;
}

}  // namespace
