// The folder tree's patient lookup: a record meets the patient node of the
// same GUID, else of the same patient ID, else of the same DICOM patient ID
// (letter case aside), and makes a node of its own when asked to.

#include <gtest/gtest.h>

#include <cstdio>
#include <list>
#include <string>
#include <vector>

#include "database/LiteDatabaseTypes.h"
#include "database/Patient.h"
#include "image/Guid.h"

namespace {

CSafePtr<CPatient> PatientRecord(const std::string& guid, const std::string& id, const std::string& dicomId)
{
    CSafePtr<CPatient> patient(guid.empty() ? new CPatient() : new CPatient(CGuid(guid)));
    if (!id.empty()) {
        patient->SetValue("patient_id", id);
    }
    if (!dicomId.empty()) {
        patient->SetValue("DICOM_patient_id", dicomId);
    }
    return patient;
}

TEST(FolderTreePatientLookup, GuidThenPatientIdThenDicomIdFindTheNode)
{
    TRQLiteDBRoot root;
    TRQLiteDBPatient* a = nullptr;
    TRQLiteDBPatient* b = nullptr;
    TRQLiteDBPatient* c = nullptr;
    ASSERT_TRUE(root.FindOrAddPatient(
        true, a, PatientRecord("{11111111-1111-4111-8111-111111111111}", "ID-A", "DCM-A")));
    ASSERT_TRUE(root.FindOrAddPatient(
        true, b, PatientRecord("{2222AAAA-2222-4222-8222-22222222BBBB}", "ID-B", "DCM-B")));
    ASSERT_TRUE(root.FindOrAddPatient(
        true, c, PatientRecord("{33333333-3333-4333-8333-333333333333}", "ID-C", "DCM-C")));
    ASSERT_NE(a, b);
    ASSERT_NE(b, c);
    ASSERT_EQ(root.GetPatientCount(), 3);

    struct Case {
        const char* what;
        const char* guid;
        const char* id;
        const char* dicomId;
        TRQLiteDBPatient* expected;
    };
    const Case cases[] = {
        {"the GUID alone", "{11111111-1111-4111-8111-111111111111}", "", "", a},
        {"the GUID in other letters", "{2222aaaa-2222-4222-8222-22222222bbbb}", "", "", b},
        {"the GUID before another's patient ID", "{11111111-1111-4111-8111-111111111111}", "ID-B", "DCM-C", a},
        {"a new GUID, the patient ID", "{44444444-4444-4444-8444-444444444444}", "ID-B", "DCM-C", b},
        {"the patient ID in other letters", "", "id-c", "", c},
        {"the patient ID before another's DICOM ID", "", "ID-A", "DCM-B", a},
        {"the DICOM patient ID alone", "{55555555-5555-4555-8555-555555555555}", "ID-X", "dcm-b", b},
        {"nothing known", "{66666666-6666-4666-8666-666666666666}", "ID-Y", "DCM-Y", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TRQLiteDBPatient* found = nullptr;
        EXPECT_EQ(root.FindOrAddPatient(false, found, PatientRecord(c.guid, c.id, c.dicomId)), c.expected != nullptr);
        EXPECT_EQ(found, c.expected);
    }
    EXPECT_EQ(root.GetPatientCount(), 3);

    // A record that meets none makes a node, found afterwards by each of its
    // keys.
    TRQLiteDBPatient* made = nullptr;
    ASSERT_TRUE(root.FindOrAddPatient(
        true, made, PatientRecord("{77777777-7777-4777-8777-777777777777}", "ID-N", "DCM-N")));
    EXPECT_EQ(root.GetPatientCount(), 4);
    for (const CSafePtr<CPatient>& key : {PatientRecord("{77777777-7777-4777-8777-777777777777}", "", ""),
                                          PatientRecord("", "ID-N", ""), PatientRecord("", "", "DCM-N")}) {
        TRQLiteDBPatient* found = nullptr;
        EXPECT_TRUE(root.FindOrAddPatient(false, found, key));
        EXPECT_EQ(found, made);
    }
    // A record found by a later key makes no node of its own.
    TRQLiteDBPatient* again = nullptr;
    ASSERT_TRUE(root.FindOrAddPatient(true, again, PatientRecord("{88888888-8888-4888-8888-888888888888}", "", "DCM-A")));
    EXPECT_EQ(again, a);
    EXPECT_EQ(root.GetPatientCount(), 4);
}

// A practice's tree is searched in blocks on several threads: every patient
// that matches comes once, in the tree's order, as a record of its own (a
// copy of the node's), whichever block it lies in.
TEST(FolderTreePatientSearch, ALargeTreeGivesEveryMatchInItsOrderAsNewRecords)
{
    TRQLiteDBRoot root;
    constexpr int kPatients = 5000;
    std::vector<TRQLiteDBPatient*> nodes;
    for (int i = 0; i < kPatients; ++i) {
        char guid[40];
        std::snprintf(guid, sizeof guid, "{%08X-1111-4111-8111-111111111111}", static_cast<unsigned>(i));
        CSafePtr<CPatient> patient = PatientRecord(guid, "ID-" + std::to_string(i), "");
        // Every third patient's name starts otherwise.
        patient->SetLastName((i % 3 == 0 ? "Other" : "Name") + std::to_string(i));
        nodes.push_back(root.AddPatient(patient));
    }
    const std::string none[14];
    std::string byName[14];
    byName[0] = "name*";
    for (const bool all : {true, false}) {
        SCOPED_TRACE(all ? "every patient" : "a last name's beginning");
        std::list<CSafePtr<CPatient>> found;
        ASSERT_TRUE(root.SearchPatients(found, all ? none : byName));
        std::vector<int> expected;
        for (int i = 0; i < kPatients; ++i)
            if (all || i % 3 != 0)
                expected.push_back(i);
        ASSERT_EQ(found.size(), expected.size());
        std::size_t k = 0;
        for (const CSafePtr<CPatient>& record : found) {
            const int i = expected[k++];
            const CSafePtr<CPatient>& own = nodes[static_cast<std::size_t>(i)]->GetPatient();
            ASSERT_TRUE(record.Get());
            ASSERT_NE(record.Get(), own.Get()) << i;
            ASSERT_TRUE(record->GetGuid() == own->GetGuid()) << i;
            ASSERT_EQ(record->GetPatientId(), "ID-" + std::to_string(i));
        }
        // A record is a copy: writing to it leaves the node's as it was.
        found.front()->SetLastName("Changed");
        EXPECT_NE(nodes[static_cast<std::size_t>(expected.front())]->GetPatient()->GetLastName(), "Changed");
    }
}

}  // namespace
