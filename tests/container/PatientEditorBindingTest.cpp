// The container binds the patient editor's events to its handlers: editing
// an existing patient takes the patient's lock, cancelling gives it back and
// a save of an existing patient updates it in the database.

#include "HandlerFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

using handlertest::CHandlerFixture;

TEST(PatientEditorBinding, EditorEventsReachTheContainersHandlers)
{
    CHandlerFixture f;
    ASSERT_NE(f.editor, nullptr);
    ASSERT_TRUE(f.editor->OnStartPatientEdit);
    ASSERT_TRUE(f.editor->OnSaveEditedPatient);
    ASSERT_TRUE(f.editor->OnCancelPatientEdit);
    ASSERT_TRUE(f.editor->OnValidatePatientData);
    ASSERT_TRUE(f.editor->OnGetMissingPatientID);
    ASSERT_TRUE(f.editor->OnVerifySocialSecurity);
    CSafePtr<CPatient> patient(new CPatient());
    f.database->Calls.clear();

    bool allow = false;
    f.editor->OnStartPatientEdit(f.editor, patient, false, allow);
    EXPECT_TRUE(allow);
    // A new patient needs no lock.
    bool allowNew = false;
    f.editor->OnStartPatientEdit(f.editor, patient, true, allowNew);
    EXPECT_TRUE(allowNew);
    f.editor->OnCancelPatientEdit(f.editor, patient, false);
    bool saved = false;
    f.editor->OnSaveEditedPatient(f.editor, patient, false, saved);
    const auto& calls = f.database->Calls;
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "LockPatient"), 1);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "UnlockPatient"), 1);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "UpdatePatient"), 1);
    std::string id;
    bool accept = false;
    f.editor->OnGetMissingPatientID(f.editor, id, accept);
    EXPECT_FALSE(id.empty());
}
