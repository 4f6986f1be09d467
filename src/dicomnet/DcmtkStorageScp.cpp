#include "dicomnet/DcmtkStorageScp.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dcdeftag.h"
#include "dcmtk/dcmdata/dcfilefo.h"
#include "dcmtk/dcmdata/dcmetinf.h"
#include "dcmtk/dcmdata/dcostrma.h"
#include "dcmtk/dcmdata/dcuid.h"
#include "dcmtk/dcmdata/dcxfer.h"
#include "dcmtk/dcmnet/assoc.h"
#include "dcmtk/dcmnet/dcmlayer.h"
#include "dcmtk/dcmnet/dcmtrans.h"
#include "dcmtk/dcmnet/dimse.h"
#include "dcmtk/dcmnet/diutil.h"
#include "dcmtk/dcmnet/dul.h"

#include "dicomnet/DcmtkNet.h"

namespace {

using ScpClock = std::chrono::steady_clock;

// ---- Connections with deadlines ----

class TScpDeadlineConnection;

// The open connections of one SCP, so that Stop can end them; each connection
// enters on creation and leaves when DCMTK deletes it.
struct TScpRegistry {
    std::mutex Lock;
    std::set<TScpDeadlineConnection*> Open;
    std::atomic<bool> Stop{false};
    int ArtimSeconds = 30;
};

// A TCP connection whose reads end at a deadline the association's worker
// moves along (request, command, whole association). A read that would pass
// it fails, so a peer that trickles bytes cannot hold the worker longer than
// its deadline; Stop shuts the socket down, which ends any wait at once.
class TScpDeadlineConnection : public DcmTCPConnection {
public:
    TScpDeadlineConnection(DcmNativeSocketType socket, ScpClock::time_point deadline, TScpRegistry& registry);
    ~TScpDeadlineConnection() override;

    void SetDeadline(ScpClock::time_point deadline) { Deadline = deadline.time_since_epoch().count(); }
    void ShutDown() { ::shutdown(Socket, SHUT_RDWR); }

    ssize_t read(void* buf, size_t nbyte) override
    {
        if (!WaitReadable(-1)) {
            errno = ETIMEDOUT;
            return -1;
        }
        return DcmTCPConnection::read(buf, nbyte);
    }

    OFBool networkDataAvailable(int timeout) override
    {
        // Past the deadline the next read reports the failure.
        if (Remaining().count() <= 0)
            return OFTrue;
        return WaitReadable(timeout) ? OFTrue : OFFalse;
    }

private:
    ScpClock::time_point DeadlinePoint() const { return ScpClock::time_point{ScpClock::duration(Deadline.load())}; }
    std::chrono::milliseconds Remaining() const
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(DeadlinePoint() - ScpClock::now());
    }

    // Waits until data (or the peer's end) can be read: up to timeoutSeconds
    // (-1: no bound of its own) and never past the deadline. The socket is
    // looked at at least once, also with a time-out of 0.
    bool WaitReadable(int timeoutSeconds)
    {
        const auto limit = timeoutSeconds < 0 ? ScpClock::time_point::max()
                                              : ScpClock::now() + std::chrono::seconds(timeoutSeconds);
        while (true) {
            const auto now = ScpClock::now();
            const auto deadline = DeadlinePoint();
            if (now >= deadline)
                return false;
            const auto until = std::min(limit, deadline);
            const long long wait =
                until > now ? std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count() + 1 : 0;
            pollfd entry{Socket, POLLIN, 0};
            const int result = ::poll(&entry, 1, static_cast<int>(std::min<long long>(wait, 1000)));
            if (result > 0 || (result < 0 && errno != EINTR))
                return true;  // data, the peer's end or an error: the read tells which
            if (ScpClock::now() >= until)
                return false;
        }
    }

    DcmNativeSocketType Socket;
    std::atomic<ScpClock::rep> Deadline;
    TScpRegistry& Registry;
};

// Hands every accepted socket to a deadline connection and keeps the open ones,
// so that Stop can end them.
class TScpTransportLayer : public DcmTransportLayer {
public:
    explicit TScpTransportLayer(TScpRegistry& registry) : Registry(registry) {}
    DcmTransportConnection* createConnection(DcmNativeSocketType openSocket, OFBool /*useSecureLayer*/) override
    {
        // The request must arrive in full within the time-out (ARTIM).
        return new TScpDeadlineConnection(openSocket,
                                          ScpClock::now() + std::chrono::seconds(Registry.ArtimSeconds), Registry);
    }

private:
    TScpRegistry& Registry;
};

TScpDeadlineConnection::TScpDeadlineConnection(DcmNativeSocketType socket, ScpClock::time_point deadline,
                                               TScpRegistry& registry)
    : DcmTCPConnection(socket), Socket(socket), Deadline(deadline.time_since_epoch().count()), Registry(registry)
{
    std::lock_guard<std::mutex> lock(Registry.Lock);
    Registry.Open.insert(this);
    if (Registry.Stop.load())
        ShutDown();
}

TScpDeadlineConnection::~TScpDeadlineConnection()
{
    std::lock_guard<std::mutex> lock(Registry.Lock);
    Registry.Open.erase(this);
}

}  // namespace

struct TDcmtkStorageScp::TImpl {
    TDcmNetSettings Config;
    TScpRegistry Registry;
    std::atomic<bool>& Stop = Registry.Stop;
    std::atomic<unsigned long> Counter{0};
    T_ASC_Network* Network = nullptr;
    std::unique_ptr<DcmTransportLayer> Layer;
    std::mutex CallbackLock;
    std::function<void(const TReceived&)> Received;
    std::function<void(const std::string&, const std::string&)> Error;
    std::function<void(const std::string&)> Log;

    void ReportError(const std::string& message, const std::string& details)
    {
        std::lock_guard<std::mutex> lock(CallbackLock);
        if (Error)
            Error(message, details);
    }
    void ReportLog(const std::string& message)
    {
        std::lock_guard<std::mutex> lock(CallbackLock);
        if (Log)
            Log(message);
    }
    void ReportReceived(const TReceived& received)
    {
        std::lock_guard<std::mutex> lock(CallbackLock);
        if (Received)
            Received(received);
    }
    int TimeoutSeconds() const { return Config.TimeoutSeconds > 0 ? Config.TimeoutSeconds : 30; }

    void Serve();
    void HandleAssociation(T_ASC_Association* assoc);
    bool Negotiate(T_ASC_Association* assoc);
    OFCondition HandleStore(T_ASC_Association* assoc, T_ASC_PresentationContextID presId,
                            T_DIMSE_C_StoreRQ& request);
};

namespace {

// ---- Writing a received data set as it arrives ----

// Writes to a file until the size limit; past it the bytes are counted and
// dropped, so that the rest of the data set is still read off the association
// and the peer gets a proper refusal instead of an abort.
class TScpLimitedFileSink : public DcmConsumer {
public:
    TScpLimitedFileSink(std::FILE* file, long long limit) : File(file), Limit(limit) {}
    OFBool good() const override { return Status.good(); }
    OFCondition status() const override { return Status; }
    OFBool isFlushed() const override { return OFTrue; }
    offile_off_t avail() const override { return 1 << 20; }
    offile_off_t write(const void* buf, offile_off_t buflen) override
    {
        Total += buflen;
        if (TooLarge())
            return buflen;
        if (std::fwrite(buf, 1, static_cast<size_t>(buflen), File) != static_cast<size_t>(buflen))
            Status = EC_InvalidStream;  // a disk error: the object is refused
        return buflen;
    }
    void flush() override {}
    bool TooLarge() const { return Limit > 0 && Total > Limit; }
    bool WriteFailed() const { return Status.bad(); }

private:
    std::FILE* File;
    long long Limit;
    long long Total = 0;
    OFCondition Status = EC_Normal;
};

class TScpLimitedFileStream : public DcmOutputStream {
public:
    explicit TScpLimitedFileStream(TScpLimitedFileSink* sink) : DcmOutputStream(sink) {}
};

// The file meta information of a received object, written ahead of its data set.
OFCondition WriteScpMetaHeader(DcmOutputStream& stream, const T_DIMSE_C_StoreRQ& request, const char* transferSyntax,
                               const char* callingTitle, const char* calledTitle)
{
    DcmFileFormat fileFormat;
    DcmMetaInfo* meta = fileFormat.getMetaInfo();
    DcmDataset* dataset = fileFormat.getDataset();
    dataset->putAndInsertString(DCM_SOPClassUID, request.AffectedSOPClassUID);
    dataset->putAndInsertString(DCM_SOPInstanceUID, request.AffectedSOPInstanceUID);
    const DcmXfer xfer(transferSyntax);
    OFCondition cond = fileFormat.validateMetaInfo(xfer.getXfer());
    if (cond.bad())
        return cond;
    meta->putAndInsertString(DCM_SourceApplicationEntityTitle, callingTitle);
    meta->putAndInsertString(DCM_ReceivingApplicationEntityTitle, calledTitle);
    cond = meta->computeGroupLengthAndPadding(EGL_recalcGL, EPD_noChange, EXS_LittleEndianExplicit,
                                              EET_ExplicitLength);
    if (cond.bad())
        return cond;
    meta->transferInit();
    cond = meta->write(stream, EXS_LittleEndianExplicit, EET_ExplicitLength, nullptr);
    meta->transferEnd();
    return cond;
}

std::string ScpContextResult(T_ASC_P_ResultReason reason)
{
    switch (reason) {
    case ASC_P_USERREJECTION: return "user rejection";
    case ASC_P_NOREASON: return "no reason";
    case ASC_P_ABSTRACTSYNTAXNOTSUPPORTED: return "abstract syntax not supported";
    case ASC_P_TRANSFERSYNTAXESNOTSUPPORTED: return "none of the proposed transfer syntaxes is supported";
    default: return "not negotiated";
    }
}

std::string ScpSyntaxName(const char* uid)
{
    const char* name = dcmFindNameOfUID(uid, nullptr);
    return name ? std::string(name) + " (" + uid + ")" : std::string(uid);
}

bool IsLoopbackBinding(const std::string& address)
{
    return address == "127.0.0.1" || address == "localhost" || address == "::1";
}

bool IsLoopbackPeer(const std::string& peer)
{
    return peer.rfind("127.", 0) == 0 || peer.rfind("localhost", 0) == 0 || peer.rfind("::1", 0) == 0;
}

}  // namespace

std::vector<std::string> TDcmtkStorageScp::StorageTransferSyntaxes()
{
    // Uncompressed first; then every encapsulated syntax whose pixel data is
    // part of the data set (referenced pixel data is not kept, nor private
    // syntaxes).
    std::vector<std::string> syntaxes = {UID_LittleEndianExplicitTransferSyntax, UID_LittleEndianImplicitTransferSyntax,
                                         UID_BigEndianExplicitTransferSyntax,
                                         UID_DeflatedExplicitVRLittleEndianTransferSyntax};
    for (int value = EXS_JPEGProcess1; value <= EXS_HEVCMain10ProfileLevel5_1; ++value) {
        const auto syntax = static_cast<E_TransferSyntax>(value);
        if (syntax == EXS_DeflatedLittleEndianExplicit || syntax == EXS_JPIPReferenced ||
            syntax == EXS_JPIPReferencedDeflate)
            continue;
        const DcmXfer xfer(syntax);
        const char* uid = xfer.getXferID();
        if (uid && *uid && std::find(syntaxes.begin(), syntaxes.end(), uid) == syntaxes.end())
            syntaxes.push_back(uid);
    }
    return syntaxes;
}

bool TDcmtkStorageScp::TImpl::Negotiate(T_ASC_Association* assoc)
{
    T_ASC_Parameters* params = assoc->params;
    const std::string calling = params->DULparams.callingAPTitle;
    const std::string called = params->DULparams.calledAPTitle;
    const std::string peer = params->DULparams.callingPresentationAddress;
    T_ASC_RejectParameters reject{ASC_RESULT_REJECTEDPERMANENT, ASC_SOURCE_SERVICEUSER, ASC_REASON_SU_NOREASON};
    std::string why;
    if (called != Config.AETitle) {
        reject.reason = ASC_REASON_SU_CALLEDAETITLENOTRECOGNIZED;
        why = "called title \"" + called + "\" is not ours";
    } else if (IsLoopbackBinding(Config.StorageScpAddress) && !IsLoopbackPeer(peer)) {
        // An SCP bound to the loopback address answers only loopback peers.
        why = "peer " + peer + " is not on this machine";
    } else if (Stop.load()) {
        reject.result = ASC_RESULT_REJECTEDTRANSIENT;
        reject.source = ASC_SOURCE_SERVICEPROVIDER_PRESENTATION_RELATED;
        reject.reason = ASC_REASON_SP_PRES_TEMPORARYCONGESTION;
        why = "the SCP is stopping";
    }
    if (!why.empty()) {
        ASC_rejectAssociation(assoc, &reject);
        ReportError("An association was refused.", "from " + calling + " at " + peer + ": " + why);
        return false;
    }

    // Each proposed context on its own against the full lists: verification
    // in the uncompressed syntaxes, every storage class in every storage syntax.
    static const std::vector<std::string> storageSyntaxes = TDcmtkStorageScp::StorageTransferSyntaxes();
    std::vector<const char*> storageSyntaxPointers;
    for (const auto& uid : storageSyntaxes)
        storageSyntaxPointers.push_back(uid.c_str());
    const char* echoSyntaxes[] = {UID_LittleEndianExplicitTransferSyntax, UID_LittleEndianImplicitTransferSyntax,
                                  UID_BigEndianExplicitTransferSyntax};
    const char* echoClasses[] = {UID_VerificationSOPClass};
    OFCondition cond = ASC_acceptContextsWithPreferredTransferSyntaxes(params, echoClasses, 1, echoSyntaxes, 3);
    if (cond.good())
        cond = ASC_acceptContextsWithPreferredTransferSyntaxes(
            params, const_cast<const char**>(dcmAllStorageSOPClassUIDs), numberOfDcmAllStorageSOPClassUIDs,
            storageSyntaxPointers.data(), static_cast<int>(storageSyntaxPointers.size()));
    if (cond.bad()) {
        ReportError("An association could not be negotiated.", cond.text());
        ASC_abortAssociation(assoc);
        return false;
    }
    const int count = ASC_countPresentationContexts(params);
    for (int i = 0; i < count; ++i) {
        T_ASC_PresentationContext context;
        if (ASC_getPresentationContext(params, i, &context).bad() || context.resultReason == ASC_P_ACCEPTANCE)
            continue;
        std::string proposed;
        for (int k = 0; k < context.transferSyntaxCount; ++k)
            proposed += (k ? ", " : "") + ScpSyntaxName(context.proposedTransferSyntaxes[k]);
        const bool known = dcmIsaStorageSOPClassUID(context.abstractSyntax, ESSC_All) ||
                           std::strcmp(context.abstractSyntax, UID_VerificationSOPClass) == 0;
        const T_ASC_P_ResultReason reason = context.resultReason == ASC_P_NOTYETNEGOTIATED && !known
                                                ? ASC_P_ABSTRACTSYNTAXNOTSUPPORTED
                                                : context.resultReason;
        ReportLog("Presentation context " + std::to_string(context.presentationContextID) + " from " + calling +
                  " refused: " + ScpContextResult(reason) + "; abstract syntax " +
                  ScpSyntaxName(context.abstractSyntax) + ", transfer syntaxes " + proposed);
    }
    cond = ASC_acknowledgeAssociation(assoc);
    if (cond.bad()) {
        ReportError("An association could not be acknowledged.", cond.text());
        return false;
    }
    return true;
}

OFCondition TDcmtkStorageScp::TImpl::HandleStore(T_ASC_Association* assoc, T_ASC_PresentationContextID presId,
                                                 T_DIMSE_C_StoreRQ& request)
{
    namespace fs = std::filesystem;
    const std::string uid = request.AffectedSOPInstanceUID;
    T_DIMSE_C_StoreRSP response{};
    response.MessageIDBeingRespondedTo = request.MessageID;
    OFStandard::strlcpy(response.AffectedSOPClassUID, request.AffectedSOPClassUID, sizeof response.AffectedSOPClassUID);
    OFStandard::strlcpy(response.AffectedSOPInstanceUID, request.AffectedSOPInstanceUID,
                        sizeof response.AffectedSOPInstanceUID);
    response.opts = O_STORE_AFFECTEDSOPCLASSUID | O_STORE_AFFECTEDSOPINSTANCEUID;
    response.DataSetType = DIMSE_DATASET_NULL;
    DcmDataset detail;
    auto respond = [&](Uint16 status, const std::string& comment) {
        response.DimseStatus = status;
        DcmDataset* statusDetail = nullptr;
        if (!comment.empty()) {
            detail.putAndInsertString(DCM_ErrorComment, comment.substr(0, 64).c_str());
            statusDetail = &detail;
        }
        return DIMSE_sendStoreResponse(assoc, presId, &request, &response, statusDetail);
    };

    if (!IsValidSopInstanceUid(uid)) {
        DIC_UL bytes = 0, pdvs = 0;
        const OFCondition cond = DIMSE_ignoreDataSet(assoc, DIMSE_NONBLOCKING, TimeoutSeconds(), &bytes, &pdvs);
        if (cond.bad())
            return cond;
        ReportError("A received object was refused.", "SOP Instance UID not valid: " + uid);
        return respond(STATUS_STORE_Error_CannotUnderstand, "SOP Instance UID not valid");
    }

    T_ASC_PresentationContext context;
    if (ASC_findAcceptedPresentationContext(assoc->params, presId, &context).bad())
        return DIMSE_BADCOMMANDTYPE;

    const fs::path folder(Config.StorageScpFolder);
    const fs::path target = folder / (uid + ".dcm");
    const fs::path temporary =
        folder / ("." + uid + "." + std::to_string(::getpid()) + "-" + std::to_string(++Counter) + ".part");
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) {
        DIC_UL bytes = 0, pdvs = 0;
        const OFCondition cond = DIMSE_ignoreDataSet(assoc, DIMSE_NONBLOCKING, TimeoutSeconds(), &bytes, &pdvs);
        if (cond.bad())
            return cond;
        ReportError("A received object could not be saved.", temporary.string() + ": " + std::strerror(errno));
        return respond(STATUS_STORE_Refused_OutOfResources, "cannot create the file");
    }
    TScpLimitedFileSink sink(file, Config.StorageScpMaxObjectBytes);
    std::error_code error;
    OFCondition cond;
    {
        TScpLimitedFileStream stream(&sink);
        cond = WriteScpMetaHeader(stream, request, context.acceptedTransferSyntax, assoc->params->DULparams.callingAPTitle,
                                  assoc->params->DULparams.calledAPTitle);
        if (cond.good()) {
            T_ASC_PresentationContextID dataId = presId;
            cond = DIMSE_receiveDataSetInFile(assoc, DIMSE_NONBLOCKING, TimeoutSeconds(), &dataId, &stream, nullptr,
                                              nullptr);
        } else {
            // The data set must still be read off the association.
            DIC_UL bytes = 0, pdvs = 0;
            const OFCondition ignored =
                DIMSE_ignoreDataSet(assoc, DIMSE_NONBLOCKING, TimeoutSeconds(), &bytes, &pdvs);
            if (ignored.bad()) {
                std::fclose(file);
                fs::remove(temporary, error);
                return ignored;
            }
        }
        stream.flush();
    }
    const bool closed = std::fclose(file) == 0;
    if (cond.bad() && cond.module() == OFM_dcmnet) {
        // The association itself failed mid-object: nothing to answer.
        fs::remove(temporary, error);
        ReportError("A received object was lost.", uid + ": " + cond.text());
        return cond;
    }
    if (sink.TooLarge()) {
        fs::remove(temporary, error);
        const std::string limit = std::to_string(Config.StorageScpMaxObjectBytes);
        ReportError("A received object was refused.", uid + " is larger than the maximum of " + limit + " bytes");
        return respond(STATUS_STORE_Refused_OutOfResources, "object larger than " + limit + " bytes");
    }
    if (cond.bad() || sink.WriteFailed() || !closed) {
        fs::remove(temporary, error);
        ReportError("A received object could not be saved.",
                    uid + ": " + (cond.bad() ? std::string(cond.text()) : std::string("write error")));
        return respond(STATUS_STORE_Refused_OutOfResources, "cannot write the file");
    }

    // The object as written must hold what the request announced; large
    // values stay on disk while it is checked.
    DcmFileFormat check;
    OFString sopInstance;
    OFString sopClass;
    const OFCondition read = check.loadFile(temporary.c_str(), EXS_Unknown, EGL_noChange, 1024);
    if (read.bad()) {
        // Not a mismatch: the data set itself cannot be read (a length past
        // its end, a value cut short).
        fs::remove(temporary, error);
        ReportError("A received object was refused.", uid + ": the data set cannot be read (" + read.text() + ")");
        return respond(STATUS_STORE_Error_CannotUnderstand, "data set cannot be read");
    }
    if (check.getDataset()->findAndGetOFString(DCM_SOPInstanceUID, sopInstance).bad() ||
        sopInstance != OFString(uid.c_str()) || check.getDataset()->findAndGetOFString(DCM_SOPClassUID, sopClass).bad() ||
        sopClass != OFString(request.AffectedSOPClassUID)) {
        fs::remove(temporary, error);
        ReportError("A received object was refused.",
                    uid + ": the data set does not match the request (SOP Class or Instance UID)");
        return respond(STATUS_STORE_Error_DataSetDoesNotMatchSOPClass, "data set does not match the request");
    }
    fs::rename(temporary, target, error);
    if (error) {
        fs::remove(temporary, error);
        ReportError("A received object could not be saved.", target.string() + ": " + error.message());
        return respond(STATUS_STORE_Refused_OutOfResources, "cannot rename the file");
    }
    ReportReceived({target.string(), uid, assoc->params->DULparams.callingAPTitle});
    return respond(STATUS_Success, "");
}

void TDcmtkStorageScp::TImpl::HandleAssociation(T_ASC_Association* assoc)
{
    auto* connection =
        dynamic_cast<TScpDeadlineConnection*>(DUL_getTransportConnection(assoc->DULassociation));
    const auto overall = ScpClock::now() + std::chrono::seconds(std::max(1, Config.StorageScpAssociationSeconds));
    if (!Negotiate(assoc))
        return;
    const std::string calling = assoc->params->DULparams.callingAPTitle;
    OFCondition cond = EC_Normal;
    while (cond.good() && !Stop.load()) {
        // The next command must arrive in full within the time-out.
        if (connection)
            connection->SetDeadline(std::min(overall, ScpClock::now() + std::chrono::seconds(TimeoutSeconds())));
        T_ASC_PresentationContextID presId = 0;
        T_DIMSE_Message message;
        std::memset(&message, 0, sizeof message);
        cond = DIMSE_receiveCommand(assoc, DIMSE_NONBLOCKING, TimeoutSeconds(), &presId, &message, nullptr);
        if (cond.bad())
            break;
        // The data set may take as long as the association may last.
        if (connection)
            connection->SetDeadline(overall);
        switch (message.CommandField) {
        case DIMSE_C_ECHO_RQ:
            cond = DIMSE_sendEchoResponse(assoc, presId, &message.msg.CEchoRQ, STATUS_Success, nullptr);
            break;
        case DIMSE_C_STORE_RQ:
            cond = HandleStore(assoc, presId, message.msg.CStoreRQ);
            break;
        default:
            ReportError("An association was aborted.",
                        calling + " sent a command the storage SCP does not serve (" +
                            std::to_string(static_cast<unsigned>(message.CommandField)) + ")");
            cond = DIMSE_BADCOMMANDTYPE;
            break;
        }
    }
    if (cond == DUL_PEERREQUESTEDRELEASE) {
        ASC_acknowledgeRelease(assoc);
    } else if (cond == DUL_PEERABORTEDASSOCIATION) {
        // nothing more to say
    } else {
        if (!Stop.load() && cond.bad() && cond != DIMSE_BADCOMMANDTYPE)
            ReportError("An association was aborted.", "with " + calling + ": " + cond.text());
        ASC_abortAssociation(assoc);
    }
}

void TDcmtkStorageScp::TImpl::Serve()
{
    while (!Stop.load()) {
        T_ASC_Association* assoc = nullptr;
        // Every worker waits on the shared listening socket; the one whose
        // accept wins reads the request, the others find nothing and wait again.
        const OFCondition cond =
            ASC_receiveAssociation(Network, &assoc, ASC_DEFAULTMAXPDU, nullptr, nullptr, OFFalse, DUL_NOBLOCK, 1);
        const bool connected = assoc && assoc->DULassociation && DUL_getTransportConnection(assoc->DULassociation);
        if (cond.good() && assoc) {
            HandleAssociation(assoc);
        } else if (cond != DUL_NOASSOCIATIONREQUEST && connected && !Stop.load()) {
            // A connection that did not bring a valid request in time.
            ReportError("An association request was not received.", cond.text());
        } else if (cond != DUL_NOASSOCIATIONREQUEST && !connected) {
            // Another worker took the connection, or accept itself failed
            // (out of descriptors): a short pause keeps a lasting failure
            // from spinning every worker.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (assoc) {
            ASC_dropSCPAssociation(assoc);
            ASC_destroyAssociation(&assoc);
        }
    }
}

TDcmtkStorageScp::TDcmtkStorageScp(const TDcmNetSettings& config) : Config(config), Impl(std::make_shared<TImpl>()) {}

TDcmtkStorageScp::~TDcmtkStorageScp() { Stop(); }

bool TDcmtkStorageScp::Start(std::string& details)
{
    if (Running)
        return true;
    if (Config.StorageScpPort <= 0 || Config.StorageScpPort > 65535) {
        details = "no storage SCP port configured";
        return false;
    }
    std::error_code error;
    if (Config.StorageScpFolder.empty() || !std::filesystem::is_directory(Config.StorageScpFolder, error)) {
        details = "storage SCP folder missing: " + Config.StorageScpFolder;
        return false;
    }
    DcmtkQuiet();
    Impl = std::make_shared<TImpl>();
    Impl->Config = Config;
    Impl->Received = [this](const TReceived& received) {
        if (OnReceived)
            OnReceived(received);
    };
    Impl->Error = [this](const std::string& message, const std::string& text) {
        if (OnError)
            OnError(message, text);
    };
    Impl->Log = [this](const std::string& message) {
        if (OnLog)
            OnLog(message);
    };
    OFCondition cond = ASC_initializeNetwork(NET_ACCEPTOR, Config.StorageScpPort, Impl->TimeoutSeconds(), &Impl->Network);
    if (cond.bad()) {
        details = std::string("listen: ") + cond.text();
        Impl->Network = nullptr;
        return false;
    }
    Impl->Registry.ArtimSeconds = Impl->TimeoutSeconds();
    Impl->Layer = std::make_unique<TScpTransportLayer>(Impl->Registry);
    cond = ASC_setTransportLayer(Impl->Network, Impl->Layer.get(), 0);
    if (cond.bad()) {
        details = std::string("listen: ") + cond.text();
        ASC_dropNetwork(&Impl->Network);
        return false;
    }
    // Workers that lose the race for a connection must not block in accept.
    const DcmNativeSocketType listenSocket = DUL_networkSocket(Impl->Network->network);
    const int flags = ::fcntl(listenSocket, F_GETFL, 0);
    if (flags < 0 || ::fcntl(listenSocket, F_SETFL, flags | O_NONBLOCK) < 0) {
        details = std::string("listen: ") + std::strerror(errno);
        ASC_dropNetwork(&Impl->Network);
        return false;
    }
    Running = true;
    const int workers = std::max(1, Config.StorageScpMaxAssociations);
    for (int i = 0; i < workers; ++i)
        Workers.emplace_back([impl = Impl] { impl->Serve(); });
    return true;
}

void TDcmtkStorageScp::Stop()
{
    if (!Impl)
        return;
    Impl->Stop = true;
    {
        std::lock_guard<std::mutex> lock(Impl->Registry.Lock);
        for (TScpDeadlineConnection* connection : Impl->Registry.Open)
            connection->ShutDown();
    }
    for (auto& worker : Workers)
        if (worker.joinable())
            worker.join();
    Workers.clear();
    if (Impl->Network)
        ASC_dropNetwork(&Impl->Network);
    Impl->Network = nullptr;
    Running = false;
}
