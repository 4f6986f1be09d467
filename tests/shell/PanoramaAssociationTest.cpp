// The form manager's answers to the tomography forms' panorama requests:
// the automatic association within a day of the study's reference series,
// the association the user chooses and its removal.

#include "shell/RQFormManager.h"

#include "database/Patient.h"
#include "database/RQLiteDatabase.h"
#include "image/Image.h"
#include "image/ImageSeries.h"
#include "metadata/ImageInfo.h"
#include "metadata/SeriesInfo.h"
#include "metadata/XmlFields.h"

#include "ShellFakes.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace panorama_association_test {

namespace {

// A panorama series taken at the date and time with the programme.
CSafePtr<CImageSeries> Panorama(const std::string& date, const std::string& time,
                                const std::string& programme = "P11vts scout")
{
    CSafePtr<CImageSeries> series(new CImageSeries(CGuid()));
    // The image has to come first, because the modality and the programme are written to the info
    // of image 0. Date and time belong to the series itself.
    series->AddImage(CSafePtr<CImage>(new CImage(4, 4, 8, 1, 1, 0)));
    SetImageModality(series->GetImageInfo(0), rqitPanorama);
    xmlfields::WriteGroupAttr(series->GetImageInfo(0), "device_data", "program_msg", programme);
    SetSeriesDateTime(series->GetInfo(), date, time, "");
    return series;
}

std::string GuidOf(const CSafePtr<CImageSeries>& series) { return series->GetGuid().GetString(); }

// Keeps two separate stores: Known answers lookups by guid, such as the one for the reference
// series, and Panoramas answers the query for a patient's series. A series in one is not found
// through the other.
class CPanoramaDatabase : public TRQLiteDatabase {
public:
    bool GetSeriesByGuid(std::string guid, CSafePtr<CImageSeries>& series) override
    {
        auto it = Known.find(guid);
        if (it == Known.end()) {
            return false;
        }
        series = it->second;
        return true;
    }
    bool GetSeries(std::string type, std::list<CSafePtr<CImageSeries>>& list, CSafePtr<CPatient>) override
    {
        Queries.push_back(type);
        // Returns the whole list whatever type and patient were asked for. Sorting out unsuitable
        // programmes and dates is therefore left to the form manager, which is what the tests
        // examine.
        list.assign(Panoramas.begin(), Panoramas.end());
        return QueryAnswer;
    }
    std::map<std::string, CSafePtr<CImageSeries>> Known;
    std::vector<CSafePtr<CImageSeries>> Panoramas;
    std::vector<std::string> Queries;
    bool QueryAnswer = true;
};

// Records each request before answering it. Answer is shared by associating and removing, so one
// flag makes both fail.
class CVTStudies : public IRQVTStudyAssociations {
public:
    bool GetPanoramaAssociation(const std::string& study, std::string& panorama, std::string& reference) override
    {
        Log.push_back("get:" + study);
        panorama = Panorama;
        reference = Reference;
        // True even when Panorama is empty, so the empty guid, not the result, tells that the
        // study has no panorama yet.
        return true;
    }
    bool AssociatePanorama(const std::string& study, const std::string& panorama) override
    {
        Log.push_back("associate:" + study + ":" + panorama);
        return Answer;
    }
    bool RemovePanoramaAssociation(const std::string& study) override
    {
        Log.push_back("remove:" + study);
        return Answer;
    }
    bool GetStudyInfo(const std::string&, std::vector<std::string>& first, std::vector<std::string>& second,
                      std::vector<std::string>& third, std::string& reference, std::string& panorama) override
    {
        // The three lists differ in length (1, 2 and 0), so a mix-up of the outputs would show.
        first = {"a"};
        second = {"b", "c"};
        third = {};
        reference = Reference;
        panorama = Panorama;
        return true;
    }
    std::string Panorama, Reference;
    bool Answer = true;
    std::vector<std::string> Log;
};

// SelectedGuid works in both directions: it holds the preselection on entry and the choice on
// return. The choice is written even when Confirm is false, so a cancelled dialog is recognised by
// its result alone.
class CSelector : public IRQPanoramaSelector {
public:
    bool Execute() override
    {
        Shown.push_back(SelectedGuid);
        SelectedGuid = Choice;
        return Confirm;
    }
    std::vector<std::string> Shown;  // the preselection of each showing
    std::string Choice = "chosen";
    bool Confirm = true;
};

class CPanoramaForm : public CFakeForm {
public:
    using CFakeForm::CFakeForm;
    std::string GetProgrammeText() const override { return Programme; }
    // Logs the text the form is given. The tests expect "changed:vt" here, so what arrives is the
    // study's id and not the panorama's.
    void PanoramaAssociationChanged(const std::string& guid) override { Log.push_back("changed:" + guid); }
    std::string Programme;
};

// The reference series of 10 May 2024, 12:00, is known by guid but is not among the panoramas, so
// each test begins with no candidate. Study associations, selector and database are connected
// through manager.Requests, and a test can replace any of them after construction.
struct PanoramaAssociationFixture {
    PanoramaAssociationFixture()
    {
        manager.Requests.GetDatabase = [this]() -> TRQDatabaseInterface* { return &database; };
        // Reads the member at the time of the call, so it does not matter that the patient is
        // created further down.
        manager.Requests.GetActivePatient = [this] { return patient; };
        manager.Requests.VTStudies = &studies;
        manager.Requests.PanoramaSelector = &selector;
        manager.OnBusyStart = [this](IRQDocumentForm*) { events.push_back("busy"); };
        manager.OnBusyEnd = [this](IRQDocumentForm*) { events.push_back("idle"); };
        manager.OnNotice = [this](const std::string& text) { events.push_back("notice:" + text); };
        patient = CSafePtr<CPatient>(new CPatient());
        reference = Panorama("2024-05-10", "12:00:00", "CBCT");
        database.Known[GuidOf(reference)] = reference;
        studies.Reference = GuidOf(reference);
    }
    CSafePtr<CImageSeries> AddPanorama(const std::string& date, const std::string& time,
                                       const std::string& programme = "P11vts scout")
    {
        CSafePtr<CImageSeries> series = Panorama(date, time, programme);
        database.Panoramas.push_back(series);
        return series;
    }
    // Makes the automatic request for the study "vt" without a requesting form. Both arguments are
    // outputs, and tests preset them to see that they are overwritten.
    void Associate(bool& associated, std::string& guid)
    {
        manager.FormAssociatePanorama(nullptr, "vt", associated, guid);
    }

    CFakeArea area;
    TRQFormManager manager{&area, nullptr, nullptr};
    CPanoramaDatabase database;
    CVTStudies studies;
    CSelector selector;
    CSafePtr<CPatient> patient;
    CSafePtr<CImageSeries> reference;
    std::vector<std::string> events;
};

}  // namespace

// With the reference at 12:00 on 10 May, the window runs from 12:00 on 9 May to 12:00 on 11 May,
// both ends included. One second beyond either end is outside. Exactly one panorama inside is
// taken without a question, while none or several lead to the selector.
TEST(PanoramaAssociation, TheOneScoutPanoramaWithinADayIsAssociatedWithoutAsking)
{
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> inside;  // associated when alone
        std::vector<std::pair<std::string, std::string>> outside;
        bool asks;
    } cases[] = {
        {"exactly a day before counts", {{"2024-05-09", "12:00:00"}}, {{"2024-05-09", "11:59:59"}}, false},
        {"exactly a day after counts", {{"2024-05-11", "12:00:00"}}, {{"2024-05-11", "12:00:01"}}, false},
        {"two inside ask", {{"2024-05-10", "08:00:00"}, {"2024-05-10", "16:00:00"}}, {}, true},
        {"none inside asks", {}, {{"2024-05-12", "12:00:00"}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PanoramaAssociationFixture f;
        std::string last;
        for (const auto& [date, time] : c.inside) {
            // Only meaningful in the cases with a single panorama inside, where it is the guid
            // expected as the automatic match.
            last = GuidOf(f.AddPanorama(date, time));
        }
        for (const auto& [date, time] : c.outside) {
            f.AddPanorama(date, time);
        }
        bool associated = false;
        std::string guid;
        f.Associate(associated, guid);
        EXPECT_TRUE(associated);
        // Each showing adds one entry to Shown, so its size tells whether the user was asked.
        EXPECT_EQ(f.selector.Shown.size(), c.asks ? 1u : 0u);
        EXPECT_EQ(guid, c.asks ? std::string("chosen") : last);
        // The result is stored with the study in both ways, whether it was found automatically or
        // chosen by the user.
        EXPECT_EQ(f.studies.Log.back(), "associate:vt:" + guid);
        // The area is updated only in the cases that showed the selector.
        EXPECT_EQ(f.area.Updates, c.asks ? 1 : 0);
    }
}

// All three panoramas lie inside the window, so only the programme can separate them. "p11VTS low
// dose" counts despite its letter case and the text after the marker, while "P11vt" is one letter
// short. Had a second one counted, the selector would have been shown.
TEST(PanoramaAssociation, OnlyScoutPanoramasCountAndTheProgrammeIgnoresLetterCase)
{
    PanoramaAssociationFixture f;
    f.AddPanorama("2024-05-10", "11:00:00", "P11pan standard");
    CSafePtr<CImageSeries> scout = f.AddPanorama("2024-05-10", "13:00:00", "p11VTS low dose");
    f.AddPanorama("2024-05-10", "14:00:00", "P11vt");
    bool associated = false;
    std::string guid;
    f.Associate(associated, guid);
    EXPECT_TRUE(associated);
    EXPECT_EQ(guid, GuidOf(scout));
    EXPECT_TRUE(f.selector.Shown.empty());
}

TEST(PanoramaAssociation, AnExistingAssociationIsRenewedWithoutAsking)
{
    PanoramaAssociationFixture f;
    f.AddPanorama("2024-05-10", "11:00:00");
    // The panorama added above would fit on its own, yet the stored association takes precedence
    // over it.
    f.studies.Panorama = "kept";
    bool associated = false;
    std::string guid;
    f.Associate(associated, guid);
    EXPECT_TRUE(associated);
    EXPECT_EQ(guid, "kept");
    // The existing guid is written again and not merely returned, so the log holds an associate
    // entry after the get.
    EXPECT_EQ(f.studies.Log, std::vector<std::string>({"get:vt", "associate:vt:kept"}));
    EXPECT_TRUE(f.selector.Shown.empty());
}

TEST(PanoramaAssociation, TheSelectorIsAskedWithTheOpenScoutPanoramaAndMayBeCancelled)
{
    PanoramaAssociationFixture f;
    // Nine days before the reference and so never an automatic match, but it gives the patient a
    // scout panorama, without which the selector would not open.
    f.AddPanorama("2024-05-01", "11:00:00");
    CSafePtr<CImageSeries> shown = Panorama("2024-05-01", "11:00:00");
    CPanoramaForm plain(rqfkImage, rqitPanorama), scout(rqfkImage, rqitPanorama);
    plain.Programme = "P11pan";
    plain.SeriesList = {Panorama("2024-05-01", "10:00:00", "P11pan")};
    scout.Programme = "P11VTS";
    scout.SeriesList = {shown};
    // The unsuitable form comes first, so simply taking the first open panorama would give the
    // wrong preselection.
    f.area.Forms = {&plain, &scout};
    f.database.Known.erase(GuidOf(f.reference));  // a missing reference series asks too

    f.selector.Confirm = false;
    // Both outputs start with wrong values, so the checks below prove that a cancel clears them.
    bool associated = true;
    std::string guid = "stale";
    f.Associate(associated, guid);
    EXPECT_FALSE(associated);
    EXPECT_EQ(guid, "");
    // Guards the index access below.
    ASSERT_EQ(f.selector.Shown.size(), 1u);
    EXPECT_EQ(f.selector.Shown[0], GuidOf(shown));
    EXPECT_EQ(f.selector.Caption, "Associate panorama");

    // A refused association keeps nothing; an accepted one tells every form.
    f.selector.Confirm = true;
    // Now the user confirms but the study refuses to store the choice. The outcome for the caller
    // is the same as after a cancel.
    f.studies.Answer = false;
    f.Associate(associated, guid);
    EXPECT_FALSE(associated);
    EXPECT_EQ(guid, "");
    // Covers both earlier attempts: forms hear nothing until an association has really been
    // stored.
    EXPECT_TRUE(scout.Log.empty());
    f.studies.Answer = true;
    f.Associate(associated, guid);
    EXPECT_TRUE(associated);
    EXPECT_EQ(scout.Log, std::vector<std::string>({"changed:vt"}));
    // The form showing another programme is informed as well, so the news is not limited to scout
    // panoramas.
    EXPECT_EQ(plain.Log, std::vector<std::string>({"changed:vt"}));
}

TEST(PanoramaAssociation, WithoutScoutPanoramasOrSelectorNothingIsAssociated)
{
    {
        PanoramaAssociationFixture f;
        // A panorama inside the window but of another programme, so the patient has images and
        // still no candidate.
        f.AddPanorama("2024-05-10", "11:00:00", "P11pan");
        bool associated = true;
        std::string guid = "stale";
        f.Associate(associated, guid);
        EXPECT_FALSE(associated);
        EXPECT_EQ(guid, "");
        // Without a candidate the study is not even asked for its current association.
        EXPECT_TRUE(f.studies.Log.empty());

        f.manager.FormSelectPanoramaAssociation(nullptr, "vt", associated, guid);
        EXPECT_FALSE(associated);
        // The list covers both calls. The notice comes after "idle", so the busy state has ended
        // before the user is told.
        EXPECT_EQ(f.events,
                  std::vector<std::string>(
                      {"busy", "idle",
                       "notice:Association cannot be created because patient doesn't have any VT panorama images."}));
        EXPECT_TRUE(f.selector.Shown.empty());
    }
    {
        PanoramaAssociationFixture f;
        // Two panoramas inside the window cannot be decided automatically, and there is no
        // selector to ask, so both requests end without an association.
        f.manager.Requests.PanoramaSelector = nullptr;
        f.AddPanorama("2024-05-10", "08:00:00");
        f.AddPanorama("2024-05-10", "16:00:00");
        bool associated = true;
        std::string guid;
        f.Associate(associated, guid);
        EXPECT_FALSE(associated);
        f.manager.FormSelectPanoramaAssociation(nullptr, "vt", associated, guid);
        EXPECT_FALSE(associated);
        // No notice here, in contrast to the block above, because suitable panoramas do exist.
        EXPECT_EQ(f.events, std::vector<std::string>({"busy", "idle"}));
    }
    {
        // No tomography study manager: the queries answer nothing.
        PanoramaAssociationFixture f;
        f.manager.Requests.VTStudies = nullptr;
        // This single match would be associated automatically if there were a study manager to
        // store it.
        f.AddPanorama("2024-05-10", "08:00:00");
        bool found = true, associated = true, removed = true;
        std::string guid = "stale";
        // All three requests must write false over the preset true, and the lookup must also empty
        // the guid.
        f.manager.FormGetAssociatedPanorama(nullptr, "vt", found, guid);
        EXPECT_FALSE(found);
        EXPECT_EQ(guid, "");
        f.Associate(associated, guid);
        EXPECT_FALSE(associated);
        f.manager.FormRemovePanoramaAssociation(nullptr, "vt", removed);
        EXPECT_FALSE(removed);
    }
}

TEST(PanoramaAssociation, TheUsersChoiceIsFilteredToADayAroundTheReference)
{
    PanoramaAssociationFixture f;
    // More than two months before the reference. The user may still be asked, because the one-day
    // window is handed to the selector as a date filter and does not prevent it from opening.
    f.AddPanorama("2024-03-01", "09:00:00");
    CPanoramaForm form(rqfkImage, rqitPanorama);
    f.area.Forms = {&form};
    f.studies.Panorama = "current";
    bool associated = false;
    std::string guid;
    f.manager.FormSelectPanoramaAssociation(nullptr, "vt", associated, guid);
    EXPECT_TRUE(associated);
    EXPECT_EQ(guid, "chosen");
    EXPECT_TRUE(f.selector.DateFilter);
    TDateTime day = 0, time = 0;
    ASSERT_TRUE(TryIsoTextToDate("2024-05-10", day));
    ASSERT_TRUE(TryIsoTextToTime("12:00:00", time));
    // TDateTime counts in days, so 1.0 is one day: the filter runs from 9 May 12:00 to 11 May
    // 12:00. The tolerance of 1e-9 days is about a tenth of a millisecond and only absorbs
    // rounding.
    EXPECT_NEAR(f.selector.DateFrom, day + time - 1.0, 1e-9);
    EXPECT_NEAR(f.selector.DateTo, day + time + 1.0, 1e-9);
    // The preselection is the open scout panorama (none here), not the
    // study's current one.
    EXPECT_EQ(f.selector.Shown, std::vector<std::string>({""}));
    // A choice that is carried through gives two busy periods, whereas a request that ends without
    // a choice gives one. Each period is closed before the next begins.
    EXPECT_EQ(f.events, std::vector<std::string>({"busy", "idle", "busy", "idle"}));
    EXPECT_EQ(form.Log, std::vector<std::string>({"changed:vt"}));

    // Without a usable reference the list is not filtered; a cancel ends it.
    f.database.Known.clear();
    // Set by hand so that the false expected below has to come from the manager and is not just
    // left over from the start.
    f.selector.DateFilter = true;
    f.selector.Confirm = false;
    f.manager.FormSelectPanoramaAssociation(nullptr, "vt", associated, guid);
    EXPECT_FALSE(associated);
    EXPECT_FALSE(f.selector.DateFilter);
}

TEST(PanoramaAssociation, RemovalAndStudyInformation)
{
    for (bool answer : {true, false}) {
        PanoramaAssociationFixture f;
        CPanoramaForm form(rqfkRecoSeries, rqitReconstruction);
        f.area.Forms = {&form};
        f.studies.Answer = answer;
        // Starts as the opposite of the expected result, so an output that was never written fails
        // the check.
        bool removed = !answer;
        f.manager.FormRemovePanoramaAssociation(nullptr, "vt", removed);
        EXPECT_EQ(removed, answer);
        // The busy state also ends when the removal is refused.
        EXPECT_EQ(f.events, std::vector<std::string>({"busy", "idle"}));
        // The form hears of the removal only if it succeeded.
        EXPECT_EQ(form.Log.size(), answer ? 1u : 0u);
    }
    PanoramaAssociationFixture f;
    f.studies.Panorama = "pano";
    bool found = false;
    std::string guid;
    f.manager.FormGetAssociatedPanorama(nullptr, "vt", found, guid);
    EXPECT_TRUE(found);
    EXPECT_EQ(guid, "pano");
    // The study has no entries for the third list, so the old content must be gone afterwards.
    std::vector<std::string> first, second, third = {"stale"};
    std::string reference, panorama;
    f.manager.FormGetVTStudyInfo(nullptr, "vt", found, first, second, third, reference, panorama);
    EXPECT_TRUE(found);
    EXPECT_EQ(second, std::vector<std::string>({"b", "c"}));
    EXPECT_TRUE(third.empty());
    EXPECT_EQ(reference, GuidOf(f.reference));
    EXPECT_EQ(panorama, "pano");
}

}  // namespace panorama_association_test
