/*
 * Checks that an error record can be built from a plain text, a finished message part, a standard
 * exception, a base library exception or a database exception. The constructors fill the common
 * message part and set Kind, which tells which of the more specific parts was filled as well. A
 * shared helper compares the common fields, while the message text and the specific part are
 * checked at the place of each call.
 */
#include "settings/RQError.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

// Its number 5 has to come back as ModuleId in the records built from exceptions that carry this
// description.
constexpr sModuleDesc kTestModule{5, "Test module", "test"};

// Expects the fixed texts "TRQComp", "Run" and "index=4", so a caller has to build its record with
// exactly these.
void ExpectMessagePart(const TRQError& error, std::uint8_t type, bool silent)
{
    EXPECT_FALSE(error.StayOnTop);
    EXPECT_EQ(error.ErrorMessage.Type, type);
    EXPECT_EQ(error.ErrorMessage.Component, "TRQComp");
    EXPECT_EQ(error.ErrorMessage.Function, "Run");
    EXPECT_EQ(error.ErrorMessage.Details, "index=4");
    EXPECT_EQ(error.ErrorMessage.Silent, silent);
}

}  // namespace

TEST(RQError, DefaultRecordIsAnEmptyErrorMessage)
{
    TRQError error;
    EXPECT_FALSE(error.StayOnTop);
    EXPECT_EQ(error.Kind, TRQError::KindMessage);
    // The default type is 2, not zero, so a record nobody filled in does not look like one of type
    // 0.
    EXPECT_EQ(error.ErrorMessage.Type, 2);
    EXPECT_FALSE(error.ErrorMessage.Silent);
    EXPECT_EQ(error.ErrorMessage.Message, "");
    EXPECT_EQ(error.ErrorMessage.Component, "");
    EXPECT_TRUE(error.BaseException.Descriptions.empty());
    EXPECT_EQ(error.DatabaseException.Code, 0);
    EXPECT_EQ(error.DatabaseException.GetMessage(), "");
}

TEST(RQError, EveryConstructorFillsTheMessagePartAndItsKind)
{
    TRQError text("Disk full", 3, "TRQComp", "Run", "index=4", true);
    EXPECT_EQ(text.Kind, TRQError::KindMessage);
    EXPECT_EQ(text.ErrorMessage.Message, "Disk full");
    ExpectMessagePart(text, 3, true);

    TRQError fromPart(TRQErrorMessage("Saved", 0, "TRQComp", "Run", "index=4", false));
    EXPECT_EQ(fromPart.Kind, TRQError::KindMessage);
    EXPECT_EQ(fromPart.ErrorMessage.Message, "Saved");
    ExpectMessagePart(fromPart, 0, false);

    TRQError plain(std::runtime_error("denied"), 1, "TRQComp", "Run", "index=4", false);
    EXPECT_EQ(plain.Kind, TRQError::KindException);
    // Exceptions from outside the base library get this prefix before their own text.
    EXPECT_EQ(plain.ErrorMessage.Message, "VCL Exception: denied");
    ExpectMessagePart(plain, 1, false);

    eExcptAnyWithDescStack stacked(258, 5, kTestModule, "Cannot read %1", "a.d32");
    stacked.AddDescription(7, 5, kTestModule, "Loading failed", "");
    TRQError base(stacked, 2, "TRQComp", "Run", "index=4", false);
    EXPECT_EQ(base.Kind, TRQError::KindBaseException);
    // Compared with what() rather than a literal, so the test does not depend on how the
    // placeholder is filled in.
    EXPECT_EQ(base.ErrorMessage.Message, std::string(stacked.what()));
    // One description comes from the constructor and one from AddDescription.
    EXPECT_EQ(base.BaseException.Descriptions.size(), 2u);
    EXPECT_EQ(base.BaseException.ModuleId, 5u);
    EXPECT_EQ(base.BaseException.ErrorNumber, stacked.ErrorNumber);
    ExpectMessagePart(base, 2, false);

    TRQDatabaseException database("ORA-1", "42000", -17, "select 1", "var");
    TRQError db(database, 2, "TRQComp", "Run", "index=4", false);
    EXPECT_EQ(db.Kind, TRQError::KindDatabaseException);
    // The message part shows the statement; the database's own text, "ORA-1", is found in the
    // specific part.
    EXPECT_EQ(db.ErrorMessage.Message, "select 1");
    EXPECT_EQ(db.DatabaseException.GetMessage(), "ORA-1");
    EXPECT_EQ(db.DatabaseException.GetSqlState(), "42000");
    EXPECT_EQ(db.DatabaseException.Code, -17);
    EXPECT_EQ(db.DatabaseException.GetVariable(), "var");
    ExpectMessagePart(db, 2, false);
}

TEST(RQError, BaseLibraryExceptionsAreKeptWhateverTheyAreCaughtAs)
{
    eExcptAnyWithDescStack stacked(3, 9, kTestModule, "Broken", "");
    // Seen through this reference, the exception has the static type std::exception, so the record
    // must find the real type at run time.
    const std::exception& asStd = stacked;
    TRQError viaStd(asStd, 2, "TRQComp", "Run", "", false);
    EXPECT_EQ(viaStd.Kind, TRQError::KindBaseException);
    // Without the prefix that other standard exceptions get, which confirms that the type was
    // recognised.
    EXPECT_EQ(viaStd.ErrorMessage.Message, "Broken");
    EXPECT_EQ(viaStd.BaseException.Descriptions.size(), 1u);

    eExcptAnyWithMDesc described(258, 5, kTestModule, "No stack");
    TRQError noStack(described, 2, "TRQComp", "Run", "", false);
    EXPECT_EQ(noStack.Kind, TRQError::KindBaseException);
    EXPECT_EQ(noStack.ErrorMessage.Message, "No stack");
    EXPECT_EQ(noStack.BaseException.ModuleId, 5u);
    EXPECT_EQ(noStack.BaseException.ErrorNumber, 258u);
    EXPECT_EQ(noStack.BaseException.GetMessage(), "No stack");
    // This exception type carries no stack, so the list stays empty while the module, number and
    // message are still taken over.
    EXPECT_TRUE(noStack.BaseException.Descriptions.empty());
}

TEST(RQError, DatabaseFieldsAreCutToTheirWidths)
{
    // Longer than the widest field, so all four are cut: the statement keeps 2047 characters, the
    // variable 255 and the other two 999.
    const std::string longText(3000, 'q');
    TRQDatabaseException e(longText, longText, 1, longText, longText);
    EXPECT_EQ(e.GetMessage().size(), 999u);
    EXPECT_EQ(e.GetSqlState().size(), 999u);
    EXPECT_EQ(e.GetStatement().size(), 2047u);
    EXPECT_EQ(e.GetVariable().size(), 255u);
    TRQDatabaseException copy = e;
    EXPECT_EQ(copy.GetStatement(), e.GetStatement());
}
