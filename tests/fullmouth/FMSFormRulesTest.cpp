// The series window's caption, the actions it offers and what slots accept.

#include "fullmouth/FMSFormRules.h"

#include <gtest/gtest.h>

#include "documents/FormActions.h"

namespace fms_form_rules_test {

namespace {

// The tests check the window's rules as plain functions: caption text from date and flags, a set
// of offered actions from a state record, and an image type from a slot's number. The set is
// indexed by action code, so this helper turns a name into its code before testing the bit.
bool Has(const TRQFormActions& actions, const char* name) { return actions.test(FormActionCode(name)); }

}  // namespace

TEST(FMSFormRules, Caption)
{
    // With the first argument false, the date and the read-only flag are both ignored.
    EXPECT_EQ(MakeFMSCaption(false, "2009-03-12", "14:05:10", true), "FMS");
    const std::string dated = MakeFMSCaption(true, "2009-03-12", "", false);
    // The date's exact format is left open: the caption must only start with "FMS " and go on past
    // those 4 characters.
    EXPECT_EQ(dated.rfind("FMS ", 0), 0u);
    EXPECT_GT(dated.size(), 4u);
    // Text that is not a date is dropped rather than shown.
    EXPECT_EQ(MakeFMSCaption(true, "no date", "", false), "FMS");
    const std::string readOnly = MakeFMSCaption(true, "", "", true);
    EXPECT_EQ(readOnly, "FMS - Read only");
}

TEST(FMSFormRules, ActionTable)
{
    // One state is carried through the whole test, so each check depends on the flags set before
    // it; keep the order, or reset flags when adding steps.
    TRQFMSActionState state;
    EXPECT_TRUE(FMSFormActions(state).none());  // not initialized: nothing

    state.Initialized = true;
    state.SaveStatus = 2;
    TRQFormActions a = FMSFormActions(state);
    EXPECT_FALSE(Has(a, "ActionSaveImage"));
    EXPECT_TRUE(Has(a, "ActionExportFMSWindow"));
    EXPECT_TRUE(Has(a, "ActionCopyToClipboard_View"));
    EXPECT_FALSE(Has(a, "ActionImportToCurrentForm"));
    EXPECT_FALSE(Has(a, "ActionExtractImageFromCurrentForm"));

    // Saving is offered at status 1 but not at 2, and either ReadOnly or CaptureActive alone
    // withdraws it. Each flag is cleared again so the next check tests one cause.
    state.SaveStatus = 1;
    EXPECT_TRUE(Has(FMSFormActions(state), "ActionSaveImage"));
    state.ReadOnly = true;
    EXPECT_FALSE(Has(FMSFormActions(state), "ActionSaveImage"));
    state.ReadOnly = false;
    state.CaptureActive = true;
    EXPECT_FALSE(Has(FMSFormActions(state), "ActionSaveImage"));
    state.CaptureActive = false;

    // The slot of the last right-button release.
    state.PopupSlotExists = true;
    state.PopupSlotEmpty = true;
    a = FMSFormActions(state);
    EXPECT_TRUE(Has(a, "ActionImportToCurrentForm"));
    EXPECT_FALSE(Has(a, "ActionExtractAndCloseImageFromCurrentForm"));
    state.PopupSlotEmpty = false;
    state.PopupViewFound = true;
    a = FMSFormActions(state);
    EXPECT_FALSE(Has(a, "ActionImportToCurrentForm"));
    EXPECT_TRUE(Has(a, "ActionExtractImageFromCurrentForm"));
    // The slot is filled and its view found, but recapture also needs CaptureActive, which is
    // still false here.
    EXPECT_FALSE(Has(a, "ActionRecaptureSelectedImage"));
    state.PopupSeriesEditing = true;
    EXPECT_FALSE(Has(FMSFormActions(state), "ActionExtractImageFromCurrentForm"));
    state.PopupSeriesEditing = false;
    state.CaptureActive = true;
    EXPECT_TRUE(Has(FMSFormActions(state), "ActionRecaptureSelectedImage"));
    state.LastCapturedShown = true;
    EXPECT_TRUE(Has(FMSFormActions(state), "ActionRecaptureLastImage"));
    // Editing the last captured image blocks its recapture although it is still shown.
    state.LastCapturedEditing = true;
    EXPECT_FALSE(Has(FMSFormActions(state), "ActionRecaptureLastImage"));
}

TEST(FMSFormRules, SlotsAcceptTheirImageType)
{
    EXPECT_EQ(AcceptedImageType(1), rqitIntra);
    EXPECT_EQ(AcceptedImageType(2), rqitPanorama);
    EXPECT_EQ(AcceptedImageType(3), rqitCephalo);
    EXPECT_EQ(AcceptedImageType(4), rqitPhoto);
    EXPECT_EQ(AcceptedImageType(0), rqitUnknown);
}

}  // namespace fms_form_rules_test
