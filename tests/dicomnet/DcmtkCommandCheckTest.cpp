// The check of the command sets peers send (DcmtkCommandCheck.h): a command
// set of group 0000 elements of defined lengths passes as it is, anything
// else is refused with its cause; the tap over a connection's bytes checks
// each command as its fragments arrive, before the bytes that complete it
// reach the DICOM library.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "dicomnet/DcmtkCommandCheck.h"
#include "HostileAnswerPeer.h"
#include "support/dicom/CraftedDicom.h"

namespace {

using dicomtest::CraftedImplicitElement;
using dicomtest::CraftedLe16;
using dicomtest::CraftedLe32;
using dicomtest::CraftedUid;

std::string Check(const std::string& bytes, bool whole = true)
{
    return CheckDicomCommandBytes(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), whole);
}

// A C-FIND response as the hostile peer writes it (with its group length).
std::string FindResponse()
{
    T_DIMSE_Message message{};
    message.CommandField = DIMSE_C_FIND_RSP;
    OFStandard::strlcpy(message.msg.CFindRSP.AffectedSOPClassUID, UID_FINDStudyRootQueryRetrieveInformationModel,
                        sizeof message.msg.CFindRSP.AffectedSOPClassUID);
    message.msg.CFindRSP.MessageIDBeingRespondedTo = 3;
    message.msg.CFindRSP.DimseStatus = STATUS_FIND_Pending_MatchesAreContinuing;
    return peertest::RawCommand(message);
}

// A C-STORE request of the UID, as a storage SCU sends it, then TAIL.
std::string StoreRequest(const std::string& uid, const std::string& tail = std::string())
{
    const std::string body = CraftedImplicitElement(0x0000, 0x0002, CraftedUid("1.2.840.10008.5.1.4.1.1.7")) +
                             CraftedImplicitElement(0x0000, 0x0100, CraftedLe16(0x0001)) +
                             CraftedImplicitElement(0x0000, 0x0110, CraftedLe16(1)) +
                             CraftedImplicitElement(0x0000, 0x0700, CraftedLe16(0)) +
                             CraftedImplicitElement(0x0000, 0x0800, CraftedLe16(0)) +
                             CraftedImplicitElement(0x0000, 0x1000, CraftedUid(uid));
    return CraftedImplicitElement(0x0000, 0x0000, CraftedLe32(static_cast<std::uint32_t>(body.size()))) + body +
           tail;
}

TEST(DicomCommandCheck, PassesSoundCommandsAndNamesTheCauseOfEveryOther)
{
    std::string descending;
    for (unsigned element = 200; element > 0; --element)
        descending += CraftedImplicitElement(0x0000, element * 2, "");
    const struct {
        const char* name;
        std::string bytes;
        std::string cause;
    } cases[] = {
        {"a C-FIND response", FindResponse(), ""},
        {"a C-STORE request", StoreRequest("1.2.3.4"), ""},
        {"no elements", "", ""},
        {"Content Sequences nested 20,000 deep", FindResponse() + peertest::HostileCommandTail(20000),
         "the command set holds an element outside group 0000, (0040,A730)"},
        {"Content Sequences nested 100 deep", FindResponse() + peertest::HostileCommandTail(100),
         "the command set holds an element outside group 0000, (0040,A730)"},
        {"a group 0000 element of undefined length", FindResponse() + peertest::HostileCommandTail(3, 0, 0x5010),
         "the command set holds an element of undefined length, (0000,5010)"},
        {"a length past the end",
         FindResponse() + CraftedLe16(0) + CraftedLe16(0x0902) + CraftedLe32(40) + "short",
         "a length in the command set runs past its end, (0000,0902)"},
        {"a cut header", FindResponse() + std::string(3, '\0'), "the command set ends within an element's header"},
        {"an element of 70,000 bytes", FindResponse() + CraftedImplicitElement(0x0000, 0x0902, std::string(70000, 'A')),
         "the command set is longer than 65536 bytes"},
        {"200 elements in descending order", descending,
         "the command set holds more than 64 elements out of tag order"},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(Check(entry.bytes), entry.cause);
    }
    // The start of a command whose last element is still to come passes;
    // what is wrong in it already does not.
    const std::string cut = StoreRequest("1.2.3.4");
    EXPECT_EQ(Check(cut.substr(0, cut.size() - 3), false), "");
    EXPECT_EQ(Check(cut.substr(0, cut.size() - 3), true), "a length in the command set runs past its end, (0000,1000)");
    const std::string nested = FindResponse() + peertest::HostileCommandTail(20000);
    EXPECT_EQ(Check(nested.substr(0, 8192), false),
              "the command set holds an element outside group 0000, (0040,A730)");
}

// P-DATA-TF PDUs of one fragment each: the command's fragments, then those
// of its data set.
std::string Pdus(const std::string& command, const std::string& dataSet, std::size_t fragment)
{
    const auto be32 = [](std::size_t v) {
        return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                           static_cast<char>(v)};
    };
    std::string bytes;
    const auto pdvs = [&](const std::string& part, bool isCommand) {
        for (std::size_t at = 0; at < part.size(); at += fragment) {
            const std::string piece = part.substr(at, fragment);
            const bool last = at + piece.size() == part.size();
            const char control = static_cast<char>((isCommand ? 1 : 0) | (last ? 2 : 0));
            const std::string pdv = be32(piece.size() + 2) + std::string{'\x01', control} + piece;
            bytes += std::string{'\x04', '\0'} + be32(pdv.size()) + pdv;
        }
    };
    pdvs(command, true);
    pdvs(dataSet, false);
    return bytes;
}

// Fed byte by byte, as a connection may read them.
void FeedBytewise(TDcmtkMessageTap& tap, const std::string& bytes, std::size_t upTo = std::string::npos)
{
    for (std::size_t i = 0; i < std::min(upTo, bytes.size()) && tap.Refusal().empty(); ++i)
        tap.Feed(reinterpret_cast<const unsigned char*>(bytes.data() + i), 1);
}

TEST(DicomMessageTap, RefusesADeepCommandInItsFirstFragmentAndKeepsTheUidsOfSoundOnes)
{
    // The first fragment of 8 KB already shows the nesting: refused before
    // the other 79 come.
    TDcmtkMessageTap deep;
    const std::string nested = Pdus(FindResponse() + peertest::HostileCommandTail(20000), "", 8192);
    const std::size_t firstPdu = 6 + 6 + 8192;
    FeedBytewise(deep, nested, firstPdu - 1);
    EXPECT_EQ(deep.Refusal(), "");
    FeedBytewise(deep, nested.substr(firstPdu - 1), 1);
    EXPECT_EQ(deep.Refusal(), "the command set holds an element outside group 0000, (0040,A730)");

    // Sound commands in fragments of 7 bytes, their data sets passed over:
    // the UIDs as they were sent, blanks and all.
    TDcmtkMessageTap sound;
    const std::string data = dicomtest::CraftedElement(0x0010, 0x0010, "PN", "Doe^Jane");
    FeedBytewise(sound, Pdus(StoreRequest("1.2.3 4"), data, 7) + Pdus(StoreRequest("1.2.3.5"), data, 7));
    EXPECT_EQ(sound.Refusal(), "");
    EXPECT_FALSE(sound.HeldFragmentPastMessageEnd());
    std::string uid;
    ASSERT_TRUE(sound.TakeInstanceUid(uid));
    EXPECT_EQ(uid, "1.2.3 4");
    ASSERT_TRUE(sound.TakeInstanceUid(uid));
    EXPECT_EQ(uid, "1.2.3.5");
    EXPECT_FALSE(sound.TakeInstanceUid(uid));

    // One fragment longer than a command may be is refused within it, at
    // the byte past the most.
    TDcmtkMessageTap longOne;
    const std::string huge = Pdus(FindResponse() + CraftedImplicitElement(0x0000, 0x0902, std::string(640000, 'A')),
                                  "", 1 << 20);
    longOne.Feed(reinterpret_cast<const unsigned char*>(huge.data()), 6 + 6 + kMaxDicomCommandBytes);
    EXPECT_EQ(longOne.Refusal(), "");
    longOne.Feed(reinterpret_cast<const unsigned char*>(huge.data()) + 6 + 6 + kMaxDicomCommandBytes, 1);
    EXPECT_EQ(longOne.Refusal(), "the command set is longer than 65536 bytes");

    // A command whose last fragment is bad is refused with it.
    TDcmtkMessageTap late;
    FeedBytewise(late, Pdus(StoreRequest("1.2.3.4", CraftedImplicitElement(0x0008, 0x0016, CraftedUid("1.2"))), "",
                            40));
    EXPECT_EQ(late.Refusal(), "the command set holds an element outside group 0000, (0008,0016)");
}

}  // namespace
