// The full-mouth series window capturing into its slots: starting and
// going on with a capture, captured images going into the capture slot as
// new unsaved series, a slot filled meanwhile, a capture outside the
// capture state, retakes, and the capture going on after a template change.

#include "fullmouth/qt/RQFMSForm.h"

#if defined(QL_DOCUMENTS_HAVE_SHELL_PORT)

#include <QComboBox>
#include <QPushButton>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "documents/DocumentMessages.h"
#include "image/Image.h"
#include "image/ImageSeries.h"
#include "metadata/ImageEnums.h"
#include "metadata/SeriesInfo.h"
#include "metadata/TempData.h"
#include "support/database/SampleData.h"
#include "support/qt/QtTestSupport.h"
#include "view/qt/UberImage.h"

namespace {

// The seed gives each image its own pattern, so it should not be 0, which would make every pixel
// 0. The remainder of 4096 keeps the values within 12 bits.
CSafePtr<CImage> MakeImage(unsigned seed)
{
    CSafePtr<CImage> image(new CImage(64, 48, 12, 2, 1));
    std::vector<std::uint16_t> pixels(64 * 48);
    for (unsigned i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<std::uint16_t>((i * seed) % 4096);
    image->WriteFramePixels(0, pixels.data(), pixels.size(), 0);
    image->orientation = 7;
    return image;
}

// A template of the slot types in order.
CSafePtr<CFMSTemplate> MakeTemplate(const std::string& name, const std::vector<std::string>& types)
{
    // The template is built from XML, so it goes through the same reader as a stored one. The slot
    // numbers in the tests are positions in the list of types, counted from 1.
    CSafePtr<CFMSTemplate> templ(new CFMSTemplate());
    std::string xml = "<full_mouth_series_template><Attribute name=\"template_name\">" + name +
                      "</Attribute><Attribute name=\"slot_count\">" + std::to_string(types.size()) + "</Attribute>";
    for (std::size_t k = 0; k < types.size(); ++k) {
        // Slots are 0.4 wide and start 0.45 apart, so they do not overlap. Four of them end at
        // -0.95 + 3 * 0.45 + 0.4 = 0.8, still inside the square; a fifth would reach beyond 1.
        xml += "<slot index=\"" + std::to_string(k + 1) + "\"><Attribute name=\"type\">" + types[k] +
               "</Attribute><Attribute name=\"left\">" + std::to_string(-0.95 + 0.45 * static_cast<double>(k)) +
               "</Attribute><Attribute name=\"top\">0.5</Attribute><Attribute name=\"width\">0.4</Attribute>"
               "<Attribute name=\"height\">0.5</Attribute></slot>";
    }
    xml += "</full_mouth_series_template>";
    templ->GetXmlPtr()->ParseXml(xml, false);
    return templ;
}

// The application exists before the fixture's window member.
struct TApplicationFirst {
    // Qt needs its application object before the first widget is constructed. SetUp comes too late
    // for that, as the fixture's members are built before it runs.
    TApplicationFirst() { qttest::EnsureQtApplication(); }
};

// A window opened on an empty four-slot template, with messages and errors collected instead of
// shown. The tests play the part of the capture device by handing images to ImageCaptured.
class FMSCapture : public testing::Test {
protected:
    // Members are constructed in the order of declaration, so this one has to stay above the
    // window.
    TApplicationFirst application;
    void SetUp() override
    {
        qttest::EnsureQtApplication();
        // Takes the place of the message box, which would wait for a click. Tests check the
        // collected texts to see that nothing was asked or shown.
        docmsg::SetMessageFunction([this](const std::string& text, int, int) {
            messages.push_back(text);
            return docmsg::ResultNo;
        });
        patient = dbsample::MakePatient("Aino", "Virtanen", "P-1", "1983-01-25", "female");
        study = dbsample::MakeStudy(patient, "2024-05-06", "Full-mouth status");
        // Slots 1, 3 and 4 are intraoral and slot 2 is panoramic. The slot numbers expected in the
        // tests rest on this order.
        templ = MakeTemplate("Four", {"intraoral", "panoramic", "intraoral", "intraoral"});
        form.OnError = [this](TRQImageDocument*, const TRQError& error) { errors.push_back(error); };
        form.resize(700, 300);
        ASSERT_TRUE(form.Initialize(patient, study, templ));
    }
    // The message function is global and holds a pointer to this fixture, so it must be taken back
    // before the fixture goes.
    void TearDown() override { docmsg::SetMessageFunction(nullptr); }

    // Hands one image to the window as a device would and checks the answer. The GUID starts with
    // a wrong text, so a successful call has to overwrite it.
    std::string Capture(int source, unsigned seed, bool expected = true)
    {
        std::string guid = "stale";
        EXPECT_EQ(form.ImageCaptured(source, study->GetGuid().GetString(), guid, MakeImage(seed)), expected);
        return guid;
    }
    // Goes from the series to its slot and from there to the slot's number, counted from 1. Either
    // step failing gives -1, which matches no slot.
    int SlotNumberOf(const std::string& guid)
    {
        TRQTemplateSlot* slot = nullptr;
        int index = -1;
        if (!form.SeriesView()->FindSlotOfSeries(guid, slot) || !form.SeriesView()->GetSlotIndex(slot, index))
            return -1;
        return index;
    }

    std::vector<std::string> messages;
    std::vector<TRQError> errors;
    CSafePtr<CPatient> patient;
    CSafePtr<CStudy> study;
    CSafePtr<CFMSTemplate> templ;
    // Declared last and so destroyed first, while the lists its error callback writes to still
    // exist.
    TRQFMSForm form;
};


TEST_F(FMSCapture, CapturedImagesFillTheIntraoralSlotsInTurn)
{
    EXPECT_FALSE(form.CanStartCapture(0));  // nothing runs yet: only mode 3
    EXPECT_TRUE(form.CanStartCapture(3));
    ASSERT_TRUE(form.StartSlotCapture(3));
    EXPECT_TRUE(form.IsCaptureActive());
    // With nothing captured so far, the search starts at the first slot, which is intraoral and
    // empty.
    EXPECT_EQ(form.GetCaptureSlotIndex(), 1);
    EXPECT_FALSE(form.StartCapture(3));  // already running
    // While a capture is running, mode 3 is refused and mode 0, going on, becomes possible: the
    // reverse of the state before the start.
    EXPECT_TRUE(form.CanStartCapture(0));

    const std::string first = Capture(rqcsFlarix, 3);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first, form.GetLastCapturedGuid());
    // One start is good for one image. The capture stays active, but a further image needs
    // StartCapture(0) to choose a slot first.
    EXPECT_EQ(form.GetCaptureSlot(), nullptr);  // consumed
    EXPECT_EQ(SlotNumberOf(first), 1);
    CSafePtr<CImageSeries> series = form.GetSeriesByGuid(first);
    ASSERT_NE(series.Get(), nullptr);
    // The series exists in the window alone so far; its unsaved status is what HasUnsavedImages
    // reports further down.
    EXPECT_EQ(GetSeriesSaveStatus(series->GetInfo()), rqsvUnsaved);
    EXPECT_EQ(series->GetInfoValue("study_guid"), study->GetGuid().GetString());
    EXPECT_EQ(GetSeriesCreator(series->GetInfo()), CaptureSourceToSeriesCreator(rqcsFlarix));
    EXPECT_EQ(GetSeriesReceivedFrom(series->GetInfo()), rqcsFlarix);

    // Going on: the next empty intraoral slot after the last one, skipping
    // the panoramic slot.
    ASSERT_TRUE(form.StartCapture(0));
    EXPECT_EQ(form.GetCaptureSlotIndex(), 3);
    EXPECT_EQ(SlotNumberOf(Capture(rqcsZORV, 4)), 3);
    ASSERT_TRUE(form.StartCapture(0));
    EXPECT_EQ(SlotNumberOf(Capture(rqcsTWAIN, 5)), 4);
    // Slots 1, 3 and 4 are taken. The panoramic slot is still empty but is no target for the
    // capture.
    EXPECT_FALSE(form.StartCapture(0));  // every intraoral slot filled
    EXPECT_FALSE(form.CanStartCapture(0));
    EXPECT_EQ(form.SeriesView()->GetImageCount(), 3);
    EXPECT_TRUE(form.HasUnsavedImages());
    EXPECT_TRUE(errors.empty());

    // A capture without a capture slot drops the image without a message.
    Capture(rqcsTWAIN, 6, false);
    EXPECT_TRUE(errors.empty());
    // Running out of slots does not end the capture by itself; it has to be stopped.
    EXPECT_TRUE(form.StopCapture());
    EXPECT_FALSE(form.IsCaptureActive());
}

TEST_F(FMSCapture, EveryCaptureSourceBecomesTheSeriesCreatorAndReceivedFrom)
{
    for (int source = 0; source <= 11; ++source) {
        // A new window for each source, because a template with one slot is full after one image.
        TRQFMSForm one;
        ASSERT_TRUE(one.Initialize(patient, study, MakeTemplate("One", {"intraoral"})));
        ASSERT_TRUE(one.StartCapture(3));
        std::string guid;
        // Adding 1 to the source keeps the seed above 0 for source 0.
        ASSERT_TRUE(one.ImageCaptured(source, study->GetGuid().GetString(), guid, MakeImage(source + 1))) << source;
        CSafePtr<CImageSeries> series = one.GetSeriesByGuid(guid);
        ASSERT_NE(series.Get(), nullptr) << source;
        const auto captureSource = static_cast<TRQCaptureSource>(source);
        EXPECT_EQ(GetSeriesCreator(series->GetInfo()), CaptureSourceToSeriesCreator(captureSource)) << source;
        EXPECT_EQ(GetSeriesReceivedFrom(series->GetInfo()), captureSource) << source;
    }
}

TEST_F(FMSCapture, CaptureOutsideTheCaptureStateIsReportedOnce)
{
    // The output must be cleared on failure too, or the caller would take the old text for the
    // GUID of a new series.
    std::string guid = "stale";
    EXPECT_FALSE(form.ImageCaptured(rqcsTWAIN, study->GetGuid().GetString(), guid, MakeImage(2)));
    EXPECT_EQ(guid, "");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].ErrorMessage.Message, "Captured image cannot be added to FMS.");
    EXPECT_EQ(errors[0].ErrorMessage.Details, "Form is not in capturing state.");
    EXPECT_EQ(form.SeriesView()->GetImageCount(), 0);
    // An empty image is refused without a report.
    EXPECT_FALSE(form.ImageCaptured(rqcsTWAIN, study->GetGuid().GetString(), guid, CSafePtr<CImage>()));
    EXPECT_EQ(errors.size(), 1u);
}

TEST_F(FMSCapture, SlotFilledMeanwhileDropsTheCapturedImage)
{
    ASSERT_TRUE(form.StartCapture(3));
    // The slot is remembered while it is empty; the window has to look again when the image
    // arrives.
    TRQTemplateSlot* slot = form.GetCaptureSlot();
    ASSERT_NE(slot, nullptr);
    // Another image lands in the capture slot first.
    CSafePtr<CImageSeries> dropped(new CImageSeries(CGuid()));
    dropped->AddImage(MakeImage(9));
    dropped->SetInfoValue("study_guid", study->GetGuid().GetString());
    // This goes straight to the series view, so the window still holds the slot as its capture
    // slot although it is now full.
    ASSERT_TRUE(form.SeriesView()->AddImageToSlot(slot, form.GetCaptureSlotIndex(), dropped));
    // The late image neither replaces the one in the slot nor moves on to another slot. The
    // capture slot is given up as well, so the next start searches anew.
    Capture(rqcsTWAIN, 2, false);
    EXPECT_EQ(form.GetCaptureSlot(), nullptr);
    EXPECT_TRUE(errors.empty());
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(form.SeriesView()->GetImageCount(), 1);
}

TEST_F(FMSCapture, ClickedEmptyIntraoralSlotBecomesTheCaptureSlot)
{
    ASSERT_TRUE(form.StartCapture(3));
    TRQTemplateSlot* panoramic = form.SeriesView()->GetSlot(2);
    TRQTemplateSlot* fourth = form.SeriesView()->GetSlot(4);
    ASSERT_NE(panoramic, nullptr);
    ASSERT_NE(fourth, nullptr);
    // The window sets this handler on the view. Calling it directly takes the place of a mouse
    // click on an empty slot.
    ASSERT_NE(form.SeriesView()->OnSelectEmptyImageSlot, nullptr);
    form.SeriesView()->OnSelectEmptyImageSlot(form.SeriesView(), panoramic, 2);
    EXPECT_EQ(form.GetCaptureSlotIndex(), 1);  // a panoramic slot changes nothing
    form.SeriesView()->OnSelectEmptyImageSlot(form.SeriesView(), fourth, 4);
    EXPECT_EQ(form.GetCaptureSlot(), fourth);
    // The chosen slot wins over the search order: slot 1 is still empty, but the image goes to
    // slot 4.
    EXPECT_EQ(SlotNumberOf(Capture(rqcsTWAIN, 3)), 4);
}

TEST_F(FMSCapture, RetakeWithoutALastCaptureOrWithAnUnknownWhichAnswersFalse)
{
    ASSERT_TRUE(form.StartCapture(3));
    // The capture is running but no image has come in, so there is no last series to take again.
    EXPECT_FALSE(form.RecaptureImage(1));
    EXPECT_FALSE(form.RecaptureImage(2));
    EXPECT_FALSE(form.RecaptureImage(0));  // no popup slot
}

TEST_F(FMSCapture, TemplateChangeDuringACaptureGoesOnInTheNewTemplate)
{
    std::vector<CSafePtr<CFMSTemplate>> templates = {templ, MakeTemplate("Pano first", {"panoramic", "intraoral"})};
    TRQFMSForm other;
    // The list is set before the window is initialised, and it includes the template the window
    // starts with.
    other.SetTemplateList(templates);
    ASSERT_TRUE(other.Initialize(patient, study, templ));
    ASSERT_TRUE(other.StartCapture(3));
    // Changing the index of a combo box sends the same signal as a choice by the user, so this
    // runs the window's own template change.
    other.TemplateCombo()->setCurrentIndex(other.TemplateCombo()->findText("Pano first"));
    EXPECT_EQ(other.SeriesView()->Template()->GetSlotCount(), 2);
    EXPECT_TRUE(other.IsCaptureActive());
    // In the new template slot 1 is panoramic, so the capture waits at slot 2. The old slot number
    // must not be carried over.
    EXPECT_EQ(other.GetCaptureSlotIndex(), 2);
    std::string guid;
    ASSERT_TRUE(other.ImageCaptured(rqcsTWAIN, study->GetGuid().GetString(), guid, MakeImage(3)));
    TRQTemplateSlot* slot = nullptr;
    ASSERT_TRUE(other.SeriesView()->FindSlotOfSeries(guid, slot));
    // The slot is fetched again after the change; a slot pointer taken from the earlier template
    // could not be relied on.
    EXPECT_EQ(slot, other.SeriesView()->GetSlot(2));
}

#endif

#if defined(QL_DOCUMENTS_HAVE_SHELL_PORT)


// A stored series of three intraoral slots, each with a saved series of the
// first study, opened in a window; moves go to a second study.
class FMSMove : public testing::Test {
protected:
    TApplicationFirst application;

    void SetUp() override
    {
        // The answer is read when a message appears, so a test can change it between two calls.
        docmsg::SetMessageFunction([this](const std::string& text, int, int) {
            messages.push_back(text);
            return answer;
        });
        patient = dbsample::MakePatient("Aino", "Virtanen", "P-1", "1983-01-25", "female");
        study = dbsample::MakeStudy(patient, "2024-05-06", "First");
        target = dbsample::MakeStudy(patient, "2024-06-07", "Second");
        fms = CSafePtr<CFMSeries>(new CFMSeries());
        std::string xml = "<full_mouth_series_template><Attribute name=\"slot_count\">3</Attribute>";
        // Each series is tied to its slot by the GUID written into the slot's XML; the window
        // later asks for the series by that text.
        for (int k = 0; k < 3; ++k) {
            CSafePtr<CImageSeries> s(new CImageSeries(CGuid()));
            s->AddImage(MakeImage(k + 2));
            s->SetInfoValue("study_guid", study->GetGuid().GetString());
            // Marked as saved, so the series count as stored images and not as new captures.
            SetSeriesSaveStatus(s->GetInfo(), rqsvSaved);
            series.push_back(s);
            // The slots start 0.6 apart and are 0.5 wide, so the last one ends at -0.9 + 1.2 + 0.5
            // = 0.8. No top is given, which leaves the reader's default of 0.
            xml += "<slot index=\"" + std::to_string(k + 1) + "\"><Attribute name=\"guid\">" +
                   s->GetGuid().GetString() + "</Attribute><Attribute name=\"type\">intraoral</Attribute>"
                   "<Attribute name=\"left\">" + std::to_string(-0.9 + 0.6 * k) +
                   "</Attribute><Attribute name=\"width\">0.5</Attribute><Attribute name=\"height\">0.4</Attribute>"
                   "</slot>";
        }
        xml += "</full_mouth_series_template>";
        fms->GetXmlPtr()->GetOrAddChild("full_mouth_series_template")->ParseXml(xml, false);
        // The record names its study separately from the series, so moving the whole means
        // changing both.
        fms->GetXmlPtr()->SetAttributeChildValue("study_guid", study->GetGuid().GetString());
    }
    void TearDown() override { docmsg::SetMessageFunction(nullptr); }

    // Opens the stored series in the given window with callbacks that stand in for the database.
    // They have to be set before loading, because loading fetches the series through the first of
    // them. A failed assertion in here leaves this function alone; the calling test goes on.
    void Open(TRQFMSForm& form, bool readOnly)
    {
        form.OnLoadSeriesByGuid = [this](TRQImageDocument*, const std::string& guid, CSafePtr<CImageSeries>& found,
                                         bool) {
            for (const CSafePtr<CImageSeries>& s : series) {
                if (s->GetGuid().GetString() == guid) {
                    found = s;
                    return true;
                }
            }
            return false;
        };
        form.OnTransferFMS = [this](TRQImageDocument*, const CSafePtr<CFMSeries>& record, const CSafePtr<CStudy>& to) {
            // Notes whether the right record and the right study were passed, not whether the
            // transfer succeeds; recordAnswer decides that.
            recordMoves.push_back(record.Get() == fms.Get() && to.Get() == target.Get());
            return recordAnswer;
        };
        form.OnMovePatientData = [this](TRQImageDocument*, int kind, const CSafePtr<CImageSeries>& moved,
                                        const CSafePtr<CStudy>& to) {
            EXPECT_EQ(kind, 1);
            EXPECT_EQ(to.Get(), target.Get());
            movedSeries.push_back(moved->GetGuid().GetString());
            // Writes the new study into the series as a real move would. Without it, a second move
            // would not find the series already in place.
            moved->SetInfoValue("study_guid", to->GetGuid().GetString());
            return true;
        };
        ASSERT_TRUE(form.LoadFullMouthSeries(readOnly, fms, study, patient));
        ASSERT_EQ(form.SeriesView()->GetImageCount(), 3);
    }
    // k counts from 0, so series k sits in the slot with index k + 1.
    std::string Guid(int k) const { return series[static_cast<std::size_t>(k)]->GetGuid().GetString(); }
    std::string StudyOf(int k) const { return series[static_cast<std::size_t>(k)]->GetInfoValue("study_guid"); }

    CSafePtr<CPatient> patient;
    CSafePtr<CStudy> study;
    CSafePtr<CStudy> target;
    CSafePtr<CFMSeries> fms;
    std::vector<CSafePtr<CImageSeries>> series;
    std::vector<std::string> messages;
    std::vector<bool> recordMoves;
    std::vector<std::string> movedSeries;
    std::vector<std::string> changed;
    // Set to false, it lets the database refuse to move the record.
    bool recordAnswer = true;
    int answer = docmsg::ResultOk;
};


TEST_F(FMSMove, WholeSeriesMovesTheRecordAndEverySlotSeries)
{
    TRQFMSForm form;
    Open(form, false);
    ASSERT_TRUE(form.MoveSeriesToStudy(changed, target));
    EXPECT_EQ(recordMoves, std::vector<bool>{true});
    // The series are moved one by one in slot order, after the record itself has gone.
    EXPECT_EQ(movedSeries, (std::vector<std::string>{Guid(0), Guid(1), Guid(2)}));
    EXPECT_EQ(form.GetStudyGuid(), target->GetGuid().GetString());
    const std::string from = study->GetGuid().GetString();
    const std::string to = target->GetGuid().GetString();
    // One pair of old and new study for the record and one for each of the three series: 4 * 2 = 8
    // entries. Repeated studies are not merged.
    EXPECT_EQ(changed, (std::vector<std::string>{from, to, from, to, from, to, from, to}));
    EXPECT_TRUE(messages.empty());
    // Again: everything is there already.
    changed.clear();
    // Nothing left to move counts as success, and no study is reported as changed.
    EXPECT_TRUE(form.MoveSeriesToStudy(changed, target));
    EXPECT_TRUE(changed.empty());
}

TEST_F(FMSMove, ReadOnlySlotSeriesStaysAndTheAnswerIsFalse)
{
    // Set before the window opens, so the slot is read-only from the moment it is loaded.
    SetSeriesReadOnly(series[1]->GetInfo(), true);
    TRQFMSForm form;
    Open(form, false);
    // False does not mean that nothing happened: the other two series have moved and are not
    // brought back.
    EXPECT_FALSE(form.MoveSeriesToStudy(changed, target));
    EXPECT_EQ(movedSeries, (std::vector<std::string>{Guid(0), Guid(2)}));
    EXPECT_EQ(StudyOf(1), study->GetGuid().GetString());
    EXPECT_EQ(messages, std::vector<std::string>{"Some of the images are in read only state and cannot be moved."});
}

TEST_F(FMSMove, RecordThatDoesNotMoveKeepsItsSlotSeries)
{
    {
        // A read-only record: the warning, and nothing moves.
        TRQFMSForm form;
        // The series themselves can be changed; the record alone is opened read-only, and that is
        // enough to hold everything back.
        Open(form, true);
        EXPECT_FALSE(form.MoveSeriesToStudy(changed, target));
        EXPECT_EQ(messages, std::vector<std::string>{"Series is in read only state and cannot be moved."});
        // The check comes before the database is asked at all.
        EXPECT_TRUE(recordMoves.empty());
        EXPECT_TRUE(movedSeries.empty());
        EXPECT_EQ(form.GetStudyGuid(), study->GetGuid().GetString());
    }
    {
        // The database refuses the transfer: false, and the slot series stay.
        messages.clear();
        recordAnswer = false;
        TRQFMSForm form;
        Open(form, false);
        EXPECT_FALSE(form.MoveSeriesToStudy(changed, target));
        // The transfer was tried once with the right objects and refused. The record goes first
        // for this reason: series that had moved already would be parted from it.
        EXPECT_EQ(recordMoves, std::vector<bool>{true});
        EXPECT_TRUE(movedSeries.empty());
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(StudyOf(k), study->GetGuid().GetString());
        EXPECT_EQ(form.GetStudyGuid(), study->GetGuid().GetString());
    }
}

TEST_F(FMSMove, DraggedSlotImageAsksWhetherTheWholeSeriesGoes)
{
    TRQFMSForm form;
    Open(form, false);
    TRQUberImage* view = form.SeriesView()->GetImage(1);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(form.OwnsItem(view));
    EXPECT_TRUE(form.OwnsItem(form.SeriesView()));
    QObject stranger;
    EXPECT_FALSE(form.OwnsItem(&stranger));
    // An object from elsewhere is turned away before the question: the single message counted
    // below belongs to the next call.
    EXPECT_FALSE(form.MoveToStudy(&stranger, changed, target));

    answer = docmsg::ResultNo;  // only the dragged image
    ASSERT_TRUE(form.MoveToStudy(view, changed, target));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Do you want to move entire series? (Click \"Yes\" to move entire series and \"No\" to "
                           "move only selected image)");
    // The GUID is taken from the dragged view, so the check does not depend on which slot that
    // view shows.
    const std::string guid = view->GetSeriesGuidText();
    EXPECT_EQ(movedSeries, std::vector<std::string>{guid});
    // The record stays in the first study while one of its images now belongs to the second.
    EXPECT_TRUE(recordMoves.empty());
    // Already there: true, nothing added.
    changed.clear();
    // This call goes past the question and straight to the one series.
    EXPECT_TRUE(form.MoveSlotSeriesToStudy(changed, view, target));
    EXPECT_TRUE(changed.empty());

    // The series view itself moves the whole series without asking.
    messages.clear();
    ASSERT_TRUE(form.MoveToStudy(form.SeriesView(), changed, target));
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(recordMoves.size(), 1u);
    // One series from the first drag and two from this move: the dragged one is in the target
    // study already and is not moved twice.
    EXPECT_EQ(movedSeries.size(), 3u);
}

#endif

}  // namespace
