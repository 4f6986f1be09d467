// A worklist peer on loopback whose answer holds what the DICOM library
// throws on while it reads it (a directory record whose type is too long for
// the library's own check): the query fails with the library's failure as
// its reason, and the next query, to the same peer, gets its answer.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dcdeftag.h"
#include "dcmtk/dcmdata/dcsequen.h"
#include "dcmtk/dcmdata/dcuid.h"
#include "dcmtk/dcmnet/scp.h"

#include "dicomnet/DcmtkNet.h"
#include "PeerProcess.h"
#include "TestScpListen.h"

namespace {

constexpr const char* kBadPatient = "THROWS";

// Answers each worklist query with one item, then success. The item of a
// query for patient kBadPatient carries a directory record whose type is 34
// characters long (more than twice what a code string may hold); the library
// writes it as it is, and throws when it reads it back.
class TWorklistAnswerPeer : public DcmSCP {
public:
    explicit TWorklistAnswerPeer(std::atomic<bool>& stop) : Stop(stop) {}

protected:
    OFBool stopAfterConnectionTimeout() override { return Stop.load(); }
    OFCondition handleIncomingCommand(T_DIMSE_Message* message, const DcmPresentationContextInfo& info) override
    {
        if (message->CommandField != DIMSE_C_FIND_RQ)
            return DcmSCP::handleIncomingCommand(message, info);
        T_DIMSE_C_FindRQ& request = message->msg.CFindRQ;
        DcmDataset* query = nullptr;
        OFCondition cond = receiveFINDRequest(request, info.presentationContextID, query);
        if (cond.bad())
            return cond;
        OFString patient;
        query->findAndGetOFString(DCM_PatientID, patient);
        delete query;
        DcmDataset answer;
        answer.putAndInsertString(DCM_SpecificCharacterSet, "ISO_IR 192");
        answer.putAndInsertString(DCM_PatientName, "ANSWER^ONE");
        answer.putAndInsertString(DCM_PatientID, patient.c_str());
        if (patient == kBadPatient) {
            auto* records = new DcmSequenceOfItems(DCM_DirectoryRecordSequence);
            auto* record = new DcmItem();
            record->putAndInsertString(DCM_DirectoryRecordType, std::string(34, 'A').c_str());
            records->insert(record);
            answer.insert(records);
        }
        cond = sendFINDResponse(info.presentationContextID, request.MessageID, request.AffectedSOPClassUID, &answer,
                                STATUS_FIND_Pending_MatchesAreContinuing);
        if (cond.bad())
            return cond;
        return sendFINDResponse(info.presentationContextID, request.MessageID, request.AffectedSOPClassUID, nullptr,
                                STATUS_Success);
    }

private:
    std::atomic<bool>& Stop;
};

class ThrowingAnswerPeer : public ::testing::Test {
protected:
    void SetUp() override
    {
        port = peertest::FreePort();
        peer = std::make_unique<TWorklistAnswerPeer>(stop);
        ASSERT_TRUE(peertest::ListenAsTestPeer(*peer, port, "WLPEER", UID_FINDModalityWorklistInformationModel));
        thread = std::thread([this] { peer->acceptAssociations(); });
    }
    void TearDown() override
    {
        stop = true;
        if (thread.joinable())
            thread.join();
    }

    TDcmNetStatus Find(const char* patient, std::vector<std::string>& answers) const
    {
        TDcmNetSettings config;
        config.AETitle = "QLTEST";
        config.TimeoutSeconds = 120;
        DcmDataset query;
        query.putAndInsertString(DCM_PatientID, patient);
        query.insertEmptyElement(DCM_PatientName);
        return DcmtkFind(config, {"WLPEER", "127.0.0.1", port}, UID_FINDModalityWorklistInformationModel, query,
                         answers, nullptr);
    }

    std::atomic<bool> stop{false};
    std::unique_ptr<TWorklistAnswerPeer> peer;
    std::thread thread;
    int port = 0;
};

TEST_F(ThrowingAnswerPeer, AnAnswerTheLibraryThrowsOnFailsTheQueryAndTheNextQueryIsAnswered)
{
    std::vector<std::string> answers;
    const TDcmNetStatus bad = Find(kBadPatient, answers);
    EXPECT_FALSE(bad.Ok);
    EXPECT_EQ(bad.Details.rfind("C-FIND: the DICOM library failed on the data: basic_string::erase", 0), 0u)
        << bad.Details;

    const TDcmNetStatus good = Find("GOOD", answers);
    ASSERT_TRUE(good.Ok) << good.Details;
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_NE(answers[0].find("ANSWER^ONE"), std::string::npos) << answers[0];
}

}  // namespace
