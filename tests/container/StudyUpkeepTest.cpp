/*
 * Checks how the container keeps study and patient data up to date: the study date taken from a
 * first image, the study panels of the status bar, the tooth map type, and the image flag with the
 * status view. The date and tooth map updates share one pattern of lock, write and unlock, which
 * the tests read from the call log of the database fake. A study is registered in the manager
 * fake's Held map before its date is updated, and logs are cleared between steps so that each
 * comparison covers one step.
 */
#include "container/HandlerFixture.h"

#include <gtest/gtest.h>

#include "metadata/ImageInfo.h"

using namespace handlertest;

namespace {

// An empty date gives an image node with no date at all, rather than one with an empty date value.
CSafePtr<CXmlTreeNode> ImageXml(const std::string& date, const std::string& time)
{
    CSafePtr<CXmlTreeNode> xml(new CXmlTreeNode("image"));
    if (!date.empty()) {
        SetImageDateTime(xml, date, time, "");
    }
    return xml;
}

// Holds just the last call. An empty list means the bar was not touched, whereas a cleared bar
// holds four empty strings.
struct CStatusBar : IRQStudyStatusBar {
    void SetStudyPanels(const std::string& date, const std::string& modality, const std::string& status,
                        const std::string& uid) override
    {
        Panels = {date, modality, status, uid};
    }
    std::vector<std::string> Panels;
};

}  // namespace

TEST(StudyUpkeep, AStudyKeepsTheDateOfItsFirstImage)
{
    CHandlerFixture f;
    CSafePtr<CStudy> study(new CStudy(CGuid()));
    f.studies->Held[study->GetGuid().GetString()] = study;

    // Not the active study: locked for the update and unlocked after it.
    f.container.UpdateStudyDateFromImage(ImageXml("2024-05-02", "10:11:12"), study);
    EXPECT_EQ(study->GetValue("date"), "2024-05-02");
    EXPECT_EQ(study->GetValue("time"), "10:11:12");
    EXPECT_EQ(f.database->Calls, std::vector<std::string>({"LockStudy", "UpdateStudy", "UnlockStudy"}));
    EXPECT_EQ(f.studies->Log, std::vector<std::string>({"Update:2024-05-02"}));

    // A second image with another date leaves it.
    f.database->Calls.clear();
    // The study already has a date, so this image causes no lock and no write; the first image
    // wins even over a later date.
    f.container.UpdateStudyDateFromImage(ImageXml("2025-01-01", "08:00:00"), study);
    EXPECT_EQ(study->GetValue("date"), "2024-05-02");
    EXPECT_TRUE(f.database->Calls.empty());

    // An image without a date never touches a study.
    CSafePtr<CStudy> empty(new CStudy(CGuid()));
    f.studies->Held[empty->GetGuid().GetString()] = empty;
    f.container.UpdateStudyDateFromImage(ImageXml("", ""), empty);
    EXPECT_EQ(empty->GetValue("date"), "");
    EXPECT_TRUE(f.database->Calls.empty());
}

TEST(StudyUpkeep, TheActiveStudyNeedsALockOnlyWhenReadOnly)
{
    struct Case {
        bool readOnly;
        bool lockAnswer;
        std::vector<std::string> calls;
        std::string date;
        bool statusBar;
    };
    const Case cases[] = {
        {false, true, {"UpdateStudy"}, "2024-05-02", true},
        {true, true, {"LockStudy", "UpdateStudy", "UnlockStudy"}, "2024-05-02", true},
        {true, false, {"LockStudy"}, "", false},  // a failing lock leaves the study undated
    };
    // A writable active study is updated under the lock it has held since its activation. A
    // read-only one has none, so a lock is taken for the update and returned. If that lock is
    // refused, there is no write, no unlock and no status bar update.
    for (const Case& c : cases) {
        CHandlerFixture f;
        CStatusBar bar;
        f.container.StudyStatusBar = &bar;
        CSafePtr<CStudy> study(new CStudy(CGuid()));
        f.studies->Held[study->GetGuid().GetString()] = study;
        f.studies->ActiveGuid = study->GetGuid().GetString();
        f.studies->ReadOnly = c.readOnly;
        f.database->StudyLockAnswer = c.lockAnswer;
        f.container.UpdateStudyDateFromImage(ImageXml("2024-05-02", "10:11:12"), study);
        EXPECT_EQ(f.database->Calls, c.calls) << c.readOnly << c.lockAnswer;
        EXPECT_EQ(study->GetValue("date"), c.date);
        EXPECT_EQ(!bar.Panels.empty(), c.statusBar);
    }
}

TEST(StudyUpkeep, StatusBarPanels)
{
    CHandlerFixture f;
    CStatusBar bar;
    f.container.StudyStatusBar = &bar;
    CSafePtr<CStudy> study(new CStudy(CGuid()));
    // With the creator "default" the modality panel reads "All" and the status panel stays empty,
    // although the study has values for both; the instance UID is still shown. With the creator
    // "user" below, the real values appear.
    study->SetValue("creator", "default");
    study->SetValue("modality", "PX");
    study->SetValue("status", "captured");
    study->SetValue("DICOM_instance_uid", "1.2.3");
    f.container.UpdateStudyStatusBar(study);
    // Stops the test here if no panels arrived, since the lines below index into the list.
    ASSERT_EQ(bar.Panels.size(), 4u);
    EXPECT_EQ(bar.Panels[1], "All");
    EXPECT_EQ(bar.Panels[2], "");
    EXPECT_EQ(bar.Panels[3], "1.2.3");
    study->SetValue("creator", "user");
    f.container.UpdateStudyStatusBar(study);
    EXPECT_EQ(bar.Panels[1], "PX");
    EXPECT_EQ(bar.Panels[2], "captured");
    // A null study is valid input and clears all four panels.
    f.container.UpdateStudyStatusBar(CSafePtr<CStudy>());
    EXPECT_EQ(bar.Panels, std::vector<std::string>({"", "", "", ""}));
}

TEST(StudyUpkeep, ToothMapTypeReleasesTheLockItTakes)
{
    CHandlerFixture f;
    EXPECT_FALSE(f.container.SetActivePatientToothMapType(true));  // no active patient
    CSafePtr<CPatient> patient = f.PatientWithSeries();
    f.patientList->AddPatient(patient, true, true);

    // The folder database refuses the update: false, the lock is given back.
    EXPECT_FALSE(f.container.SetActivePatientToothMapType(true));
    EXPECT_EQ(f.database->Calls, std::vector<std::string>({"LockPatient", "UpdatePatient", "UnlockPatient"}));
    EXPECT_EQ(patient->GetValue("toothmap_type"), "deciduous");

    f.database->Calls.clear();
    f.database->UpdateAnswer = true;
    // The argument chooses between the two values: true stores "deciduous", false stores
    // "permanent".
    EXPECT_TRUE(f.container.SetActivePatientToothMapType(false));
    EXPECT_EQ(patient->GetValue("toothmap_type"), "permanent");
    EXPECT_EQ(f.database->Calls, std::vector<std::string>({"LockPatient", "UpdatePatient", "UnlockPatient"}));

    f.database->Calls.clear();
    f.database->LockAnswer = false;
    EXPECT_FALSE(f.container.SetActivePatientToothMapType(true));
    // Without the lock there is no update, and nothing to unlock either.
    EXPECT_EQ(f.database->Calls, std::vector<std::string>({"LockPatient"}));
}

TEST(StudyUpkeep, HasImagesAndStatusView)
{
    CHandlerFixture f;
    EXPECT_FALSE(f.container.UpdatePatientHasImages());  // no active patient
    EXPECT_TRUE(f.container.UpdateStatusView());
    // 86 - 11 + 1 = 76, so the range has no gaps: numbers such as 19 or 20 are cleared too.
    EXPECT_EQ(f.statusView.Checked.size(), 76u);  // 11 to 86, all cleared
    EXPECT_EQ(f.statusView.Checked.begin()->first, 11);
    EXPECT_EQ(f.statusView.Checked.rbegin()->first, 86);

    CSafePtr<CPatient> patient = f.PatientWithSeries();
    // This value is what makes the status view switch to its child layout, checked below through
    // Child.
    patient->SetValue("toothmap_type", "deciduous");
    f.patientList->AddPatient(patient, true, true);
    EXPECT_TRUE(f.container.UpdatePatientHasImages());
    EXPECT_TRUE(f.container.GetState()->PatientHasImages);
    EXPECT_TRUE(f.container.UpdateStatusView());
    EXPECT_TRUE(f.statusView.Child);

    // A missing status view is reported by false instead of being used.
    f.container.Components.StatusView = nullptr;
    EXPECT_FALSE(f.container.UpdateStatusView());
}
