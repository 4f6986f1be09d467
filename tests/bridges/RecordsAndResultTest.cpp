/*
 * Checks the start values, clearing and copying of the VDDS records, and how TRQResult gathers
 * errors. In the records -1 marks many values as not set, and Clear has to bring back the state of
 * a new record. A SetError on a result that has already failed moves the present error to the end
 * of PreviousResults and takes its place, so the result itself holds the newest message.
 */
#include "bridges/RQResult.h"
#include "bridges/VDDSRecords.h"

#include <gtest/gtest.h>

namespace {

TEST(VDDSRecordsTest, NewRecordsHoldTheClearedValues)
{
    TRQVDDSPatientTransferInfo transfer;
    EXPECT_TRUE(transfer.NoInfo);
    EXPECT_EQ(transfer.Date, -1.0);
    EXPECT_EQ(transfer.Patient.Birthday, -1.0);
    // Zero is the cleared value here, unlike the -1 used for dates, type number and X-ray values.
    EXPECT_EQ(transfer.ImageMode, 0);
    TRQVDDSImageInfo image;
    EXPECT_EQ(image.TypeNr, -1);
    EXPECT_EQ(image.XrayMs, -1.0);
    EXPECT_EQ(image.XrayCurrent, -1.0);
    EXPECT_EQ(image.XrayVoltage, -1.0);
    EXPECT_EQ(image.Time, -1.0);
    TRQVDDSImagePathRequest paths;
    EXPECT_EQ(paths.ColorDepth, -1);
    EXPECT_EQ(paths.GrayScale, -1);
    TRQVDDSIPSInfo ips;
    // Array elements without an initializer would hold indeterminate values, so every stage is
    // checked.
    for (bool stage : ips.Stages) EXPECT_FALSE(stage);
}

TEST(VDDSRecordsTest, ClearResetsEveryFieldAndNestedRecord)
{
    TRQVDDSPatientTransferInfo transfer;
    transfer.Pvs = "P";
    // Values are changed in the nested patient too, so a Clear that resets only the outer record
    // fails.
    transfer.Patient.LastName = "Smith";
    transfer.Patient.Sex = 2;
    transfer.Patient.Birthday = 40000;
    transfer.ImageMode = 4;
    transfer.NoInfo = false;
    transfer.ThumbnailsX = 5;
    transfer.Clear();
    EXPECT_TRUE(transfer.Pvs.empty());
    EXPECT_TRUE(transfer.Patient.LastName.empty());
    EXPECT_EQ(transfer.Patient.Sex, 0);
    EXPECT_EQ(transfer.Patient.Birthday, -1.0);
    EXPECT_EQ(transfer.ImageMode, 0);
    EXPECT_TRUE(transfer.NoInfo);
    EXPECT_EQ(transfer.ThumbnailsX, 0);
}

TEST(VDDSRecordsTest, CopyOfIpsInfoIsIndependent)
{
    TRQVDDSIPSInfo source;
    source.Id = "ABC";
    source.SupportNewTypes = {"PAN", "CEPH"};
    source.PatDatImport.Program = "/opt/ips/import";
    source.MmoView.Event = "EV";
    source.Stages[3] = true;
    // The copy is altered before the source is read, which would reveal a list, nested record or
    // stage array shared between the two.
    TRQVDDSIPSInfo copy = source;
    copy.SupportNewTypes.push_back("CT");
    copy.PatDatImport.Program = "other";
    copy.Stages[3] = false;
    EXPECT_EQ(source.SupportNewTypes.size(), 2u);
    EXPECT_EQ(source.PatDatImport.Program, "/opt/ips/import");
    EXPECT_TRUE(source.Stages[3]);
    EXPECT_EQ(copy.MmoView.Event, "EV");
}

const char* const kSource = "uRQVDDSOperations";

TEST(RQResultTest, FirstFailureOnAFreshResultHasNoEarlierResults)
{
    TRQResult result;
    EXPECT_TRUE(result.Succeeded());
    result.SetError(1, "Temporary path is not configured.", "TRQVDDSPMS::ValidateTempPath", kSource);
    EXPECT_EQ(result.Code, 1);
    EXPECT_EQ(result.Text, "Temporary path is not configured.");
    EXPECT_EQ(result.Message, "Temporary path is not configured.");
    EXPECT_EQ(result.Method, "TRQVDDSPMS::ValidateTempPath");
    EXPECT_EQ(result.SourceFile, kSource);
    EXPECT_TRUE(result.PreviousResults.empty());
}

TEST(RQResultTest, ChainStaysFlatOldestFirstAndDetailsMoveWithTheirMessage)
{
    TRQResult result;
    // The three calls use different overloads: one detail line, no detail, and a list of details.
    // Detail and method are both strings, so the number of arguments decides which is meant.
    result.SetError(1, "first", "IPS: X", "M1", kSource);
    result.SetError(1, "second", "M2", kSource);
    result.SetError(1, "third", std::vector<std::string>{"a", "b"}, "M3", kSource);
    ASSERT_EQ(result.PreviousResults.size(), 2u);
    EXPECT_EQ(result.PreviousResults[0].Text, "first");
    EXPECT_EQ(result.PreviousResults[0].Details, std::vector<std::string>{"IPS: X"});
    EXPECT_EQ(result.PreviousResults[1].Text, "second");
    EXPECT_TRUE(result.PreviousResults[1].Details.empty());
    // Saved results carry no chain of their own, so a reader can walk one list without recursion.
    EXPECT_TRUE(result.PreviousResults[0].PreviousResults.empty());
    EXPECT_TRUE(result.PreviousResults[1].PreviousResults.empty());
    EXPECT_EQ(result.Text, "third");
    EXPECT_EQ(result.Details, (std::vector<std::string>{"a", "b"}));
}

TEST(RQResultTest, SetErrorWithoutDetailsRemovesEarlierDetailLines)
{
    TRQResult result;
    result.SetError(1, "with detail", "IPS: X", "M", kSource);
    result.SetError(1, "without", "M", kSource);
    EXPECT_TRUE(result.Details.empty());
    // The detail line has to travel with its own message, not vanish or stay with the new one.
    EXPECT_EQ(result.PreviousResults.at(0).Details, std::vector<std::string>{"IPS: X"});
}

TEST(RQResultTest, ArgumentsFillThePlaceholders)
{
    TRQResult result;
    result.SetError(1, "%s could not be started.", "M", kSource, TRQResultArguments{"/opt/ips/run"});
    EXPECT_EQ(result.Text, "/opt/ips/run could not be started.");
    EXPECT_EQ(result.Message, "/opt/ips/run could not be started.");
    // "%%" gives one percent sign, the first "%s" takes "a", and the second has no argument left
    // and becomes empty, which leaves the trailing blank.
    EXPECT_EQ(TRQResult::FormatText("100%% of %s and %s", {"a"}), "100% of a and ");
}

TEST(RQResultTest, CopyOwnsItsWholeChain)
{
    TRQResult first;
    first.SetError(1, "a", "M", kSource);
    first.SetError(1, "b", "M", kSource);
    TRQResult copy = first;
    // Saves "b" in the copy's chain, which then holds "a" and "b", while the first result keeps
    // its single entry.
    copy.SetError(1, "c", "M", kSource);
    copy.PreviousResults[0].Text = "changed";
    EXPECT_EQ(first.PreviousResults.size(), 1u);
    EXPECT_EQ(first.PreviousResults[0].Text, "a");
    EXPECT_EQ(first.Text, "b");
    EXPECT_EQ(copy.PreviousResults.size(), 2u);
}

TEST(RQResultTest, TextAloneIsNotSavedAsAnEarlierResult)
{
    TRQResult result;
    // No error has been set at this point, so there is no earlier failure to save.
    result.Text = "only text";
    result.SetError(1, "x", "M", kSource);
    EXPECT_TRUE(result.PreviousResults.empty());
}

}  // namespace
