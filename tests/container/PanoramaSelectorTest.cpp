// The simple image dialog as the form manager's panorama selector: the full
// workstation's creator makes it, and the manager's manual association runs
// it and associates its choice, whether it was made before or after the
// manager; the viewer fills no creator, so the manager has no selector and
// the association runs nothing and associates nothing.

#include "container/RQComponentContainer.h"

#include "database/Patient.h"
#include "image/Image.h"
#include "image/ImageSeries.h"
#include "metadata/ImageInfo.h"
#include "metadata/SeriesInfo.h"
#include "metadata/XmlFields.h"
#include "shell/ShellFakes.h"

#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <string>
#include <vector>

namespace {

// Plays the simple image dialog and confirms at once: Execute counts the run and copies Choice
// into the inherited SelectedGuid. Choice has to be set before the run, since nothing is selected
// until then.
class CPanoSelector : public IRQPanoramaSelector {
public:
    bool Execute() override
    {
        ++Runs;
        SelectedGuid = Choice;
        return true;
    }
    int Runs = 0;
    std::string Choice;
};

// Reports one patient, the empty CPatient in Active that is created together with the list. Adding
// is ignored, and both closing calls agree without touching Active, so the active patient stays
// the same for the whole test.
class CPanoPatients : public IRQPatientList {
public:
    void AddPatient(const CSafePtr<CPatient>&, bool) override {}
    int GetPatientCount() const override { return 1; }
    CSafePtr<CPatient> GetActivePatient() const override { return Active; }
    bool CloseAllPatients() override { return true; }
    bool ClosePatient(const std::string&) override { return true; }
    void SetVisible(bool) override {}
    CSafePtr<CPatient> Active = CSafePtr<CPatient>(new CPatient());
};

// The patient's one panorama of the tomography scout programme.
class CPanoDatabase : public TRQLiteDatabase {
public:
    // The image goes in first because GetImageInfo(0) addresses the first image of the series.
    // Modality and program_msg are then written to that image's info, while date and time belong
    // to the info of the series.
    CPanoDatabase() : Scout(new CImageSeries(CGuid()))
    {
        Scout->AddImage(CSafePtr<CImage>(new CImage(4, 4, 8, 1, 1, 0)));
        SetImageModality(Scout->GetImageInfo(0), rqitPanorama);
        xmlfields::WriteGroupAttr(Scout->GetImageInfo(0), "device_data", "program_msg", "P11vts scout");
        SetSeriesDateTime(Scout->GetInfo(), "2024-05-10", "12:00:00", "");
    }
    // A lookup by guid fails here, so Scout can be found only through GetSeries.
    bool GetSeriesByGuid(std::string, CSafePtr<CImageSeries>&) override { return false; }
    bool GetSeries(std::string type, std::list<CSafePtr<CImageSeries>>& list, CSafePtr<CPatient>) override
    {
        // The list is emptied before the type is checked. A type other than "panorama" therefore
        // gives an empty list and still true: nothing found is not a failed query.
        list.clear();
        if (type == "panorama")
            list.push_back(Scout);
        return true;
    }
    CSafePtr<CImageSeries> Scout;
};

class CPanoStudies : public IRQVTStudyAssociations {
public:
    bool GetPanoramaAssociation(const std::string&, std::string& panorama, std::string& reference) override
    {
        // Both outputs are cleared and the answer is true, which means that the study has no
        // panorama yet and not that the lookup failed.
        panorama.clear();
        reference.clear();
        return true;
    }
    bool AssociatePanorama(const std::string& study, const std::string& panorama) override
    {
        // Both ids go into one entry, such as "vt-1:" followed by the scout's guid, so a single
        // comparison of the vector checks study, panorama and number of calls.
        Associated.push_back(study + ":" + panorama);
        return true;
    }
    bool RemovePanoramaAssociation(const std::string&) override { return true; }
    bool GetStudyInfo(const std::string&, std::vector<std::string>&, std::vector<std::string>&,
                      std::vector<std::string>&, std::string&, std::string&) override
    {
        return false;
    }
    std::vector<std::string> Associated;
};

// The container owns the database, the patient list and the selector; the raw pointers here only
// give the test access to them and are valid as long as the container is. selector stays null when
// no creator was filled.
struct PanoramaSelectorFixture {
    // workstation: the simple image dialog's creator is filled; before: the
    // small dialogs are made before the form manager.
    PanoramaSelectorFixture(bool workstation, bool before)
    {
        auto db = std::make_unique<CPanoDatabase>();
        // The pointer is taken before the move, since db is null afterwards.
        database = db.get();
        container.SetDatabase(std::move(db));
        container.SetState(std::make_unique<TRQState>());
        container.SettingsPath = "QL.xml\\Settings\\";
        container.Creators.PatientList = [this](TRQComponentContainer&,
                                                const TRQComponentKeys&) -> std::unique_ptr<IRQPatientList> {
            auto list = std::make_unique<CPanoPatients>();
            patients = list.get();
            return list;
        };
        if (workstation) {
            // The creator captures this and reads database->Scout when it runs, so database must
            // already be set by then. The path it receives is kept for the test.
            container.Creators.SimpleImageDialog =
                [this](TRQComponentContainer&, const TRQComponentKeys& keys) -> std::unique_ptr<IRQPanoramaSelector> {
                keyPath = keys.Path;
                auto made = std::make_unique<CPanoSelector>();
                made->Choice = database->Scout->GetGuid().GetString();
                selector = made.get();
                return made;
            };
        }
        container.CreatePatientList();
        // Just one of the two CreateSmallDialogs calls runs, which puts the selector's creation on
        // either side of the form manager's.
        if (before)
            container.CreateSmallDialogs();
        container.CreateFormManager(&area, nullptr, nullptr);
        if (!before)
            container.CreateSmallDialogs();
        // The requests belong to the form manager, so the studies can be attached only after it
        // was created.
        container.GetFormManager()->Requests.VTStudies = &studies;
    }
    TRQComponentContainer container;
    CFakeArea area;
    CPanoDatabase* database = nullptr;
    CPanoPatients* patients = nullptr;
    CPanoSelector* selector = nullptr;
    CPanoStudies studies;
    std::string keyPath;
};

}  // namespace

TEST(PanoramaSelector, TheManualAssociationRunsTheWorkstationsSelectorAndNoneInTheViewer)
{
    struct Case {
        bool workstation, before;
    };
    for (const Case c : {Case{true, true}, Case{true, false}, Case{false, true}, Case{false, false}}) {
        SCOPED_TRACE(testing::Message() << "workstation " << c.workstation << ", made before " << c.before);
        PanoramaSelectorFixture f(c.workstation, c.before);
        TRQFormManager* manager = f.container.GetFormManager();
        ASSERT_NE(manager, nullptr);
        // This holds in all four cases, in the viewer because both sides are null. The branches
        // below tell the two situations apart.
        EXPECT_EQ(manager->Requests.PanoramaSelector, f.container.GetSimpleImageDialog());
        // Both outputs start with values the viewer must not return, so a request that left them
        // untouched would fail the checks for false and "".
        bool associated = true;
        std::string guid = "old";
        manager->FormSelectPanoramaAssociation(nullptr, "vt-1", associated, guid);
        if (c.workstation) {
            ASSERT_NE(f.selector, nullptr);
            EXPECT_EQ(f.container.GetSimpleImageDialog(), f.selector);
            EXPECT_EQ(f.keyPath, "QL.xml\\Settings\\SimpleImageDialog\\");
            EXPECT_EQ(f.selector->Runs, 1);
            EXPECT_EQ(f.selector->Caption, "Associate panorama");
            const std::string scout = f.database->Scout->GetGuid().GetString();
            EXPECT_TRUE(associated);
            EXPECT_EQ(guid, scout);
            // The vector must match as a whole, so a second association of the same panorama would
            // fail as well.
            EXPECT_EQ(f.studies.Associated, std::vector<std::string>{"vt-1:" + scout});
        } else {
            EXPECT_EQ(f.container.GetSimpleImageDialog(), nullptr);
            EXPECT_FALSE(associated);
            EXPECT_EQ(guid, "");
            EXPECT_TRUE(f.studies.Associated.empty());
        }
    }
}
