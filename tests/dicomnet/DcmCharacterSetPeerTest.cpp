// Names outside ASCII against DCMTK's peers on loopback: a C-FIND key goes
// out in the set it declares and finds the archive's Latin-1 patient,
// answers in other sets come back as UTF-8, and an object made from the
// program's data set XML arrives at storescp holding what it declares, as
// dcmconv +U8 reads it.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dcdeftag.h"
#include "dcmtk/dcmdata/dcfilefo.h"
#include "dcmtk/dcmdata/dcistrmb.h"
#include "dcmtk/dcmdata/dcuid.h"

#include "dicom/DcmXmlInfo.h"
#include "dicomnet/DcmWorklist.h"
#include "dicomnet/DcmtkNet.h"
#include "PeerProcess.h"

namespace fs = std::filesystem;

namespace {

// Each name is kept in the bytes of the set its worklist file declares and in the UTF-8 that the
// tests expect back. The umlaut in the first pair is the two bytes c3 bc in UTF-8 and the single
// byte fc in Latin-1.
const std::string kMuellerUtf8 = "M\xc3\xbcller^Zo\xc3\xab";
const std::string kMuellerLatin1 = "M\xfcller^Zo\xeb";
const std::string kGreekUtf8 = "\xce\x94\xce\xb9\xce\xbf\xce\xbd\xcf\x85\xcf\x83\xce\xb9\xce\xbf\xcf\x82";
const std::string kGreekIso = "\xc4\xe9\xef\xed\xf5\xf3\xe9\xef\xf2";
const std::string kJapaneseUtf8 = "Yamada^Tarou=\xe5\xb1\xb1\xe7\x94\xb0^\xe5\xa4\xaa\xe9\x83\x8e";
// ESC $ B switches to the two-byte Japanese set and ESC ( B back to ASCII. The switch back has to
// come before the ^ delimiter and at the end of the value.
const std::string kJapaneseIso = "Yamada^Tarou=\x1b$B;3ED\x1b(B^\x1b$BB@O:\x1b(B";

TDcmNetSettings CharsetConfig()
{
    TDcmNetSettings config;
    config.AETitle = "QLTEST";
    config.TimeoutSeconds = 5;
    return config;
}

// The name is written byte for byte, so it must already be in the set that charset declares; an
// empty charset suits plain ASCII. The id goes into the patient ID and the study UID, which keeps
// the records apart.
void WriteWorklistFile(const fs::path& path, const std::string& charset, const std::string& name,
                       const std::string& id)
{
    DcmFileFormat file;
    DcmDataset* d = file.getDataset();
    d->putAndInsertString(DCM_SpecificCharacterSet, charset.c_str());
    d->putAndInsertString(DCM_PatientName, name.c_str());
    d->putAndInsertString(DCM_PatientID, id.c_str());
    d->putAndInsertString(DCM_StudyInstanceUID, ("1.2.826.0.1.3680043.2.1125.12." + id).c_str());
    // wlmscpfs by default rejects worklist files that lack required attributes, so the record is
    // filled in beyond what the tests read.
    d->putAndInsertString(DCM_PatientBirthDate, "19700101");
    d->putAndInsertString(DCM_PatientSex, "F");
    d->putAndInsertString(DCM_AccessionNumber, "A1");
    d->putAndInsertString(DCM_RequestedProcedureID, "RP1");
    d->putAndInsertString(DCM_RequestedProcedureDescription, "Panoramic");
    d->putAndInsertString(DCM_ReferringPhysicianName, "");
    DcmItem* step = nullptr;
    // Item number -2 appends a new item and creates the sequence if it is missing. The dataset
    // owns the item, so step is not deleted.
    d->findOrCreateSequenceItem(DCM_ScheduledProcedureStepSequence, step, -2);
    step->putAndInsertString(DCM_Modality, "PX");
    step->putAndInsertString(DCM_ScheduledStationAETitle, "QLTEST");
    step->putAndInsertString(DCM_ScheduledProcedureStepStartDate, "20250102");
    step->putAndInsertString(DCM_ScheduledProcedureStepStartTime, "080000");
    step->putAndInsertString(DCM_ScheduledProcedureStepDescription, "Pano step");
    step->putAndInsertString(DCM_ScheduledProcedureStepID, "SPS1");
    step->putAndInsertString(DCM_ScheduledPerformingPhysicianName, "");
    ASSERT_TRUE(file.saveFile(path.c_str(), EXS_LittleEndianExplicit).good());
}

// Only the name narrows the search: an empty key matches any value and asks for the attribute in
// the answer. No character set is declared here; the name goes to DcmtkFind as the test wrote it.
void PutWorklistKeys(DcmDataset& query, const std::string& name)
{
    query.putAndInsertString(DCM_PatientName, name.c_str());
    query.putAndInsertString(DCM_PatientID, "");
    DcmItem* step = nullptr;
    query.findOrCreateSequenceItem(DCM_ScheduledProcedureStepSequence, step, -2);
    step->putAndInsertString(DCM_Modality, "");
}

class WorklistCharsetPeer : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string tool = peertest::FindTool("wlmscpfs");
        if (tool.empty())
            GTEST_SKIP() << "wlmscpfs is not installed (Debian package dcmtk)";
        const fs::path base = fs::path(folder.Path) / "worklists";
        // wlmscpfs takes the worklist from the subfolder named after the called AE title, WLPEER
        // in Find, and expects a file named lockfile in it.
        fs::create_directories(base / "WLPEER");
        std::ofstream(base / "WLPEER" / "lockfile") << "";
        WriteWorklistFile(base / "WLPEER" / "latin.wl", "ISO_IR 100", kMuellerLatin1, "1");
        WriteWorklistFile(base / "WLPEER" / "ascii.wl", "", "Mueller^Max", "2");
        WriteWorklistFile(base / "WLPEER" / "greek.wl", "ISO_IR 126", kGreekIso, "3");
        // The leading backslash leaves the first value empty, which means ASCII until an escape
        // sequence switches to the second set.
        WriteWorklistFile(base / "WLPEER" / "japanese.wl", "\\ISO 2022 IR 87", kJapaneseIso, "4");
        port = peertest::FreePort();
        // -csk: answers carry the set of their worklist file.
        ASSERT_TRUE(peer.Start({tool, "-csk", "-dfp", base.string(), std::to_string(port)}, folder.Path));
        ASSERT_TRUE(peer.WaitForPort(port));
    }

    std::vector<std::string> Find(const std::string& name)
    {
        DcmDataset query;
        PutWorklistKeys(query, name);
        std::vector<std::string> answers;
        const TDcmNetStatus status = DcmtkFind(CharsetConfig(), {"WLPEER", "127.0.0.1", port},
                                               UID_FINDModalityWorklistInformationModel, query, answers, nullptr);
        // EXPECT, because ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(status.Ok) << status.Details;
        return answers;
    }

    static std::string NameOf(const std::string& xml)
    {
        TDcmXmlInfo data(xml);
        return data.GetTagValue({0x0010, 0x0010});
    }

    // Declared before the peer and so destroyed after it, since the running peer reads its
    // worklist files here.
    peertest::TempFolder folder;
    peertest::PeerProcess peer;
    int port = 0;
};


TEST_F(WorklistCharsetPeer, LatinOneKeyFindsTheLatinOnePatientOnly)
{
    const std::vector<std::string> answers = Find("M\xc3\xbcller*");
    // Mueller^Max is spelled with ue and must not match the key, so one answer is due out of four
    // files.
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(NameOf(answers[0]), kMuellerUtf8);
}

TEST_F(WorklistCharsetPeer, AnswersInEverySetComeBackAsUtf8)
{
    std::set<std::string> names;
    for (const std::string& xml : Find("*"))
        names.insert(NameOf(xml));
    EXPECT_EQ(names, (std::set<std::string>{kMuellerUtf8, "Mueller^Max", kGreekUtf8, kJapaneseUtf8}));
}

// The object the storage makes from its data set XML (the stream of the
// storage queue), sent to storescp, holds the names in the set it declares.
TEST(StoreCharsetPeer, SentObjectsHoldWhatTheyDeclare)
{
    const std::string storescp = peertest::FindTool("storescp");
    const std::string dcmconv = peertest::FindTool("dcmconv");
    if (storescp.empty() || dcmconv.empty())
        GTEST_SKIP() << "storescp/dcmconv are not installed (Debian package dcmtk)";
    peertest::TempFolder folder;
    const int port = peertest::FreePort();
    peertest::PeerProcess peer;
    ASSERT_TRUE(peer.Start({storescp, "-aet", "PEER", "-od", folder.Path, std::to_string(port)}, folder.Path));
    ASSERT_TRUE(peer.WaitForPort(port));
    // Each data set is first declared ISO_IR 100 below; the second field is the set it should
    // arrive with. The first name fits Latin-1 and keeps it, while the Greek and Japanese names do
    // not fit and go out as UTF-8, ISO_IR 192.
    struct {
        std::string name;
        const char* declared;
    } cases[] = {{kMuellerUtf8, "ISO_IR 100"}, {kGreekUtf8, "ISO_IR 192"}, {kJapaneseUtf8, "ISO_IR 192"}};
    int index = 0;
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        const std::string uid = "1.2.826.0.1.3680043.2.1125.13." + std::to_string(++index);
        TDcmXmlInfo data;
        data.SetTagValue("1.2.840.10008.5.1.4.1.1.7", {0x0008, 0x0016});
        data.SetTagValue(uid, {0x0008, 0x0018});
        data.SetTagValue("ISO_IR 100", {0x0008, 0x0005});
        data.SetTagValue(entry.name, {0x0010, 0x0010});
        data.SetTagValue("P-" + std::to_string(index), {0x0010, 0x0020});
        data.SetTagValue(entry.name, {0x0008, 0x1030});
        std::vector<std::uint8_t> stream;
        ASSERT_TRUE(DcmStreamFromXml(data.GetXml(), stream));
        DcmDataset dataset;
        DcmInputBufferStream in;
        // The buffer is read in place, so stream has to outlive the read. setEos says that no more
        // bytes will come; without it the read would end by asking for more instead of with
        // success.
        in.setBuffer(stream.data(), static_cast<offile_off_t>(stream.size()));
        in.setEos();
        dataset.transferInit();
        ASSERT_TRUE(dataset.read(in, EXS_LittleEndianExplicit).good());
        dataset.transferEnd();
        std::vector<int> statuses;
        const TDcmNetStatus status =
            DcmtkStoreDatasets(CharsetConfig(), {"PEER", "127.0.0.1", port}, {&dataset}, statuses, nullptr);
        ASSERT_TRUE(status.Ok) << status.Details;
        ASSERT_EQ(statuses, std::vector<int>{0});
        std::string received;
        // storescp builds its file names from the SOP Instance UID with a prefix, so the UID,
        // different in each round, is looked for anywhere in the name.
        for (const auto& file : fs::directory_iterator(folder.Path))
            if (file.path().filename().string().find(uid) != std::string::npos)
                received = file.path().string();
        ASSERT_FALSE(received.empty());
        DcmFileFormat original;
        ASSERT_TRUE(original.loadFile(received.c_str()).good());
        OFString declared;
        // Gets all values of the attribute joined by backslashes, so a second declared set would
        // fail the comparison.
        original.getDataset()->findAndGetOFStringArray(DCM_SpecificCharacterSet, declared);
        EXPECT_EQ(std::string(declared.c_str()), entry.declared);
        // This name holds no UID, so the search of a later round cannot take it for a received
        // object.
        const std::string converted = folder.Path + "/u8.dcm";
        std::string out;
        ASSERT_EQ(peertest::RunTool({dcmconv, "+U8", received, converted}, out), 0) << out;
        DcmFileFormat utf8;
        ASSERT_TRUE(utf8.loadFile(converted.c_str()).good());
        OFString name;
        utf8.getDataset()->findAndGetOFStringArray(DCM_PatientName, name);
        EXPECT_EQ(std::string(name.c_str()), entry.name);
        // And read back through the program's own stream reader.
        std::string xml;
        ASSERT_TRUE(DcmStreamToXml(stream, xml));
        EXPECT_EQ(TDcmXmlInfo(xml).GetTagValue({0x0010, 0x0010}), entry.name);
    }
}

}  // namespace
