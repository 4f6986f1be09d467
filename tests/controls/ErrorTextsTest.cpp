/*
 * Checks how GetErrorTexts turns an error record into a message and a details text, without a
 * dialog. The kind of the record decides the form: plain messages and ordinary exceptions give
 * component, function and details, stacked exceptions give their older descriptions, and database
 * exceptions put everything into the message.
 */
#include <gtest/gtest.h>

#include "controls/ErrorTexts.h"

#include <stdexcept>

namespace {

constexpr sModuleDesc kModuleA{5, "Module A", "a"};
constexpr sModuleDesc kModuleB{0x10000, "Module B", "b"};

// Both strings start as "stale", so an expected empty result also proves that the function
// overwrites what the caller passed in.
std::pair<std::string, std::string> Texts(const TRQError& error)
{
    std::string message = "stale", details = "stale";
    GetErrorTexts(error, message, details);
    return {message, details};
}

}  // namespace

TEST(ErrorTexts, MessagesAndPlainExceptions)
{
    EXPECT_EQ(Texts(TRQError()), std::make_pair(std::string(), std::string()));
    EXPECT_EQ(Texts(TRQError("Disk full", 2, "", "", "", false)),
              std::make_pair(std::string("Disk full"), std::string()));
    EXPECT_EQ(Texts(TRQError("Disk full", 2, "TRQSlots", "GetSelected", "index=3", false)),
              std::make_pair(std::string("Disk full"),
                             std::string("Component: TRQSlots\r\nFunction: GetSelected\r\nDetails: index=3")));
    EXPECT_EQ(Texts(TRQError("x", 2, "", "", "d", false)).second, "Component: \r\nFunction: \r\nDetails: d");
    EXPECT_EQ(Texts(TRQError(std::runtime_error("denied"), 2, "", "Load", "", false)),
              std::make_pair(std::string("VCL Exception: denied"),
                             std::string("Component: \r\nFunction: Load\r\nDetails: ")));
    TRQError unknown;
    // A kind the function does not know yields two empty texts, even though a message is set.
    unknown.Kind = 9;
    unknown.ErrorMessage.Message = "ignored";
    EXPECT_EQ(Texts(unknown), std::make_pair(std::string(), std::string()));
}

TEST(ErrorTexts, BaseLibraryExceptionWithItsStack)
{
    eExcptAnyWithDescStack one(258, 5, kModuleA, "Cannot open", "");
    one.ModuleId = 5;
    one.ErrorNumber = 258;
    auto [message, details] = Texts(TRQError(one, 2, "C", "F", "D", false));
    EXPECT_EQ(message, "Cannot open\r\nModule ID: 5 (0x00000005)\r\nError ID: 258 (0x00000102)");
    EXPECT_EQ(details, "");

    // The error code is printed from its low 16 bits: 0x12345 becomes 0x2345, which is 9029. Each
    // further line of a description moves two blanks to the right, so a, b and c stand at 2, 4 and
    // 6.
    eExcptAnyWithDescStack three(0x12345, 5, kModuleA, "a\nb\nc", "");
    three.AddDescription(7, 0x10000, kModuleB, "middle", "");
    three.AddDescription(9, 5, kModuleA, "newest", "");
    std::tie(message, details) = Texts(TRQError(three, 2, "C", "F", "D", false));
    EXPECT_EQ(
        details,
        "Errorcode: 7\r\nModule ID: 65536\r\nModule desc.: Module B\r\nDescription:\r\n  middle\r\n" +
            std::string(35, '-') + "\r\n" +
            "Errorcode: 9029\r\nModule ID: 5\r\nModule desc.: Module A\r\nDescription:\r\n  a\r\n    b\r\n      c\r\n" +
            std::string(35, '-') + "\r\n");

    // The line feed at the end of "x" must not produce an empty indented line before the
    // separator.
    eExcptAnyWithDescStack trailing(1, 5, kModuleA, "x\n", "");
    trailing.AddDescription(2, 5, kModuleA, "n", "");
    EXPECT_NE(Texts(TRQError(trailing, 2, "", "", "", false)).second.find("Description:\r\n  x\r\n---"),
              std::string::npos);
    // The largest 32-bit value must print as unsigned, not as -1.
    EXPECT_EQ(DecimalAndHexText(0xFFFFFFFFu), "4294967295 (0xFFFFFFFF)");
}

TEST(ErrorTexts, DatabaseExceptionGivesOneMessageText)
{
    TRQError error(TRQDatabaseException("ORA-00942", "42S02", 942, "select * from t", ":id"), 2, "C", "F", "D", false);
    // The record itself keeps the statement as its message; the full text is put together later,
    // and C, F and D do not appear in it.
    EXPECT_EQ(error.ErrorMessage.Message, "select * from t");
    EXPECT_EQ(
        Texts(error),
        std::make_pair(std::string("Otl exception:\r\nORA-00942\r\nselect * from t\r\n42S02\r\n:id"), std::string()));
}
