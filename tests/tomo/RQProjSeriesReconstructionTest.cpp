// The projection document's reconstruction start (checks, questions and
// refusals before the host is asked), the save the queue may forbid, the
// capture run and the image copies, against a recording viewer.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "database/Patient.h"
#include "database/Study.h"
#include "documents/DocumentMessages.h"
#include "image/Image.h"
#include "image/ImageSeries.h"
#include "metadata/ImageInfo.h"
#include "metadata/SeriesInfo.h"
#include "metadata/TempData.h"
#include "tomo/RQProjSeriesDocument.h"

namespace rq_proj_series_reconstruction_test {

namespace {

// Stands in for the viewer behind the document. Setters for the layout, the selection, the ignore
// flags and the wait marks write the same public fields that the getters and the tests read, so a
// test can prepare viewer state directly and afterwards see what the document did to it. The
// bookmark, overlay, fit and filter queries give fixed answers, which keeps them from influencing
// a result.
class FakeViewer : public IRQZQMViewerPort
{
public:
    bool ShowSeries(const CSafePtr<CImageSeries>& series) override
    {
        Shown = series;
        Log.push_back("show");
        return true;
    }
    void SetSingleImageMode(bool single) override { Single = single; }
    TRQFormPoint GetMatrixSize() const override { return Matrix; }
    void SetMatrixSize(int columns, int rows) override { Matrix = {columns, rows}; }
    int GetLastSelectedIndex() const override { return Selected; }
    void SetLastSelectedIndex(int index) override { Selected = index; }
    bool GetImageBookmarked(int) const override { return false; }
    void SetImageBookmarked(int, bool) override {}
    bool GetDisplayOnlyBookmarked() const override { return false; }
    void SetDisplayOnlyBookmarked(bool) override {}
    bool GetFitToView() const override { return false; }
    bool GetShowOverlayInfo() const override { return false; }
    bool IsFiltered() const override { return false; }
    bool UpdateImageXml() override { return true; }
    // An index that is absent from the set counts as not ignored, so a new viewer ignores nothing
    // and no size has to be kept in step with the series.
    bool GetImageIgnored(int index) const override { return Ignored.count(index) != 0; }
    void SetImageIgnored(int index, bool value) override
    {
        if (value) {
            Ignored.insert(index);
        } else {
            Ignored.erase(index);
        }
    }
    // The set holds the slots that show the wait mark at this moment. The capture test compares it
    // with the slots still to be filled, so clearing a mark has to erase the index.
    void SetHourGlass(int index, bool value) override
    {
        if (value) {
            HourGlass.insert(index);
        } else {
            HourGlass.erase(index);
        }
    }
    // The slot number is logged and the picture itself is dropped; what a slot holds has to be
    // asked of the document.
    void SetImageAt(int index, const CSafePtr<CImage>&) override { Log.push_back("set " + std::to_string(index)); }
    void SetCommonLut(bool on) override { CommonLut = on; }
    void ClearAll() override { Log.push_back("clear"); }
    std::vector<bool> GetSelection() const override { return Selection; }
    void Refresh() override { ++Refreshes; }

    CSafePtr<CImageSeries> Shown;
    bool Single = false;
    // The capture test expects x to go from this 2 to 3 during a run and to be 2 again after it.
    TRQFormPoint Matrix{2, 2};
    // No image is selected at first. Tests that use the ignore command for the selected image set
    // this index beforehand.
    int Selected = -1;
    std::set<int> Ignored;
    std::set<int> HourGlass;
    // Starts as true so that switching it off when a capture starts, and on again when it ends,
    // shows up as a change.
    bool CommonLut = true;
    std::vector<bool> Selection;
    std::vector<std::string> Log;
    int Refreshes = 0;
};

// A projection of 4 x 4 pixels with markers in its overlay.
CSafePtr<CImage> Projection(int markers, int number = 0, int count = 0)
{
    CSafePtr<CImage> image(new CImage(4, 4, 12, 2, CImage::TypeGrey));
    std::string xml = "<image><overlay_graphics><layer name=\"marker\">";
    // One empty graphic element stands for one marker. The document counts these elements: images
    // built with 2 and 3 markers come back from GetFiducialCounts as 2 and 3.
    for (int i = 0; i < markers; ++i) {
        xml += "<graphic/>";
    }
    xml += "</layer></overlay_graphics>";
    // Without a count the image carries no position at all, which the capture tests use for a
    // picture whose index cannot be read. The number is one-based: number 4 of 7 belongs to slot
    // index 3.
    if (count > 0) {
        xml += "<device_data><Attribute name=\"number_in_series\">" + std::to_string(number) +
               "</Attribute><Attribute name=\"series_image_count\">" + std::to_string(count) +
               "</Attribute></device_data>";
    }
    xml += "</image>";
    // The info node must exist before the text is parsed into it.
    image->info = CSafePtr<CXmlTreeNode>(new CXmlTreeNode());
    image->info->ParseXml(xml);
    return image;
}

// Builds a projection series with one slot per entry. A negative entry makes an empty slot, while
// 0 makes a real image without markers; the two are treated differently by the checks. The default
// status is saved, so a test meets the question about saving first only when it asks for another
// status or changes the series.
CSafePtr<CImageSeries> Series(const std::vector<int>& markers, TRQSaveStatus status = rqsvSaved)
{
    CSafePtr<CImageSeries> series(new CImageSeries(CGuid()));
    // GetInfo hands out a reference to the series' own pointer, so assigning to it installs the
    // tree. This has to happen before the setters below, which write into that tree.
    if (!series->GetInfo().Get()) {
        series->GetInfo() = CSafePtr<CXmlTreeNode>(new CXmlTreeNode("image_series"));
    }
    SetSeriesModality(series->GetInfo(), rqitProjection);
    SetSeriesSaveStatus(series->GetInfo(), status);
    series->SetInfoValue("vt_study_guid", "{5A1C2D3E-0000-4000-8000-00000000A001}");
    for (int m : markers) {
        // The null pointer still takes up a slot. {3, 3, -1, 3, 3} therefore gives a series of
        // five slots with four pictures, and the later images keep their indexes.
        series->AddImage(m < 0 ? CSafePtr<CImage>() : Projection(m));
    }
    return series;
}

// Answers message boxes for as long as it lives and keeps their texts in order. The message
// function is shared by the whole program, so two of these must not overlap: the second would take
// over, and its end would leave the first without a function. The installed function points back
// to this object, so the object must not be copied or moved either.
struct Answers {
    explicit Answers(int answer)
    {
        // Each message gets the same answer, whatever it asks. A test that needs two different
        // answers uses two scopes one after the other.
        docmsg::SetMessageFunction([this, answer](const std::string& text, int, int) {
            Asked.push_back(text);
            return answer;
        });
    }
    // Installing an empty function removes the one that refers to this object, so nothing calls
    // into it after its scope has ended.
    ~Answers() { docmsg::SetMessageFunction({}); }
    std::vector<std::string> Asked;
};

// A projection document over a fake viewer with the host's answers.
struct Window {
    // Connects the viewer and the host callbacks first and opens the series last, so the document
    // can use them while opening. By the time this body runs the members declared after the
    // document are initialised too, which the callbacks rely on. The callbacks hold the address of
    // this window, so it must stay where it was created.
    explicit Window(const CSafePtr<CImageSeries>& shown)
    {
        doc.SetViewerPort(&viewer);
        // An empty guid means that no panorama is associated; this is the state a window starts
        // in.
        doc.OnGetAssociatedPanorama = [this](TRQImageDocument*, const std::string&, std::string& guid) {
            guid = PanoramaGuid;
            return !guid.empty();
        };
        // The load succeeds for the associated guid when a panorama has been set. A guid with a
        // null panorama plays the case of an associated image that cannot be opened.
        doc.OnLoadSeriesByGuid = [this](TRQImageDocument*, const std::string& guid, CSafePtr<CImageSeries>& series,
                                        bool) {
            series = guid == PanoramaGuid ? Panorama : CSafePtr<CImageSeries>();
            return series.Get() != nullptr;
        };
        // Returns false while no limits are set, so the document has to work without a limits
        // element in most of these tests.
        doc.OnGetReconstructionLimits = [this](TRQImageDocument*, CSafePtr<CXmlTreeNode>& limits) {
            limits = Limits;
            return Limits.Get() != nullptr;
        };
        // The four values are joined with bars, so an empty program shows as two bars in a row.
        // The request is recorded even if the answer is a refusal, which lets a test tell a
        // refusal by the queue from a check that failed earlier.
        doc.OnRequestReconstruction = [this](TRQImageDocument*, const std::string& series, const std::string& program,
                                             const std::string& study, const std::string& patient) {
            Requests.push_back(series + "|" + program + "|" + study + "|" + patient);
            return QueueAnswer;
        };
        // The query itself always succeeds and reports no running task, so the waiting count alone
        // decides whether the queue blocks a command.
        doc.OnGetVTStudyTaskCounts = [this](TRQImageDocument*, const std::string&, int& waiting, int& running) {
            waiting = Waiting;
            running = 0;
            return true;
        };
        doc.OnUpdateSeries = [this](TRQImageDocument*, const CSafePtr<CImageSeries>&) {
            ++Saves;
            return true;
        };
        // Both records need their guids before OpenSeries, since the request tests expect the
        // document to report texts that are not empty. The move test repeats this study guid in
        // capital letters.
        study->GetGuid() = CGuid("abcdef11-2222-3333-4444-555555555555");
        patient->GetGuid() = CGuid("66666666-7777-8888-9999-aaaaaaaaaaaa");
        doc.OpenSeries(0, shown, study, patient);
    }
    FakeViewer viewer;
    CSafePtr<CPatient> patient{new CPatient()};
    CSafePtr<CStudy> study{new CStudy()};
    // Declared after the viewer, the patient and the study, so it is destroyed before them and its
    // viewer pointer stays valid for its whole life.
    TRQProjSeriesDocument doc;
    std::string PanoramaGuid;
    CSafePtr<CImageSeries> Panorama;
    CSafePtr<CXmlTreeNode> Limits;
    std::vector<std::string> Requests;
    bool QueueAnswer = true;
    int Waiting = 0;
    int Saves = 0;
};

// A panorama is a series with a single image; its marker count is what the limits of 2 to 6 are
// applied to.
CSafePtr<CImageSeries> PanoramaWith(int markers)
{
    CSafePtr<CImageSeries> series(new CImageSeries(CGuid()));
    series->AddImage(Projection(markers));
    return series;
}

// Compared word for word with the recorded message, so a change of wording in the document has to
// be repeated here.
const char* const kNoPanorama =
    "Panorama image has not been associated with this series. Slice scout image cannot be created during VT "
    "reconstruction. Do you want to start the VT reconstruction anyway?";

}  // namespace

// Five images are the fewest the size check admits, and 3 to 5 markers lie within 1 to 10. With no
// panorama set, one question remains, and Yes lets the start go on to the host.
TEST(ProjSeriesReconstruction, AGoodSeriesIsHandedOnWithItsRecords)
{
    CSafePtr<CImageSeries> series = Series({3, 4, 5, 4, 3});
    Window w(series);
    Answers answers(docmsg::ResultYes);
    EXPECT_TRUE(w.doc.StartReconstruction(""));
    ASSERT_EQ(answers.Asked, std::vector<std::string>{kNoPanorama});
    ASSERT_EQ(w.Requests.size(), 1u);
    EXPECT_EQ(w.Requests[0], series->GetGuid().GetString() + "||" + w.doc.GetStudyGuidText() + "|" +
                                 w.doc.GetPatientGuidText());
    // Without these two checks the comparison above would also pass if the document reported empty
    // guids on both sides.
    EXPECT_FALSE(w.doc.GetStudyGuidText().empty());
    EXPECT_FALSE(w.doc.GetPatientGuidText().empty());
}

// The answer is Yes throughout, so a false result comes from the check and not from the user.
// Exactly one message is expected: the missing panorama, which would otherwise raise its own
// question, is not mentioned once a check has failed.
TEST(ProjSeriesReconstruction, RefusalsAskNothingOfTheHost)
{
    struct Case {
        std::vector<int> Markers;
        std::string Limits;
        std::string Message;
    };
    // Four and twelve images are both even as well, yet they get the message about 5 to 11, so the
    // range is tested before the odd number. Six lies in the range and fails as even. Seven images
    // with 12 markers exceed 10 although the element says 20. The last series has five slots but
    // four pictures, one fewer than its minimum for size 5.
    const std::vector<Case> cases = {
        {{3, 3, 3, 3}, "", "VT reconstruction cannot be started. Series must have 5 - 11 images."},
        {std::vector<int>(12, 3), "", "VT reconstruction cannot be started. Series must have 5 - 11 images."},
        {std::vector<int>(6, 3), "", "VT reconstruction cannot be started. Series must have an odd number of images."},
        // The limits element's own range does not widen the fixed one.
        {std::vector<int>(7, 12), "<l><proj_fiducial_max_count>20</proj_fiducial_max_count></l>",
         "VT reconstruction cannot be started. There must be 1 - 10 fiducials in every image used in VT "
         "reconstruction."},
        {{3, 3, -1, 3, 3}, "<l><min_image_count series_size=\"5\">5</min_image_count></l>",
         "VT reconstruction cannot be started. At least 5 images are needed to create reconstructed image."},
    };
    for (const Case& c : cases) {
        Window w(Series(c.Markers));
        // Cases without text leave the limits null, so the callback reports that there are none
        // instead of handing over an empty element.
        if (!c.Limits.empty()) {
            w.Limits = CSafePtr<CXmlTreeNode>(new CXmlTreeNode());
            w.Limits->ParseXml(c.Limits);
        }
        Answers answers(docmsg::ResultYes);
        EXPECT_FALSE(w.doc.StartReconstruction(""));
        EXPECT_EQ(answers.Asked, std::vector<std::string>{c.Message});
        EXPECT_TRUE(w.Requests.empty());
    }
}

// Image 1 has no markers and would fail the check for 1 to 10 fiducials. Once it is ignored, the
// other four are checked and the start succeeds, while the series still counts as five images.
TEST(ProjSeriesReconstruction, IgnoredImagesLeaveTheCheck)
{
    Window w(Series({3, 0, 3, 3, 3}));
    w.doc.BypassSaveDialogs = true;
    // The ignore command acts on the image selected in the viewer, so the index has to be set
    // first.
    w.viewer.Selected = 1;
    w.doc.SetSelectedImageIgnored(true);
    EXPECT_TRUE(w.doc.GetSelectedImageIgnored());
    EXPECT_TRUE(w.doc.GetRecoDataModified());
    EXPECT_EQ(w.doc.GetSaveStatus(), rqsvChanged);
    // The changed series is saved first (the user says Yes), then started.
    Answers answers(docmsg::ResultYes);
    // The save clears the modified mark before the host is asked, so one save and one request are
    // both expected from this single call.
    EXPECT_TRUE(w.doc.StartReconstruction(""));
    EXPECT_EQ(w.Saves, 1);
    EXPECT_FALSE(w.doc.GetRecoDataModified());
    EXPECT_EQ(w.Requests.size(), 1u);
    EXPECT_EQ(answers.Asked.front(),
              "Series must be saved before VT reconstruction can be started. Do you want to save it now?");
}

// Four markers fit the range of 2 to 6, so nothing is asked and the start succeeds even though the
// answer would be No. One and seven lie just outside it, and there the answer decides; the same
// holds for a panorama that cannot be loaded.
TEST(ProjSeriesReconstruction, PanoramaQuestions)
{
    struct Case {
        int PanoramaMarkers;  // -1: cannot be loaded
        int Answer;
        std::string Asked;
        bool Started;
    };
    const std::string invalid = "There is an invalid number of fiducials in the associated panorama image (2 - 6 "
                                "required). Do you want to start the VT reconstruction anyway?";
    const std::string missing =
        "Associated panorama image could not be opened. Do you want to start the VT reconstruction anyway?";
    const std::vector<Case> cases = {
        {4, docmsg::ResultNo, "", true},       {1, docmsg::ResultNo, invalid, false},
        {7, docmsg::ResultYes, invalid, true}, {-1, docmsg::ResultNo, missing, false},
        {-1, docmsg::ResultYes, missing, true},
    };
    for (const Case& c : cases) {
        Window w(Series({3, 3, 3, 3, 3}));
        w.PanoramaGuid = "{0000AAAA-0000-4000-8000-00000000B001}";
        w.Panorama = c.PanoramaMarkers < 0 ? CSafePtr<CImageSeries>() : PanoramaWith(c.PanoramaMarkers);
        w.Limits = CSafePtr<CXmlTreeNode>(new CXmlTreeNode());
        w.Limits->ParseXml("<l><pan_fiducial_min_count>2</pan_fiducial_min_count>"
                           "<pan_fiducial_max_count>6</pan_fiducial_max_count></l>");
        // The guid was set after the constructor had opened the series, so the document has to
        // look up the association again before the start.
        w.doc.UpdatePanoramaAssociation();
        ASSERT_TRUE(w.doc.GetPanoramaAssociated());
        Answers answers(c.Answer);
        EXPECT_EQ(w.doc.StartReconstruction(""), c.Started) << c.PanoramaMarkers;
        EXPECT_EQ(answers.Asked, c.Asked.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.Asked});
        EXPECT_EQ(w.Requests.size(), c.Started ? 1u : 0u);
    }
}

// The one recorded request shows that the local checks passed and that the false result comes from
// the host's answer.
TEST(ProjSeriesReconstruction, TheQueuesRefusalIsNoSuccess)
{
    Window w(Series({3, 3, 3, 3, 3}));
    w.QueueAnswer = false;
    Answers answers(docmsg::ResultYes);
    EXPECT_FALSE(w.doc.StartReconstruction(""));
    EXPECT_EQ(w.Requests.size(), 1u);
}

// Without a program the user is asked before the save, and No ends the start with nothing saved
// and nothing requested. With a program the save happens unasked.
TEST(ProjSeriesReconstruction, AnUnsavedSeriesIsSavedFirstOrNothingStarts)
{
    {
        Window w(Series({3, 3, 3, 3, 3}, rqsvChanged));
        Answers answers(docmsg::ResultNo);
        EXPECT_FALSE(w.doc.StartReconstruction(""));
        EXPECT_EQ(answers.Asked, std::vector<std::string>{
                                     "Series must be saved before VT reconstruction can be started. Do you want to "
                                     "save it now?"});
        EXPECT_EQ(w.Saves, 0);
        EXPECT_TRUE(w.Requests.empty());
    }
    {
        // With a program the series is saved without a question.
        Window w(Series({3, 3, 3, 3, 3}, rqsvChanged));
        Answers answers(docmsg::ResultYes);
        EXPECT_TRUE(w.doc.StartReconstruction("abcdef00-0000-4000-8000-000000000001"));
        EXPECT_EQ(w.Saves, 1);
        // Other questions, such as the one about the missing panorama, may still appear here, so
        // the save question is counted by itself instead of comparing the whole list.
        EXPECT_EQ(std::count(answers.Asked.begin(), answers.Asked.end(),
                             "Series must be saved before VT reconstruction can be started. Do you want to save it "
                             "now?"),
                  0);
        ASSERT_EQ(w.Requests.size(), 1u);
        // The bars on both sides make sure that the program is found as a complete field of the
        // request.
        EXPECT_NE(w.Requests[0].find("|abcdef00-0000-4000-8000-000000000001|"), std::string::npos);
    }
}

// The flag is changed while the queue is empty and the waiting task appears afterwards. In the
// opposite order the flag change itself would be refused and there would be no modified data to
// save.
TEST(ProjSeriesReconstruction, ModifiedReconstructionDataCannotBeSavedWhileTasksAreQueued)
{
    Window w(Series({3, 3, 3, 3, 3}));
    w.viewer.Selected = 2;
    w.doc.SetSelectedImageIgnored(true);
    w.Waiting = 1;
    Answers answers(docmsg::ResultYes);
    // Even a forced save is stopped, and the modified mark stays set because the change has not
    // been stored.
    EXPECT_FALSE(w.doc.SaveSeries(rqisoForce));
    EXPECT_EQ(answers.Asked, std::vector<std::string>{
                                 "Changes cannot be saved because VT reconstruction related data has been modified "
                                 "and there are VT reconstruction tasks in the queue using this VT projection "
                                 "series."});
    EXPECT_EQ(w.Saves, 0);
    EXPECT_TRUE(w.doc.GetRecoDataModified());
}

// The same command is tried twice. With one waiting task it leaves the flag and the modified mark
// alone; with none it succeeds, and the message count stays at 1.
TEST(ProjSeriesReconstruction, IgnoreFlagsStayWhileTasksAreQueued)
{
    Window w(Series({3, 3, 3, 3, 3}));
    w.viewer.Selected = 2;
    w.Waiting = 1;
    Answers answers(docmsg::ResultYes);
    w.doc.SetSelectedImageIgnored(true);
    EXPECT_EQ(answers.Asked, std::vector<std::string>{
                                 "Ignore marker status cannot be changed while there are any VT reconstruction tasks "
                                 "in the queue using this VT projection series."});
    EXPECT_FALSE(w.doc.GetSelectedImageIgnored());
    EXPECT_FALSE(w.doc.GetRecoDataModified());
    w.Waiting = 0;
    w.doc.SetSelectedImageIgnored(true);
    EXPECT_TRUE(w.doc.GetSelectedImageIgnored());
    EXPECT_EQ(answers.Asked.size(), 1u);
}

// The first image has no markers, which is enough to raise the quality message. With true it is a
// question, and No gives false. With false it merely informs, so the result is true although the
// same No is returned.
TEST(ProjSeriesReconstruction, FiducialQualityIsAskedOrTold)
{
    Window w(Series({0, 5, 5, 5, 5}));
    {
        Answers answers(docmsg::ResultNo);
        EXPECT_FALSE(w.doc.ConfirmFiducialQuality(true));
        ASSERT_EQ(answers.Asked.size(), 1u);
    }
    {
        Answers answers(docmsg::ResultNo);
        EXPECT_TRUE(w.doc.ConfirmFiducialQuality(false));
        ASSERT_EQ(answers.Asked.size(), 1u);
        EXPECT_EQ(answers.Asked[0].find("Do you want"), std::string::npos);
    }
    std::vector<int> counts;
    Window holes(Series({2, -1, 3, 3, 3}));
    // The empty slot makes the result false, but the list is still filled with one count per slot,
    // 0 for the empty one, so its indexes match the series.
    EXPECT_FALSE(holes.doc.GetFiducialCounts(counts));
    EXPECT_EQ(counts, (std::vector<int>{2, 0, 3, 3, 3}));
}

// Zero starts nothing on a fresh series, but during a run the same call moves on to the next slot.
// A new run therefore needs the number of images, here 5, and begins in the middle at index 2.
TEST(ProjSeriesCapture, ARunFillsTheSlotsInOrderAndEndsWithPlaceholders)
{
    Window w(Series({-1, -1, -1, -1, -1}));
    EXPECT_FALSE(w.doc.CanStartCapture(0));
    EXPECT_TRUE(w.doc.CanStartCapture(5));
    EXPECT_FALSE(w.doc.StartCapture(0));
    ASSERT_TRUE(w.doc.StartCapture(5));
    EXPECT_TRUE(w.doc.IsCapturing());
    EXPECT_EQ(w.viewer.Matrix.x, 3);
    EXPECT_EQ(w.viewer.Matrix.y, 2);
    EXPECT_EQ(w.doc.GetExpectedIndex(), 2);
    EXPECT_EQ(w.doc.GetSelectedImageIndex(), 2);
    EXPECT_EQ(w.viewer.HourGlass.size(), 5u);
    EXPECT_FALSE(w.viewer.CommonLut);
    // Closing during a run must not be treated as a normal close with a save question.
    EXPECT_FALSE(w.doc.QuerySaveOnClose());

    std::vector<TRQDocumentError> errors;
    w.doc.OnError = [&](TRQImageDocument*, const TRQDocumentError& e) { errors.push_back(e); };
    std::vector<int> order;
    std::string guid;
    // A captured image resets the expected index to -1, and StartCapture(0) picks the next one.
    // The picture gets expected + 1 because its number is one-based. From five slots the order is
    // 2, 0, 1 and then 3: the middle, the slots before it, then those after it.
    for (int step = 0; step < 3; ++step) {
        const int expected = w.doc.GetExpectedIndex();
        order.push_back(expected);
        ASSERT_TRUE(w.doc.ImageCaptured(Projection(3, expected + 1, 5), guid));
        EXPECT_EQ(guid, w.doc.GetSeriesGuidText());
        EXPECT_EQ(w.doc.GetExpectedIndex(), -1);
        ASSERT_TRUE(w.doc.StartCapture(0));
    }
    EXPECT_EQ(order, (std::vector<int>{2, 0, 1}));
    EXPECT_EQ(w.doc.GetExpectedIndex(), 3);
    EXPECT_EQ(w.doc.GetMissingImageCount(), 2);
    // Three of the five slots are filled, so the wait marks remain on 3 and 4, the same two that
    // count as missing.
    EXPECT_EQ(w.viewer.HourGlass, (std::set<int>{3, 4}));
    EXPECT_TRUE(errors.empty());

    std::string imageGuid;
    int number = 0;
    EXPECT_TRUE(w.doc.GetLastCapturedImageInfo(imageGuid, number));
    EXPECT_FALSE(imageGuid.empty());

    // Ending early fills slots 3 and 4 with placeholders. They no longer count as missing, but the
    // usage flags, one character per slot, mark them with 0 and give 11100.
    EXPECT_TRUE(w.doc.EndCapture());
    EXPECT_FALSE(w.doc.IsCapturing());
    EXPECT_TRUE(w.viewer.CommonLut);
    EXPECT_EQ(w.doc.GetMissingImageCount(), 0);
    std::string flags;
    EXPECT_TRUE(w.doc.GetImageUsageFlags(w.doc.GetSeriesGuidText(), flags));
    EXPECT_EQ(flags, "11100");
    EXPECT_EQ(w.viewer.Matrix.x, 2);
    // The placeholders do not count in the start check.
    Answers answers(docmsg::ResultYes);
    // Ending again when no run is active also returns true.
    EXPECT_TRUE(w.doc.EndCapture());
}

// Works through the refusals in a fixed order, since the collected details are compared as a list.
// The series has seven slots, so the valid numbers are 1 to 7.
TEST(ProjSeriesCapture, ImagesThatDoNotFitAreRefusedWithTheirDetails)
{
    CSafePtr<CImageSeries> series = Series({-1, -1, -1, -1, -1, -1, -1});
    Window w(series);
    std::vector<TRQDocumentError> errors;
    w.doc.OnError = [&](TRQImageDocument*, const TRQDocumentError& e) { errors.push_back(e); };
    // Starts with some text so that the check below proves a refused image clears the guid.
    std::string guid = "x";
    EXPECT_FALSE(w.doc.ImageCaptured(Projection(3, 4, 7), guid));
    EXPECT_EQ(guid, "");
    ASSERT_TRUE(w.doc.StartCapture(5));
    // This null picture and the next one, which has no device data, give one error between them in
    // the expected list, not two.
    EXPECT_FALSE(w.doc.ImageCaptured(CSafePtr<CImage>(), guid));
    EXPECT_FALSE(w.doc.ImageCaptured(Projection(3), guid));
    // The numbers tried are 1 of 5, which contradicts the seven slots, and then 0 and 8 of 7,
    // which become the indexes -1 and 7 on either side of the valid range 0 to 6.
    EXPECT_FALSE(w.doc.ImageCaptured(Projection(3, 1, 5), guid));
    EXPECT_FALSE(w.doc.ImageCaptured(Projection(3, 0, 7), guid));
    EXPECT_FALSE(w.doc.ImageCaptured(Projection(3, 8, 7), guid));
    EXPECT_TRUE(w.doc.ImageCaptured(Projection(3, 4, 7), guid));
    // Slot 3 has just been filled, so the same number is refused instead of replacing the picture.
    EXPECT_FALSE(w.doc.ImageCaptured(Projection(3, 4, 7), guid));
    // An unexpected but free slot is taken with a silent warning.
    EXPECT_TRUE(w.doc.StartCapture(0));
    // Number 7 means index 6 while index 0 is expected. The slot is empty, so the image is taken
    // and the mismatch is reported through the same error callback.
    EXPECT_TRUE(w.doc.ImageCaptured(Projection(3, 7, 7), guid));

    std::vector<std::string> details;
    for (const TRQDocumentError& e : errors) {
        details.push_back(e.ErrorMessage.Details);
    }
    const std::vector<std::string> expected = {
        "Series is not in capturing state.",
        "Cannot read index information.",
        "Current series size: 7\r\nSeries size from ZORV: 5",
        "Series size: 7\r\nImage index: -1",
        "Series size: 7\r\nImage index: 7",
        "Image already exists.\r\nSeries size: 7\r\nImage index: 3",
        "Series size: 7\r\nExpected index: 0\r\nImage index: 6",
    };
    EXPECT_EQ(details, expected);
    ASSERT_EQ(errors.size(), expected.size());
    EXPECT_EQ(errors[0].ErrorMessage.Message, "Captured image cannot be added to series.");
    EXPECT_EQ(errors.back().ErrorMessage.Message, "Captured image had unexpected index.");
    EXPECT_TRUE(errors.back().ErrorMessage.Silent);
    EXPECT_FALSE(errors[0].ErrorMessage.Silent);
}

// The next slot is worked out from the last one filled and not from the last one expected.
TEST(ProjSeriesCapture, AContinuationFollowsTheLastCapturedSlot)
{
    Window w(Series({-1, -1, -1, -1, -1, -1, -1}));
    ASSERT_TRUE(w.doc.StartCapture(5));
    std::string guid;
    ASSERT_TRUE(w.doc.ImageCaptured(Projection(3, 4, 7), guid));  // the middle, index 3
    ASSERT_TRUE(w.doc.StartCapture(0));
    EXPECT_EQ(w.doc.GetExpectedIndex(), 0);
    ASSERT_TRUE(w.doc.ImageCaptured(Projection(3, 3, 7), guid));  // index 2 out of order
    ASSERT_TRUE(w.doc.StartCapture(0));
    // After index 2 the next slot would be 3, but the first image already fills it, so the run
    // goes on to 4. Slots 0 and 1 are left empty behind it.
    EXPECT_EQ(w.doc.GetExpectedIndex(), 4);
}

// An empty selection is answered with a message and copies nothing. With images 0 and 2 selected
// the host is called twice, once per image, with a series of its own that counts as unsaved.
TEST(ProjSeriesCommands, ImageCopiesRespectTheLimits)
{
    Window w(Series({3, 3, 3, 3, 3}));
    std::vector<CSafePtr<CImageSeries>> opened;
    w.doc.OnOpenImageCopy = [&](TRQImageDocument*, const CSafePtr<CImage>&, const CSafePtr<CImageSeries>& s,
                                const CSafePtr<CStudy>&, const CSafePtr<CPatient>&) { opened.push_back(s); };
    {
        Answers answers(docmsg::ResultOk);
        // The list needs one entry per image; here all five are present and none is selected.
        w.viewer.Selection = std::vector<bool>(5, false);
        EXPECT_FALSE(w.doc.CreateImageCopy());
        EXPECT_EQ(answers.Asked, std::vector<std::string>{"Images cannot be copied. No images have been selected."});
    }
    {
        Answers answers(docmsg::ResultOk);
        w.viewer.Selection = {true, false, true, false, false};
        EXPECT_TRUE(w.doc.CreateImageCopy());
        EXPECT_TRUE(answers.Asked.empty());
        ASSERT_EQ(opened.size(), 2u);
        EXPECT_EQ(GetSeriesSaveStatus(opened[0]->GetInfo()), rqsvUnsaved);
        // The progress display has to be back at 0 when the command returns.
        EXPECT_EQ(w.doc.GetProgressKind(), 0);
    }
}

// Covers a move to another study, a move onto the present one and a refused move. The list of
// changed guids is filled only by the first of them.
TEST(ProjSeriesCommands, MovingTheSeries)
{
    CSafePtr<CStudy> other(new CStudy());
    other->GetGuid() = CGuid("99999999-2222-3333-4444-555555555555");
    {
        // Never saved: only study_guid changes.
        Window w(Series({3, 3, 3, 3, 3}, rqsvUnsaved));
        std::vector<std::string> changed;
        EXPECT_TRUE(w.doc.MoveSeriesToStudy(other, changed));
        ASSERT_EQ(changed.size(), 2u);
        // The target study comes second in the list, so the order of the two entries matters to
        // whoever reads it.
        EXPECT_EQ(changed[1], RecordGuidText(other));
        // The stored guid and the study held by the document must change together, otherwise the
        // two would name different studies.
        EXPECT_EQ(w.doc.GetSeriesPtr()->GetInfoValue("study_guid"), RecordGuidText(other));
        EXPECT_EQ(w.doc.GetStudy().Get(), other.Get());
    }
    {
        // Onto its own study (GUID in other letter case): true, nothing changes.
        Window w(Series({3, 3, 3, 3, 3}, rqsvUnsaved));
        CSafePtr<CStudy> same(new CStudy());
        // A different record object with the same guid as the window's study, so the studies have
        // to be matched by guid without regard to case and not by pointer.
        same->GetGuid() = CGuid("ABCDEF11-2222-3333-4444-555555555555");
        std::vector<std::string> changed;
        EXPECT_TRUE(w.doc.MoveSeriesToStudy(same, changed));
        EXPECT_TRUE(changed.empty());
    }
    {
        Window w(Series({3, 3, 3, 3, 3}, rqsvSaved));
        // The mark is set after the window has opened the series, so the command has to read it at
        // the time of the move.
        SetSeriesReadOnly(w.doc.GetSeriesPtr()->GetInfo(), true);
        Answers answers(docmsg::ResultOk);
        std::vector<std::string> changed;
        EXPECT_FALSE(w.doc.MoveSeriesToStudy(other, changed));
        EXPECT_EQ(answers.Asked, std::vector<std::string>{"Series is in read only state and cannot be moved."});
        EXPECT_TRUE(changed.empty());
    }
}

namespace {

// A projection with three markers and the fiducial error a search left.
CSafePtr<CImage> SearchedProjection(const char* error, const char* threshold)
{
    // Three markers keep these images within the fiducial limits, so it is the stored error alone
    // that sets them apart.
    CSafePtr<CImage> image = Projection(3);
    CSafePtr<CXmlTreeNode> fiducials(new CXmlTreeNode());
    fiducials->ParseXml(std::string("<fiducials><fiducial_error>") + error +
                        "</fiducial_error><fiducial_error_threshold>" + threshold +
                        "</fiducial_error_threshold></fiducials>");
    image->info->AddChildNode(fiducials);
    return image;
}

// Five searched projections: images 1 and 4 fit worse than their threshold.
CSafePtr<CImageSeries> SearchedSeries()
{
    CSafePtr<CImageSeries> series = Series({});
    // The errors are measured against a threshold of 1.5. 2.5 and 9 lie above it, 0.5 and 0.25
    // below. Image 2 has exactly 1.5 and would be caught as well if the comparison included
    // equality.
    const char* errors[] = {"0.5", "2.5", "1.5", "0.25", "9"};
    for (const char* error : errors) {
        series->AddImage(SearchedProjection(error, "1.5"));
    }
    return series;
}

// A window whose host answers the fiducial and calibration requests and
// records them, with the state changes the document reports.
struct FiducialWindow : Window {
    // The base window has already opened the series when these callbacks are set, so state changes
    // during opening are not recorded and both lists start empty.
    FiducialWindow() : Window(SearchedSeries())
    {
        doc.OnSearchFiducials = [this](TRQImageDocument*, const CSafePtr<CImageSeries>& series, bool& changed) {
            // Compares the pointers, so handing over a copy of the series would be recorded under
            // another text and fail the comparison in the tests.
            Host.push_back(series.Get() == doc.GetSeriesPtr().Get() ? "search" : "search of another series");
            changed = DataChanged;
            return HostAnswer;
        };
        // Builds one recording callback per command. The inner function copies the window's
        // address and the name, so it stays usable after this helper has gone out of scope.
        const auto request = [this](const char* name) {
            return [this, name](TRQImageDocument*, const CSafePtr<CImageSeries>& series) {
                Host.push_back(series.Get() == doc.GetSeriesPtr().Get() ? name : "another series");
                return HostAnswer;
            };
        };
        doc.OnFindFiducialsManually = request("manual");
        doc.OnEditFiducials = request("edit");
        doc.OnUpdateCalibration = request("update");
        doc.OnRestoreCalibration = request("restore");
        doc.OnStateChanged = [this](TRQImageDocument*, int code) { States.push_back(code); };
    }
    // Tells whether a state was reported at least once; its position and the number of reports are
    // not considered.
    bool Has(int state) const { return std::find(States.begin(), States.end(), state) != States.end(); }
    int SaveStatus() { return GetSeriesSaveStatus(doc.GetSeriesPtr()->GetInfo()); }

    std::vector<std::string> Host;
    std::vector<int> States;
    bool HostAnswer = true;
    bool DataChanged = false;
};

// One row ties a document method to its refusal text and to the entry the host callback records,
// so one loop can put all commands through the same checks.
struct FiducialCommand {
    const char* name;
    bool (TRQProjSeriesDocument::*run)();
    const char* refusal;
    const char* host;
};

// Later tests pick rows by position: 1 and 2 for the manual search and editing, 3 and 4 for the
// two calibration commands. New rows belong at the end, or those indexes must be changed too.
const FiducialCommand kFiducialCommands[] = {
    {"search", &TRQProjSeriesDocument::FindFiducials,
     "Fiducials cannot be searched while there are any VT reconstruction tasks in the queue using this VT projection "
     "series.",
     "search"},
    {"manual search", &TRQProjSeriesDocument::FindFiducialsManually,
     "Fiducials cannot be searched while there are any VT reconstruction tasks in the queue using this VT projection "
     "series.",
     "manual"},
    {"edit", &TRQProjSeriesDocument::EditFiducials,
     "Fiducials cannot be edited while there are any VT reconstruction tasks in the queue using this VT projection "
     "series.",
     "edit"},
    {"update", &TRQProjSeriesDocument::UpdateFiducialCalibData,
     "Calibration data cannot be updated while there are any VT reconstruction tasks in the queue using this VT "
     "projection series.",
     "update"},
    {"reset", &TRQProjSeriesDocument::ResetFiducialCalibData,
     "Original calibration data cannot be restored while there are any VT reconstruction tasks in the queue using "
     "this VT projection series.",
     "restore"},
};

// A fresh window per command keeps one refusal from affecting the next. The host must not be
// called at all, and neither the flags nor the save status may move.
TEST(ProjSeriesFiducials, EveryCommandIsRefusedWhileTasksAreQueued)
{
    for (const FiducialCommand& c : kFiducialCommands) {
        FiducialWindow w;
        // Written straight into the viewer, so the document does not count it as a change. It
        // gives a wrongly performed clearing something to remove.
        w.viewer.Ignored = {2};
        w.Waiting = 1;
        Answers answers(docmsg::ResultOk);
        // The inner parentheses are required, because a call binds more tightly than the member
        // pointer operator.
        EXPECT_FALSE((w.doc.*c.run)()) << c.name;
        EXPECT_EQ(answers.Asked, std::vector<std::string>{c.refusal}) << c.name;
        EXPECT_TRUE(w.Host.empty()) << c.name;
        EXPECT_EQ(w.viewer.Ignored, std::set<int>{2}) << c.name;
        EXPECT_EQ(w.viewer.Refreshes, 0) << c.name;
        EXPECT_FALSE(w.doc.GetRecoDataModified()) << c.name;
        EXPECT_EQ(w.SaveStatus(), rqsvSaved) << c.name;
    }
}

// Here the queue is empty and the host is reached but reports failure. The document must then
// leave the flags and the series untouched, send no state 45 and show no message of its own.
TEST(ProjSeriesFiducials, AFailedHostOperationChangesNothing)
{
    for (const FiducialCommand& c : kFiducialCommands) {
        FiducialWindow w;
        w.viewer.Ignored = {2};
        w.HostAnswer = false;
        Answers answers(docmsg::ResultOk);
        EXPECT_FALSE((w.doc.*c.run)()) << c.name;
        EXPECT_EQ(w.Host, std::vector<std::string>{c.host}) << c.name;
        EXPECT_TRUE(answers.Asked.empty()) << c.name;
        EXPECT_EQ(w.viewer.Ignored, std::set<int>{2}) << c.name;
        EXPECT_FALSE(w.Has(45)) << c.name;
        EXPECT_FALSE(w.doc.GetRecoDataModified()) << c.name;
        EXPECT_EQ(w.SaveStatus(), rqsvSaved) << c.name;
    }
}

// Run with both values of the host's changed flag. State 37 follows that flag, while the ignore
// flags, the modified mark and the changed status come with any successful search.
TEST(ProjSeriesFiducials, ASearchIgnoresTheImagesAboveTheirThreshold)
{
    for (const bool dataChanged : {false, true}) {
        FiducialWindow w;
        w.DataChanged = dataChanged;
        Answers answers(docmsg::ResultOk);
        EXPECT_TRUE(w.doc.FindFiducials());
        EXPECT_EQ(w.Host, std::vector<std::string>{"search"});
        // An error equal to the threshold is kept.
        EXPECT_EQ(w.viewer.Ignored, (std::set<int>{1, 4}));
        EXPECT_EQ(w.viewer.Refreshes, 1);
        EXPECT_TRUE(w.Has(45));
        EXPECT_TRUE(w.Has(28));
        EXPECT_EQ(w.Has(37), dataChanged);
        EXPECT_TRUE(w.doc.GetRecoDataModified());
        EXPECT_EQ(w.SaveStatus(), rqsvChanged);
        // Three markers in every image: no quality warning, and no
        // reconstruction without an automatic program.
        EXPECT_TRUE(answers.Asked.empty());
        EXPECT_TRUE(w.Requests.empty());
    }
}

// Giving a program makes the search go straight on to the reconstruction. The search has ignored
// images 1 and 4, and with no limits set the three that remain are enough for the start.
TEST(ProjSeriesFiducials, TheAutomaticProgramStartsAfterTheSearch)
{
    FiducialWindow w;
    w.doc.OnGetAutoRecoProgramGuid = [](TRQImageDocument*, std::string& program) {
        program = "abcdef00-0000-4000-8000-000000000002";
        return true;
    };
    Answers answers(docmsg::ResultYes);
    EXPECT_TRUE(w.doc.FindFiducials());
    // The changed series is saved without a question; only the missing
    // panorama is asked about.
    EXPECT_EQ(w.Saves, 1);
    EXPECT_EQ(answers.Asked, std::vector<std::string>{kNoPanorama});
    ASSERT_EQ(w.Requests.size(), 1u);
    EXPECT_NE(w.Requests[0].find("|abcdef00-0000-4000-8000-000000000002|"), std::string::npos);
}

// Unlike the automatic search, these two commands do not recompute the ignore flags: image 2 stays
// ignored and no other image joins it.
TEST(ProjSeriesFiducials, ManualSearchAndEditingMarkTheReconstructionData)
{
    for (const FiducialCommand& c : {kFiducialCommands[1], kFiducialCommands[2]}) {
        FiducialWindow w;
        w.viewer.Ignored = {2};
        Answers answers(docmsg::ResultOk);
        EXPECT_TRUE((w.doc.*c.run)()) << c.name;
        EXPECT_EQ(w.Host, std::vector<std::string>{c.host}) << c.name;
        EXPECT_EQ(w.viewer.Refreshes, 1) << c.name;
        EXPECT_TRUE(w.Has(45)) << c.name;
        EXPECT_EQ(w.viewer.Ignored, std::set<int>{2}) << c.name;
        EXPECT_TRUE(w.doc.GetRecoDataModified()) << c.name;
        EXPECT_EQ(w.SaveStatus(), rqsvChanged) << c.name;
        EXPECT_TRUE(answers.Asked.empty()) << c.name;
    }
}

// Ignore flags that belong to the previous calibration must not survive a new one, so a set of two
// is expected to end up empty.
TEST(ProjSeriesFiducials, ANewCalibrationClearsTheIgnoreFlagsAndIsTold)
{
    const std::pair<FiducialCommand, const char*> rows[] = {
        {kFiducialCommands[3], "Calibration data was successfully updated."},
        {kFiducialCommands[4], "Original calibration data was successfully restored."},
    };
    for (const auto& [c, success] : rows) {
        FiducialWindow w;
        w.viewer.Ignored = {0, 2};
        std::vector<int> types;
        // Installed directly instead of through Answers, because the message type and the buttons
        // are checked here as well as the text.
        docmsg::SetMessageFunction([&](const std::string& text, int type, int buttons) {
            EXPECT_EQ(text, success) << c.name;
            EXPECT_EQ(buttons, docmsg::Ok) << c.name;
            types.push_back(type);
            return static_cast<int>(docmsg::ResultOk);
        });
        EXPECT_TRUE((w.doc.*c.run)()) << c.name;
        // Removed by hand before the next round, since the function refers to the list and the row
        // of this pass of the loop.
        docmsg::SetMessageFunction({});
        // Comparing the whole list also proves that a single message was shown.
        EXPECT_EQ(types, std::vector<int>{docmsg::Information}) << c.name;
        EXPECT_EQ(w.Host, std::vector<std::string>{c.host}) << c.name;
        EXPECT_TRUE(w.viewer.Ignored.empty()) << c.name;
        EXPECT_TRUE(w.Has(45)) << c.name;
        EXPECT_TRUE(w.Has(28)) << c.name;
        EXPECT_TRUE(w.doc.GetRecoDataModified()) << c.name;
        // The new calibration is a change to save: closing asks for it.
        EXPECT_EQ(w.SaveStatus(), rqsvChanged) << c.name;
    }
}

}  // namespace

}  // namespace rq_proj_series_reconstruction_test
