#pragma once
// A peer of the tests on loopback that answers the program's requests as a
// hostile archive, printer or commitment SCP would: with data sets written
// byte by byte (nested 20,000 deep, holding 80,000 items, ...), which it
// sends as they are, unread by the library. It serves C-FIND (study root and
// worklist), C-MOVE, the print classes and storage commitment in explicit VR
// little endian; what it answers is its mode, set by the test.

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dcdatset.h"
#include "dcmtk/dcmdata/dcdeftag.h"
#include "dcmtk/dcmdata/dcuid.h"
#include "dcmtk/dcmnet/dimse.h"
#include "dcmtk/dcmnet/scp.h"
#include "dcmtk/dcmnet/scu.h"

#include "dicomnet/DcmStorageCommitment.h"
#include "dicomnet/DcmtkPeerDataSet.h"
#include "support/dicom/CraftedDicom.h"

namespace peertest {

// A data set in explicit VR little endian: a patient's name and ID, then BODY.
inline std::string HostileDataSet(const std::string& body, const std::string& patientId = "HOSTILE")
{
    using namespace dicomtest;
    return CraftedElement(0x0010, 0x0010, "PN", "HOSTILE^ANSWER") +
           CraftedElement(0x0010, 0x0020, "LO", patientId.size() % 2 ? patientId + " " : patientId) + body;
}

// The command set of the response or request (the fields the peer sends),
// in implicit VR little endian as every command travels.
inline std::string RawCommand(const T_DIMSE_Message& message)
{
    using namespace dicomtest;
    std::string body;
    auto us = [&](unsigned element, unsigned value) { body += CraftedImplicitElement(0x0000, element, CraftedLe16(value)); };
    auto ui = [&](unsigned element, const char* uid) {
        body += CraftedImplicitElement(0x0000, element, CraftedUid(uid));
    };
    switch (message.CommandField) {
    case DIMSE_C_FIND_RSP:
        ui(0x0002, message.msg.CFindRSP.AffectedSOPClassUID);
        us(0x0100, DIMSE_C_FIND_RSP);
        us(0x0120, message.msg.CFindRSP.MessageIDBeingRespondedTo);
        us(0x0800, 0x0000);
        us(0x0900, message.msg.CFindRSP.DimseStatus);
        break;
    case DIMSE_C_MOVE_RSP:
        ui(0x0002, message.msg.CMoveRSP.AffectedSOPClassUID);
        us(0x0100, DIMSE_C_MOVE_RSP);
        us(0x0120, message.msg.CMoveRSP.MessageIDBeingRespondedTo);
        us(0x0800, 0x0000);
        us(0x0900, message.msg.CMoveRSP.DimseStatus);
        us(0x1021, message.msg.CMoveRSP.NumberOfCompletedSubOperations);
        us(0x1022, message.msg.CMoveRSP.NumberOfFailedSubOperations);
        us(0x1023, message.msg.CMoveRSP.NumberOfWarningSubOperations);
        break;
    case DIMSE_N_CREATE_RSP:
        ui(0x0002, message.msg.NCreateRSP.AffectedSOPClassUID);
        us(0x0100, DIMSE_N_CREATE_RSP);
        us(0x0120, message.msg.NCreateRSP.MessageIDBeingRespondedTo);
        us(0x0800, 0x0000);
        us(0x0900, message.msg.NCreateRSP.DimseStatus);
        ui(0x1000, message.msg.NCreateRSP.AffectedSOPInstanceUID);
        break;
    case DIMSE_N_ACTION_RSP:
        ui(0x0002, message.msg.NActionRSP.AffectedSOPClassUID);
        us(0x0100, DIMSE_N_ACTION_RSP);
        us(0x0120, message.msg.NActionRSP.MessageIDBeingRespondedTo);
        us(0x0800, 0x0000);
        us(0x0900, message.msg.NActionRSP.DimseStatus);
        break;
    case DIMSE_N_EVENT_REPORT_RQ:
        ui(0x0002, message.msg.NEventReportRQ.AffectedSOPClassUID);
        us(0x0100, DIMSE_N_EVENT_REPORT_RQ);
        us(0x0110, message.msg.NEventReportRQ.MessageID);
        us(0x0800, 0x0000);
        ui(0x1000, message.msg.NEventReportRQ.AffectedSOPInstanceUID);
        us(0x1002, message.msg.NEventReportRQ.EventTypeID);
        break;
    default:
        break;
    }
    return CraftedImplicitElement(0x0000, 0x0000, CraftedLe32(static_cast<std::uint32_t>(body.size()))) + body;
}

// Command set elements nested DEPTH deep in implicit VR little endian, as
// they follow a command's own fields: Content Sequences (0040,A730) of
// undefined length, each of one item, the innermost holding a code value,
// 32 bytes a level. The DICOM library reads a command set as any data set:
// at some thousands of levels its recursive reader overflows its stack.
inline std::string HostileCommandTail(int depth, unsigned group = 0x0040, unsigned element = 0xA730)
{
    using namespace dicomtest;
    const std::string undefined = CraftedLe32(0xFFFFFFFFu);
    const std::string sequence = CraftedLe16(group) + CraftedLe16(element) + undefined;
    const std::string item = CraftedLe16(0xFFFE) + CraftedLe16(0xE000) + undefined;
    const std::string ends = CraftedLe16(0xFFFE) + CraftedLe16(0xE00D) + CraftedLe32(0) + CraftedLe16(0xFFFE) +
                             CraftedLe16(0xE0DD) + CraftedLe32(0);
    std::string tail;
    tail.reserve(static_cast<std::size_t>(depth) * 32 + 16);
    for (int level = 0; level < depth; ++level)
        tail += sequence + item;
    tail += CraftedImplicitElement(0x0008, 0x0100, "CODE01");
    for (int level = 0; level < depth; ++level)
        tail += ends;
    return tail;
}

// Writes BYTES to the association as fragments (PDVs) of TYPE of at most
// 8 KB, each in a P-DATA-TF PDU of its own, the last one marked.
inline OFCondition WriteRawFragments(T_ASC_Association* assoc, T_ASC_PresentationContextID presId,
                                     std::string bytes, DUL_DATAPDV type)
{
    auto write = [&](char* data, std::size_t size, bool last) {
        DUL_PDV pdv{};
        pdv.fragmentLength = static_cast<unsigned long>(size);
        pdv.presentationContextID = presId;
        pdv.pdvType = type;
        pdv.lastPDV = last ? OFTrue : OFFalse;
        pdv.data = data;
        DUL_PDVLIST list{};
        list.count = 1;
        list.pdv = &pdv;
        return DUL_WritePDVs(&assoc->DULassociation, &list);
    };
    if (bytes.empty())
        return write(bytes.data(), 0, true);
    constexpr std::size_t kFragment = 8192;
    OFCondition cond = EC_Normal;
    for (std::size_t at = 0; cond.good() && at < bytes.size(); at += kFragment) {
        const std::size_t size = std::min(kFragment, bytes.size() - at);
        cond = write(bytes.data() + at, size, at + size == bytes.size());
    }
    return cond;
}

// Sends the message with BYTES as its data set, as they are: the command
// (its fields, then COMMANDTAIL), then the bytes, in fragments of 8 KB
// written to the association directly (the library's own sending of a data
// set, also from a file, reads it first).
inline OFCondition SendWithRawDataSet(T_ASC_Association* assoc, T_ASC_PresentationContextID presId,
                                      T_DIMSE_Message& message, const std::string& bytes,
                                      const std::string& commandTail = std::string())
{
    const OFCondition cond = WriteRawFragments(assoc, presId, RawCommand(message) + commandTail, DUL_COMMANDPDV);
    return cond.good() ? WriteRawFragments(assoc, presId, bytes, DUL_DATASETPDV) : cond;
}

// An answer whose data set holds no bytes at all.
inline const std::string kEmptyAnswer = "(empty)";

class THostileAnswerPeer : public DcmSCP {
public:
    // The answer's data set for every request; "" answers as a sound peer,
    // kEmptyAnswer with a data set of no bytes.
    void SetAnswer(const std::string& bytes, std::size_t count = 1)
    {
        std::lock_guard<std::mutex> lock(Lock);
        Answer = bytes;
        AnswerCount = count;
    }
    // The data set of the response to a commitment request ("": none).
    void SetActionReply(const std::string& bytes)
    {
        std::lock_guard<std::mutex> lock(Lock);
        ActionReply = bytes;
    }
    // Elements that follow the fields of every response the peer sends to
    // a C-FIND, C-MOVE, N-CREATE or N-ACTION request, and of the report it
    // sends after a commitment request ("": none).
    void SetCommandTail(const std::string& bytes)
    {
        std::lock_guard<std::mutex> lock(Lock);
        CommandTail = bytes;
    }
    // While held, the final C-FIND response waits for Release (or a C-CANCEL).
    void HoldFinal(bool hold)
    {
        std::lock_guard<std::mutex> lock(Lock);
        Hold = hold;
        Changed.notify_all();
    }
    // While set, the final response of a C-FIND of more than one answer
    // waits for the program's C-CANCEL (or for Release of a hold, or a
    // deadline of minutes): the program sends it once it has read its bound
    // of answers, which a slow (loaded, sanitized) program reaches long
    // after the peer has sent them all.
    void AwaitCancel(bool await)
    {
        std::lock_guard<std::mutex> lock(Lock);
        Await = await;
        Changed.notify_all();
    }
    // Whether every pending answer of the last C-FIND went out.
    bool AnswersSent() const { return Sent.load(); }
    // What the peer saw: the C-CANCEL of its last C-FIND, the status and Error
    // Comment of the program's answer to its commitment report.
    bool CancelReceived() const { return Cancelled.load(); }
    int ReportStatus() const { return LastReportStatus.load(); }
    std::string ReportComment() const
    {
        std::lock_guard<std::mutex> lock(Lock);
        return LastReportComment;
    }

    std::atomic<bool> Stop{false};
    // With a command tail: the response to a commitment request goes out
    // sound, the tail follows the report's fields alone.
    std::atomic<bool> ReportOnly{false};

protected:
    OFBool stopAfterConnectionTimeout() override { return Stop.load(); }
    OFBool stopAfterCurrentAssociation() override { return Stop.load(); }

    OFCondition handleIncomingCommand(T_DIMSE_Message* message, const DcmPresentationContextInfo& info) override
    {
        const T_ASC_PresentationContextID id = info.presentationContextID;
        switch (message->CommandField) {
        case DIMSE_C_FIND_RQ:
            return Find(message->msg.CFindRQ, id);
        case DIMSE_C_MOVE_RQ:
            return Move(message->msg.CMoveRQ, id);
        case DIMSE_N_CREATE_RQ:
            return Create(message->msg.NCreateRQ, id);
        case DIMSE_N_SET_RQ:
        case DIMSE_N_DELETE_RQ:
            return Plain(*message, id);
        case DIMSE_N_ACTION_RQ:
            return Action(message->msg.NActionRQ, id);
        default:
            return DcmSCP::handleIncomingCommand(message, info);
        }
    }

private:
    std::string Tail() const
    {
        std::lock_guard<std::mutex> lock(Lock);
        return CommandTail;
    }
    std::string TakeAnswer(std::size_t& count)
    {
        std::lock_guard<std::mutex> lock(Lock);
        count = AnswerCount;
        return Answer;
    }
    T_ASC_Association* Association() { return DcmtkAssociationOf(*this); }
    OFCondition ReadDataSet(T_ASC_PresentationContextID id)
    {
        DcmDataset* request = nullptr;
        T_ASC_PresentationContextID dataId = id;
        const OFCondition cond = receiveDIMSEDataset(&dataId, &request);
        delete request;
        return cond;
    }

    OFCondition Find(T_DIMSE_C_FindRQ& request, T_ASC_PresentationContextID id)
    {
        Sent = false;
        Cancelled = false;
        DcmDataset* query = nullptr;
        OFCondition cond = receiveFINDRequest(request, id, query);
        delete query;
        if (cond.bad())
            return cond;
        std::size_t count = 0;
        std::string answer = TakeAnswer(count);
        if (answer.empty())
            answer = HostileDataSet("", "GOOD");
        else if (answer == kEmptyAnswer)
            answer.clear();
        T_DIMSE_Message response;
        std::memset(&response, 0, sizeof response);
        response.CommandField = DIMSE_C_FIND_RSP;
        T_DIMSE_C_FindRSP& find = response.msg.CFindRSP;
        find.MessageIDBeingRespondedTo = request.MessageID;
        OFStandard::strlcpy(find.AffectedSOPClassUID, request.AffectedSOPClassUID, sizeof find.AffectedSOPClassUID);
        find.opts = O_FIND_AFFECTEDSOPCLASSUID;
        find.DimseStatus = STATUS_FIND_Pending_MatchesAreContinuing;
        find.DataSetType = DIMSE_DATASET_PRESENT;
        for (std::size_t i = 0; i < count; ++i) {
            cond = SendWithRawDataSet(Association(), id, response, answer, Tail());
            if (cond.bad())
                return cond;
        }
        Sent = true;
        Uint16 status = STATUS_Success;
        bool held = false;
        {
            std::unique_lock<std::mutex> lock(Lock);
            held = Hold;
            // Held until released, or until the program sends something (a
            // C-CANCEL, an abort) that is read below.
            const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(5);
            while ((Hold || (Await && count > 1)) && !Stop.load() && std::chrono::steady_clock::now() < until &&
                   !ASC_dataWaiting(Association(), 0))
                Changed.wait_for(lock, std::chrono::milliseconds(20));
        }
        if (count <= 1 && !held)
            return sendFINDResponse(id, request.MessageID, request.AffectedSOPClassUID, nullptr, status);
        // A C-CANCEL the program sent meanwhile is read before the final response.
        T_ASC_PresentationContextID cancelId = 0;
        T_DIMSE_Message cancel;
        std::memset(&cancel, 0, sizeof cancel);
        if (DIMSE_receiveCommand(Association(), DIMSE_NONBLOCKING, 1, &cancelId, &cancel, nullptr).good() &&
            cancel.CommandField == DIMSE_C_CANCEL_RQ &&
            cancel.msg.CCancelRQ.MessageIDBeingRespondedTo == request.MessageID) {
            Cancelled = true;
            status = STATUS_FIND_Cancel_MatchingTerminatedDueToCancelRequest;
        }
        return sendFINDResponse(id, request.MessageID, request.AffectedSOPClassUID, nullptr, status);
    }

    OFCondition Move(T_DIMSE_C_MoveRQ& request, T_ASC_PresentationContextID id)
    {
        OFCondition cond = ReadDataSet(id);
        if (cond.bad())
            return cond;
        std::size_t count = 0;
        const std::string answer = TakeAnswer(count);
        T_DIMSE_Message response;
        std::memset(&response, 0, sizeof response);
        response.CommandField = DIMSE_C_MOVE_RSP;
        T_DIMSE_C_MoveRSP& move = response.msg.CMoveRSP;
        move.MessageIDBeingRespondedTo = request.MessageID;
        OFStandard::strlcpy(move.AffectedSOPClassUID, request.AffectedSOPClassUID, sizeof move.AffectedSOPClassUID);
        move.DimseStatus = answer.empty() ? STATUS_Success : STATUS_MOVE_Warning_SubOperationsCompleteOneOrMoreFailures;
        move.NumberOfCompletedSubOperations = 0;
        move.NumberOfFailedSubOperations = answer.empty() ? 0 : 1;
        move.opts = O_MOVE_AFFECTEDSOPCLASSUID | O_MOVE_NUMBEROFCOMPLETEDSUBOPERATIONS |
                    O_MOVE_NUMBEROFFAILEDSUBOPERATIONS | O_MOVE_NUMBEROFWARNINGSUBOPERATIONS;
        const std::string tail = Tail();
        if (!tail.empty()) {
            move.DataSetType = DIMSE_DATASET_PRESENT;
            return SendWithRawDataSet(Association(), id, response, HostileDataSet(""), tail);
        }
        if (answer.empty()) {
            move.DataSetType = DIMSE_DATASET_NULL;
            return DIMSE_sendMessageUsingMemoryData(Association(), id, &response, nullptr, nullptr, nullptr, nullptr);
        }
        move.DataSetType = DIMSE_DATASET_PRESENT;
        return SendWithRawDataSet(Association(), id, response, answer);
    }

    // The print classes: a film session, then a film box of one image box.
    OFCondition Create(T_DIMSE_N_CreateRQ& request, T_ASC_PresentationContextID id)
    {
        if (request.DataSetType != DIMSE_DATASET_NULL) {
            const OFCondition cond = ReadDataSet(id);
            if (cond.bad())
                return cond;
        }
        std::size_t count = 0;
        const std::string answer = TakeAnswer(count);
        const bool box = std::strcmp(request.AffectedSOPClassUID, UID_BasicFilmBoxSOPClass) == 0;
        T_DIMSE_Message response;
        std::memset(&response, 0, sizeof response);
        response.CommandField = DIMSE_N_CREATE_RSP;
        T_DIMSE_N_CreateRSP& create = response.msg.NCreateRSP;
        create.MessageIDBeingRespondedTo = request.MessageID;
        OFStandard::strlcpy(create.AffectedSOPClassUID, request.AffectedSOPClassUID, sizeof create.AffectedSOPClassUID);
        OFStandard::strlcpy(create.AffectedSOPInstanceUID, box ? "1.2.826.0.1.3680043.2.1125.77.2" : "1.2.826.0.1.3680043.2.1125.77.1",
                            sizeof create.AffectedSOPInstanceUID);
        create.opts = O_NCREATE_AFFECTEDSOPCLASSUID | O_NCREATE_AFFECTEDSOPINSTANCEUID;
        create.DimseStatus = STATUS_Success;
        const std::string tail = Tail();
        if (!tail.empty()) {
            create.DataSetType = DIMSE_DATASET_PRESENT;
            return SendWithRawDataSet(Association(), id, response, HostileDataSet(""), tail);
        }
        if (box && !answer.empty()) {
            create.DataSetType = DIMSE_DATASET_PRESENT;
            return SendWithRawDataSet(Association(), id, response, answer);
        }
        DcmDataset attributes;
        if (box) {
            DcmItem* item = nullptr;
            attributes.findOrCreateSequenceItem(DCM_ReferencedImageBoxSequence, item, -2);
            item->putAndInsertString(DCM_ReferencedSOPClassUID, UID_BasicGrayscaleImageBoxSOPClass);
            item->putAndInsertString(DCM_ReferencedSOPInstanceUID, "1.2.826.0.1.3680043.2.1125.77.3");
        }
        create.DataSetType = box ? DIMSE_DATASET_PRESENT : DIMSE_DATASET_NULL;
        return DIMSE_sendMessageUsingMemoryData(Association(), id, &response, nullptr, box ? &attributes : nullptr,
                                                nullptr, nullptr);
    }

    // N-SET and N-DELETE: success, no attributes.
    OFCondition Plain(T_DIMSE_Message& message, T_ASC_PresentationContextID id)
    {
        T_DIMSE_Message response;
        std::memset(&response, 0, sizeof response);
        if (message.CommandField == DIMSE_N_SET_RQ) {
            const OFCondition cond = ReadDataSet(id);
            if (cond.bad())
                return cond;
            response.CommandField = DIMSE_N_SET_RSP;
            response.msg.NSetRSP.MessageIDBeingRespondedTo = message.msg.NSetRQ.MessageID;
            response.msg.NSetRSP.DimseStatus = STATUS_Success;
            response.msg.NSetRSP.DataSetType = DIMSE_DATASET_NULL;
        } else {
            response.CommandField = DIMSE_N_DELETE_RSP;
            response.msg.NDeleteRSP.MessageIDBeingRespondedTo = message.msg.NDeleteRQ.MessageID;
            response.msg.NDeleteRSP.DimseStatus = STATUS_Success;
            response.msg.NDeleteRSP.DataSetType = DIMSE_DATASET_NULL;
        }
        return DIMSE_sendMessageUsingMemoryData(Association(), id, &response, nullptr, nullptr, nullptr, nullptr);
    }

    // N-ACTION: a print (answered with success) or a commitment request,
    // answered with success and then a report on the same association: the
    // answer's bytes, or a report that commits every instance asked for.
    OFCondition Action(T_DIMSE_N_ActionRQ& request, T_ASC_PresentationContextID id)
    {
        const bool commitment = std::strcmp(request.RequestedSOPClassUID, kStorageCommitmentSopClass) == 0;
        DcmDataset* asked = nullptr;
        OFCondition cond = EC_Normal;
        if (request.DataSetType != DIMSE_DATASET_NULL) {
            T_ASC_PresentationContextID dataId = id;
            cond = receiveDIMSEDataset(&dataId, &asked);
        }
        std::unique_ptr<DcmDataset> owned(asked);
        if (cond.bad())
            return cond;
        std::string reply;
        {
            std::lock_guard<std::mutex> lock(Lock);
            reply = ActionReply;
        }
        const std::string tail = Tail();
        if (commitment && !tail.empty() && ReportOnly.load()) {
            // The response is sound, the report after it hostile.
        } else if (commitment && (!reply.empty() || !tail.empty())) {
            T_DIMSE_Message response;
            std::memset(&response, 0, sizeof response);
            response.CommandField = DIMSE_N_ACTION_RSP;
            response.msg.NActionRSP.MessageIDBeingRespondedTo = request.MessageID;
            OFStandard::strlcpy(response.msg.NActionRSP.AffectedSOPClassUID, request.RequestedSOPClassUID,
                                sizeof response.msg.NActionRSP.AffectedSOPClassUID);
            response.msg.NActionRSP.DimseStatus = STATUS_Success;
            response.msg.NActionRSP.DataSetType = DIMSE_DATASET_PRESENT;
            return SendWithRawDataSet(Association(), id, response, reply.empty() ? HostileDataSet("") : reply, tail);
        }
        cond = sendACTIONResponse(id, request.MessageID, request.RequestedSOPClassUID,
                                  request.RequestedSOPInstanceUID, STATUS_Success);
        if (cond.bad() || !commitment)
            return cond;
        std::size_t count = 0;
        const std::string answer = TakeAnswer(count);
        T_DIMSE_Message report;
        std::memset(&report, 0, sizeof report);
        report.CommandField = DIMSE_N_EVENT_REPORT_RQ;
        T_DIMSE_N_EventReportRQ& event = report.msg.NEventReportRQ;
        event.MessageID = 1000;
        OFStandard::strlcpy(event.AffectedSOPClassUID, kStorageCommitmentSopClass, sizeof event.AffectedSOPClassUID);
        OFStandard::strlcpy(event.AffectedSOPInstanceUID, kStorageCommitmentSopInstance,
                            sizeof event.AffectedSOPInstanceUID);
        event.EventTypeID = 1;
        event.DataSetType = DIMSE_DATASET_PRESENT;
        if (!tail.empty()) {
            cond = SendWithRawDataSet(Association(), id, report, HostileDataSet(""), tail);
        } else if (!answer.empty()) {
            cond = SendWithRawDataSet(Association(), id, report, answer);
        } else {
            DcmDataset committed;
            OFString transaction;
            if (owned)
                owned->findAndGetOFString(DCM_TransactionUID, transaction);
            committed.putAndInsertString(DCM_TransactionUID, transaction.c_str());
            DcmItem* item = nullptr;
            for (int i = 0; owned && owned->findAndGetSequenceItem(DCM_ReferencedSOPSequence, item, i).good(); ++i) {
                OFString cls, uid;
                item->findAndGetOFString(DCM_ReferencedSOPClassUID, cls);
                item->findAndGetOFString(DCM_ReferencedSOPInstanceUID, uid);
                DcmItem* out = nullptr;
                committed.findOrCreateSequenceItem(DCM_ReferencedSOPSequence, out, -2);
                out->putAndInsertString(DCM_ReferencedSOPClassUID, cls.c_str());
                out->putAndInsertString(DCM_ReferencedSOPInstanceUID, uid.c_str());
            }
            cond = DIMSE_sendMessageUsingMemoryData(Association(), id, &report, nullptr, &committed, nullptr, nullptr);
        }
        if (cond.bad())
            return cond;
        RecordReportAnswer(Association());
        return EC_Normal;
    }

public:
    // Reads the answer to a report sent on ASSOC: its status and Error Comment.
    void RecordReportAnswer(T_ASC_Association* assoc)
    {
        T_ASC_PresentationContextID answerId = 0;
        T_DIMSE_Message answer;
        std::memset(&answer, 0, sizeof answer);
        DcmDataset* detail = nullptr;
        const OFCondition cond = DIMSE_receiveCommand(assoc, DIMSE_NONBLOCKING, 120, &answerId, &answer, &detail);
        std::unique_ptr<DcmDataset> owned(detail);
        OFString comment;
        if (owned)
            owned->findAndGetOFString(DCM_ErrorComment, comment);
        std::lock_guard<std::mutex> lock(Lock);
        LastReportComment = comment.c_str();
        LastReportStatus = cond.good() && answer.CommandField == DIMSE_N_EVENT_REPORT_RSP
                               ? answer.msg.NEventReportRSP.DimseStatus
                               : -1;
    }

private:
    mutable std::mutex Lock;
    std::condition_variable Changed;
    std::string Answer;
    std::string ActionReply;
    std::string CommandTail;
    std::size_t AnswerCount = 1;
    bool Hold = false;
    bool Await = false;
    std::atomic<bool> Sent{false};
    std::atomic<bool> Cancelled{false};
    std::atomic<int> LastReportStatus{-1};
    std::string LastReportComment;
};

// The peer listening on PORT as TITLE for the classes it serves, on a thread
// of its own until the object goes.
struct THostilePeerRunner {
    THostilePeerRunner(int port, const char* title)
    {
        DcmSCPConfig& cfg = peer.getConfig();
        cfg.setPort(static_cast<Uint16>(port));
        cfg.setAETitle(title);
        cfg.setConnectionBlockingMode(DUL_NOBLOCK);
        cfg.setConnectionTimeout(1);
        cfg.setDIMSEBlockingMode(DIMSE_NONBLOCKING);
        cfg.setDIMSETimeout(120);
        cfg.setHostLookupEnabled(OFFalse);
        OFList<OFString> syntaxes;
        syntaxes.push_back(UID_LittleEndianExplicitTransferSyntax);
        for (const char* sopClass :
             {UID_FINDStudyRootQueryRetrieveInformationModel, UID_FINDModalityWorklistInformationModel,
              UID_MOVEStudyRootQueryRetrieveInformationModel, UID_BasicGrayscalePrintManagementMetaSOPClass,
              kStorageCommitmentSopClass, UID_VerificationSOPClass})
            cfg.addPresentationContext(sopClass, syntaxes);
        ok = peer.openListenPort().good();
        if (ok)
            thread = std::thread([this] { peer.acceptAssociations(); });
    }
    ~THostilePeerRunner()
    {
        peer.Stop = true;
        peer.HoldFinal(false);
        if (thread.joinable())
            thread.join();
    }
    THostileAnswerPeer peer;
    std::thread thread;
    bool ok = false;
};

// Sends a commitment report whose data set is BYTES to our commitment port as
// an archive does, on an association of its own, COMMANDTAIL after the
// fields of its command; the status and Error Comment of the answer (-1:
// none came).
inline int SendRawReport(int port, const std::string& calledTitle, const std::string& bytes, std::string& comment,
                         const std::string& commandTail = std::string())
{
    DcmSCU scu;
    scu.setAETitle("HOSTILE");
    scu.setPeerHostName("127.0.0.1");
    scu.setPeerPort(static_cast<Uint16>(port));
    scu.setPeerAETitle(calledTitle.c_str());
    scu.setDIMSEBlockingMode(DIMSE_NONBLOCKING);
    scu.setDIMSETimeout(120);
    OFList<OFString> syntaxes;
    syntaxes.push_back(UID_LittleEndianExplicitTransferSyntax);
    scu.addPresentationContext(kStorageCommitmentSopClass, syntaxes, ASC_SC_ROLE_SCP);
    if (scu.initNetwork().bad() || scu.negotiateAssociation().bad())
        return -1;
    T_DIMSE_Message report;
    std::memset(&report, 0, sizeof report);
    report.CommandField = DIMSE_N_EVENT_REPORT_RQ;
    T_DIMSE_N_EventReportRQ& event = report.msg.NEventReportRQ;
    event.MessageID = 7;
    OFStandard::strlcpy(event.AffectedSOPClassUID, kStorageCommitmentSopClass, sizeof event.AffectedSOPClassUID);
    OFStandard::strlcpy(event.AffectedSOPInstanceUID, kStorageCommitmentSopInstance,
                        sizeof event.AffectedSOPInstanceUID);
    event.EventTypeID = 1;
    event.DataSetType = DIMSE_DATASET_PRESENT;
    const T_ASC_PresentationContextID id = scu.findAnyPresentationContextID(kStorageCommitmentSopClass, "");
    T_ASC_Association* assoc = DcmtkAssociationOf(scu);
    int status = -1;
    if (id != 0 && SendWithRawDataSet(assoc, id, report, bytes, commandTail).good()) {
        T_ASC_PresentationContextID answerId = 0;
        T_DIMSE_Message answer;
        std::memset(&answer, 0, sizeof answer);
        DcmDataset* detail = nullptr;
        const OFCondition cond = DIMSE_receiveCommand(assoc, DIMSE_NONBLOCKING, 120, &answerId, &answer, &detail);
        std::unique_ptr<DcmDataset> owned(detail);
        OFString text;
        if (owned)
            owned->findAndGetOFString(DCM_ErrorComment, text);
        comment = text.c_str();
        if (cond.good() && answer.CommandField == DIMSE_N_EVENT_REPORT_RSP)
            status = answer.msg.NEventReportRSP.DimseStatus;
    }
    if (status >= 0)
        scu.releaseAssociation();
    else
        scu.abortAssociation();
    return status;
}

}  // namespace peertest
