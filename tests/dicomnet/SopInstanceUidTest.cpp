// Which SOP Instance UIDs may name a received object's file: digits and
// dots alone, in components of one digit or without a leading zero, 64
// characters at most. Blanks and line ends are refused wherever they stand
// (the DICOM library takes them out of a UID it reads, so a UID with them
// would name the file of another).

#include <gtest/gtest.h>

#include <string>

#include "dicomnet/DcmtkNet.h"

namespace {

TEST(SopInstanceUid, OnlyDigitsAndDotsInComponentsWithoutLeadingZeros)
{
    struct UidCase {
        std::string uid;
        bool valid;
    };
    const std::string longest = "1.2.826.0.1.3680043.2.1125." + std::string(37, '1');  // 64 characters
    const UidCase cases[] = {
        {"1.2.840.10008.5.1.4.1.1.7", true},
        {"1.2.826.0.1.3680043.2.1125.41.1", true},
        {"0", true},
        {"1.0.2", true},
        {"1", true},
        {longest, true},
        {longest + "1", false},
        {"", false},
        {"1.2.3 4", false},
        {"1.2.3\n4", false},
        {"1.2.3\r4", false},
        {"1.2.3\t4", false},
        {" 1.2.3", false},
        {"1.2.3 ", false},
        {"1.2.3\n", false},
        {std::string("1.2.3\0", 6), false},
        {"1.2.03", false},
        {"01.2.3", false},
        {"1.2.00", false},
        {"1..2", false},
        {".1.2", false},
        {"1.2.", false},
        {".", false},
        {"1.2.a", false},
        {"1.2.3/4", false},
        {"../1.2", false},
        {"1.2.+3", false},
        {"1.2.-3", false},
        {"1.2.\xC2\xB3", false},
    };
    for (const UidCase& c : cases)
        EXPECT_EQ(IsValidSopInstanceUid(c.uid), c.valid) << "\"" << c.uid << "\"";
}

}  // namespace
