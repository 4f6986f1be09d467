#include "dicomnet/DcmtkNet.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dcdeftag.h"
#include "dcmtk/dcmdata/dcdict.h"
#include "dcmtk/dcmdata/dcfilefo.h"
#include "dcmtk/dcmdata/dcitem.h"
#include "dcmtk/dcmdata/dcsequen.h"
#include "dcmtk/dcmdata/dcuid.h"
#include "dcmtk/dcmdata/dcvrat.h"
#include "dcmtk/dcmnet/dcmtrans.h"
#include "dcmtk/dcmnet/diutil.h"
#include "dcmtk/dcmnet/dul.h"
#include "dcmtk/dcmnet/scp.h"
#include "dcmtk/dcmnet/scu.h"
#include "dcmtk/oflog/oflog.h"

#include "coretal/TextConversions.h"
#include "coretal/XmlTreeNode.h"
#include "dicom/DcmXmlInfo.h"
#include "image/dicom/DicomCharacterSet.h"
#include "dicomnet/DcmNetRefusal.h"
#include "dicomnet/DcmNetTask.h"

void DcmtkNoDelayUnlessSet() { setenv("TCP_NODELAY", "1", 0); }

void DcmtkQuiet()
{
    static const bool done = [] {
        OFLog::configure(OFLogger::FATAL_LOG_LEVEL);
        DcmtkNoDelayUnlessSet();
        return true;
    }();
    (void)done;
}

namespace {
void QuietToolkit() { DcmtkQuiet(); }

std::string Hex4(unsigned value)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", value);
    return text;
}

bool IsBinaryVR(DcmEVR vr)
{
    return vr == EVR_OB || vr == EVR_OW || vr == EVR_OF || vr == EVR_UN || vr == EVR_OD || vr == EVR_OL ||
           vr == EVR_ox || vr == EVR_px;
}

// Texts are decoded into UTF-8 by the item's Specific Character Set, or by
// the one its enclosing data set hands down.
void WriteItem(DcmItem& item, CXmlTreeNode& out, bool skipPixelData, const std::string& inheritedCharset)
{
    const std::string charset = DicomItemCharacterSet(item, inheritedCharset);
    for (unsigned long i = 0; i < item.card(); ++i) {
        DcmElement* element = item.getElement(i);
        if (!element)
            continue;
        const DcmTag& tag = element->getTag();
        if (skipPixelData && tag == DCM_PixelData)
            continue;
        const bool isSequence = element->ident() == EVR_SQ;
        tXmlTreeNodePtr node(new CXmlTreeNode(isSequence ? "dicom_sequence" : "dicom_tag"));
        node->AttributeValueRef("group") = Hex4(tag.getGTag());
        node->AttributeValueRef("element") = Hex4(tag.getETag());
        node->AttributeValueRef("name") = DcmTag(tag).getTagName();
        node->AttributeValueRef("vr") = DcmVR(element->ident()).getVRName();
        if (isSequence) {
            auto* sequence = static_cast<DcmSequenceOfItems*>(element);
            for (unsigned long k = 0; k < sequence->card(); ++k) {
                tXmlTreeNodePtr sub(new CXmlTreeNode("dicom_item"));
                WriteItem(*sequence->getItem(k), *sub, skipPixelData, charset);
                node->AddChildNode(sub);
            }
        } else if (IsBinaryVR(element->ident()) || tag == DCM_PixelData) {
            Uint8* bytes = nullptr;
            std::string text;
            if (element->ident() == EVR_OW || element->ident() == EVR_ox || element->ident() == EVR_px) {
                Uint16* words = nullptr;
                if (element->getUint16Array(words).good() && words) {
                    std::vector<std::uint8_t> raw(element->getLength());
                    for (std::size_t w = 0; w < raw.size() / 2; ++w) {
                        raw[2 * w] = static_cast<std::uint8_t>(words[w] & 0xFF);
                        raw[2 * w + 1] = static_cast<std::uint8_t>(words[w] >> 8);
                    }
                    DcmBytesToHexText(raw.data(), raw.size(), text);
                }
            } else if (element->getUint8Array(bytes).good() && bytes) {
                DcmBytesToHexText(bytes, element->getLength(), text);
            }
            if (!text.empty())
                node->SetCDataText(text);
        } else {
            OFString value;
            element->getOFStringArray(value);
            std::string text(value.c_str());
            text = IsDicomCharacterSetVR(element->ident()) ? DicomTextToUtf8(text, charset, element->ident())
                                                           : AnsiToUtf8(text);
            if (!text.empty())
                node->SetCDataText(text);
        }
        out.AddChildNode(node);
    }
}

void Configure(DcmSCU& scu, const TDcmNetSettings& config, const TDcmNetNode& node)
{
    QuietToolkit();
    const Uint32 timeout = static_cast<Uint32>(config.TimeoutSeconds > 0 ? config.TimeoutSeconds : 30);
    scu.setAETitle(config.AETitle.c_str());
    scu.setPeerHostName(node.Host.c_str());
    scu.setPeerPort(static_cast<Uint16>(node.Port));
    scu.setPeerAETitle(node.Title.c_str());
    scu.setACSETimeout(timeout);
    scu.setDIMSEBlockingMode(DIMSE_NONBLOCKING);
    scu.setDIMSETimeout(timeout);
    scu.setConnectionTimeout(static_cast<Sint32>(timeout));
    scu.setVerbosePCMode(OFFalse);
}

OFList<OFString> DefaultSyntaxes()
{
    OFList<OFString> syntaxes;
    syntaxes.push_back(UID_LittleEndianExplicitTransferSyntax);
    syntaxes.push_back(UID_LittleEndianImplicitTransferSyntax);
    return syntaxes;
}

TDcmNetStatus Fail(const std::string& what, const OFCondition& cond) { return {false, what + ": " + cond.text()}; }

// A rejected association says why: the peer's result, source and reason.
TDcmNetStatus FailAssociation(const TDcmNetSettings& config, const TDcmNetNode& node, const std::string& sopClass,
                              const OFCondition& cond)
{
    TDcmNetStatus status = Fail("Association", cond);
    if (cond == DUL_ASSOCIATIONREJECTED) {
        const std::string why = DescribeAssociationRejection(config, node, sopClass);
        if (!why.empty())
            status.Details += " (" + why + ")";
    }
    return status;
}

bool Cancelled(const std::atomic<bool>* cancelled) { return cancelled && cancelled->load(); }

// Socket time-outs follow the configuration, so that a peer that accepts the
// connection and then says nothing ends the wait.
void SetSocketTimeouts(const TDcmNetSettings& config)
{
    const Sint32 timeout = config.TimeoutSeconds > 0 ? config.TimeoutSeconds : 30;
    dcmSocketSendTimeout.set(timeout);
    dcmSocketReceiveTimeout.set(timeout);
    dcmConnectionTimeout.set(timeout);
}

}  // namespace

std::string DcmItemToXml(DcmItem& item, bool skipPixelData)
{
    CXmlTreeNode root("dicom_item");
    WriteItem(item, root, skipPixelData, std::string());
    return root.GetXml();
}

bool IsValidSopInstanceUid(const std::string& uid)
{
    if (uid.empty() || uid.size() > 64)
        return false;
    std::size_t start = 0;
    while (true) {
        const auto dot = uid.find('.', start);
        const std::string part = uid.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        if (part.empty() || (part.size() > 1 && part[0] == '0'))
            return false;
        for (char c : part)
            if (c < '0' || c > '9')
                return false;
        if (dot == std::string::npos)
            return true;
        start = dot + 1;
    }
}

TDcmNetStatus DcmtkEcho(const TDcmNetSettings& config, const TDcmNetNode& node, const std::atomic<bool>* cancelled)
{
    SetSocketTimeouts(config);
    DcmSCU scu;
    Configure(scu, config, node);
    OFList<OFString> syntaxes;
    syntaxes.push_back(UID_LittleEndianImplicitTransferSyntax);
    scu.addPresentationContext(UID_VerificationSOPClass, syntaxes);
    OFCondition cond = scu.initNetwork();
    if (cond.bad())
        return Fail("Network", cond);
    if (Cancelled(cancelled))
        return {false, "cancelled"};
    cond = scu.negotiateAssociation();
    if (cond.bad())
        return FailAssociation(config, node, UID_VerificationSOPClass, cond);
    cond = scu.sendECHORequest(0);
    if (cond.bad()) {
        scu.abortAssociation();
        return Fail("C-ECHO", cond);
    }
    scu.releaseAssociation();
    return {true, ""};
}

TDcmNetStatus DcmtkStoreDatasets(const TDcmNetSettings& config, const TDcmNetNode& node,
                                 const std::vector<DcmDataset*>& datasets, std::vector<int>& statuses,
                                 const std::atomic<bool>* cancelled,
                                 const std::function<void(std::size_t)>& answered)
{
    statuses.assign(datasets.size(), -1);
    if (datasets.empty())
        return {true, ""};
    SetSocketTimeouts(config);
    DcmSCU scu;
    Configure(scu, config, node);
    std::vector<std::string> classes;
    for (DcmDataset* dataset : datasets) {
        OFString sopClass;
        if (!dataset || dataset->findAndGetOFString(DCM_SOPClassUID, sopClass).bad() || sopClass.empty())
            return {false, "a data set has no SOP Class UID"};
        if (std::find(classes.begin(), classes.end(), sopClass.c_str()) == classes.end()) {
            classes.push_back(sopClass.c_str());
            scu.addPresentationContext(sopClass, DefaultSyntaxes());
        }
    }
    OFCondition cond = scu.initNetwork();
    if (cond.bad())
        return Fail("Network", cond);
    cond = scu.negotiateAssociation();
    if (cond.bad())
        return FailAssociation(config, node, classes.empty() ? std::string() : classes.front(), cond);
    for (std::size_t i = 0; i < datasets.size(); ++i) {
        if (Cancelled(cancelled)) {
            scu.abortAssociation();
            return {false, "cancelled"};
        }
        OFString sopClass;
        datasets[i]->findAndGetOFString(DCM_SOPClassUID, sopClass);
        const T_ASC_PresentationContextID id = scu.findAnyPresentationContextID(sopClass, "");
        if (id == 0) {
            scu.abortAssociation();
            return {false, std::string("No presentation context accepted for ") + sopClass.c_str()};
        }
        Uint16 status = 0;
        cond = scu.sendSTORERequest(id, "", datasets[i], status);
        if (cond.bad()) {
            scu.abortAssociation();
            return Fail("C-STORE", cond);
        }
        statuses[i] = status;
        if (answered)
            answered(i);
    }
    scu.releaseAssociation();
    return {true, ""};
}

TDcmNetStatus DcmtkFind(const TDcmNetSettings& config, const TDcmNetNode& node, const std::string& sopClass,
                        DcmDataset& identifier, std::vector<std::string>& answers, const std::atomic<bool>* cancelled)
{
    answers.clear();
    // The keys are UTF-8 texts: they go out in the set they declare.
    std::string charsetError;
    if (!EncodeDicomTexts(identifier, &charsetError))
        return {false, "C-FIND keys: " + charsetError};
    // Asked for as a return key: an answer without it would leave its names
    // in an unknown set.
    if (!identifier.tagExists(DCM_SpecificCharacterSet))
        identifier.insertEmptyElement(DCM_SpecificCharacterSet);
    SetSocketTimeouts(config);
    DcmSCU scu;
    Configure(scu, config, node);
    scu.addPresentationContext(sopClass.c_str(), DefaultSyntaxes());
    OFCondition cond = scu.initNetwork();
    if (cond.bad())
        return Fail("Network", cond);
    if (Cancelled(cancelled))
        return {false, "cancelled"};
    cond = scu.negotiateAssociation();
    if (cond.bad())
        return FailAssociation(config, node, sopClass, cond);
    const T_ASC_PresentationContextID id = scu.findAnyPresentationContextID(sopClass.c_str(), "");
    if (id == 0) {
        scu.abortAssociation();
        return {false, "No presentation context accepted for " + sopClass};
    }
    OFList<QRResponse*> responses;
    cond = scu.sendFINDRequest(id, &identifier, &responses);
    bool failed = cond.bad();
    std::string details = failed ? std::string("C-FIND: ") + cond.text() : std::string();
    for (QRResponse* response : responses) {
        if (response->m_dataset)
            answers.push_back(DcmItemToXml(*response->m_dataset, true));
        if (!failed && response->m_status != 0 && !DICOM_PENDING_STATUS(response->m_status)) {
            failed = true;
            details = "C-FIND status " + DescribeDimseStatus("C-FIND", response->m_status, response->m_statusDetail);
        }
        delete response;
    }
    if (failed) {
        scu.abortAssociation();
        return {false, details};
    }
    scu.releaseAssociation();
    return {true, ""};
}

TDcmNetStatus DcmtkMove(const TDcmNetSettings& config, const TDcmNetNode& node, const std::string& sopClass,
                        const std::string& destinationTitle, DcmDataset& identifier, int& completed,
                        const std::atomic<bool>* cancelled)
{
    completed = 0;
    SetSocketTimeouts(config);
    DcmSCU scu;
    Configure(scu, config, node);
    scu.addPresentationContext(sopClass.c_str(), DefaultSyntaxes());
    OFCondition cond = scu.initNetwork();
    if (cond.bad())
        return Fail("Network", cond);
    if (Cancelled(cancelled))
        return {false, "cancelled"};
    cond = scu.negotiateAssociation();
    if (cond.bad())
        return FailAssociation(config, node, sopClass, cond);
    const T_ASC_PresentationContextID id = scu.findAnyPresentationContextID(sopClass.c_str(), "");
    if (id == 0) {
        scu.abortAssociation();
        return {false, "No presentation context accepted for " + sopClass};
    }
    OFList<RetrieveResponse*> responses;
    cond = scu.sendMOVERequest(id, destinationTitle.c_str(), &identifier, &responses);
    bool failed = cond.bad();
    std::string details = failed ? std::string("C-MOVE: ") + cond.text() : std::string();
    for (RetrieveResponse* response : responses) {
        if (!DICOM_PENDING_STATUS(response->m_status)) {
            completed = response->m_numberOfCompletedSubops;
            if (!failed && response->m_status != 0) {
                failed = true;
                details =
                    "C-MOVE status " + DescribeDimseStatus("C-MOVE", response->m_status, response->m_statusDetail);
            }
        }
        delete response;
    }
    if (failed) {
        scu.abortAssociation();
        return {false, details};
    }
    scu.releaseAssociation();
    return {true, ""};
}

// ---- Storage SCP ----

namespace {
class TStoreScp : public DcmSCP {
public:
    TStoreScp(const TDcmNetSettings& config, std::atomic<bool>& stop, TDcmtkStorageScp* owner)
        : Config(config), StopFlag(stop), Owner(owner)
    {
    }
    std::function<void(const TDcmtkStorageScp::TReceived&)> Received;
    std::function<void(const std::string&, const std::string&)> Error;

protected:
    OFBool checkCalledAETitleAccepted(const OFString& calledAE) override
    {
        return calledAE == OFString(Config.AETitle.c_str());
    }
    void notifyAssociationRequest(const T_ASC_Parameters& params, DcmSCPActionType& desiredAction) override
    {
        DcmSCP::notifyAssociationRequest(params, desiredAction);
        // An SCP bound to the loopback address answers only loopback peers.
        const std::string& address = Config.StorageScpAddress;
        if (desiredAction == DCMSCP_ACTION_UNDEFINED &&
            (address == "127.0.0.1" || address == "localhost" || address == "::1")) {
            const std::string peer = params.DULparams.callingPresentationAddress;
            if (peer.rfind("127.", 0) != 0 && peer.rfind("localhost", 0) != 0 && peer.rfind("::1", 0) != 0)
                desiredAction = DCMSCP_ACTION_REFUSE_ASSOCIATION;
        }
    }
    OFBool stopAfterConnectionTimeout() override { return StopFlag.load(); }
    OFBool stopAfterCurrentAssociation() override { return StopFlag.load(); }

    OFCondition handleIncomingCommand(T_DIMSE_Message* message, const DcmPresentationContextInfo& info) override
    {
        if (message->CommandField == DIMSE_C_STORE_RQ) {
            T_DIMSE_C_StoreRQ& request = message->msg.CStoreRQ;
            DcmDataset* dataset = nullptr;
            OFCondition cond = receiveSTORERequest(request, info.presentationContextID, dataset);
            if (cond.bad()) {
                delete dataset;
                return cond;
            }
            Uint16 status = STATUS_STORE_Refused_OutOfResources;
            OFString uid;
            if (dataset && dataset->findAndGetOFString(DCM_SOPInstanceUID, uid).good() &&
                IsValidSopInstanceUid(uid.c_str()) && uid == OFString(request.AffectedSOPInstanceUID)) {
                status = Save(*dataset, request, info);
            } else {
                status = STATUS_STORE_Error_DataSetDoesNotMatchSOPClass;
                if (Error)
                    Error("A received object was refused.", "SOP Instance UID not valid");
            }
            delete dataset;
            return sendSTOREResponse(info.presentationContextID, request, status);
        }
        return DcmSCP::handleIncomingCommand(message, info);
    }

private:
    Uint16 Save(DcmDataset& dataset, const T_DIMSE_C_StoreRQ& request, const DcmPresentationContextInfo& info)
    {
        namespace fs = std::filesystem;
        OFString uid;
        dataset.findAndGetOFString(DCM_SOPInstanceUID, uid);
        const fs::path folder(Config.StorageScpFolder);
        const fs::path target = folder / (std::string(uid.c_str()) + ".dcm");
        const fs::path temporary = folder / ("." + std::string(uid.c_str()) + ".part");
        DcmFileFormat file(&dataset);
        OFCondition cond = file.validateMetaInfo(dataset.getOriginalXfer());
        file.getMetaInfo()->putAndInsertString(DCM_MediaStorageSOPClassUID, request.AffectedSOPClassUID);
        file.getMetaInfo()->putAndInsertString(DCM_MediaStorageSOPInstanceUID, uid.c_str());
        const E_TransferSyntax xfer =
            dataset.getOriginalXfer() == EXS_Unknown ? EXS_LittleEndianExplicit : dataset.getOriginalXfer();
        cond = file.saveFile(temporary.string().c_str(), xfer);
        std::error_code error;
        if (cond.good())
            fs::rename(temporary, target, error);
        if (cond.bad() || error) {
            fs::remove(temporary, error);
            if (Error)
                Error("A received object could not be saved.", cond.bad() ? cond.text() : error.message());
            return STATUS_STORE_Refused_OutOfResources;
        }
        if (Received)
            Received({target.string(), uid.c_str(), getPeerAETitle().c_str()});
        (void)info;
        return STATUS_Success;
    }

    TDcmNetSettings Config;
    std::atomic<bool>& StopFlag;
    TDcmtkStorageScp* Owner;
};
}  // namespace

struct TDcmtkStorageScp::TImpl {
    std::atomic<bool> Stop{false};
    std::unique_ptr<TStoreScp> Scp;
};

TDcmtkStorageScp::TDcmtkStorageScp(const TDcmNetSettings& config) : Config(config), Impl(std::make_unique<TImpl>()) {}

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
    QuietToolkit();
    Impl->Stop = false;
    Impl->Scp = std::make_unique<TStoreScp>(Config, Impl->Stop, this);
    Impl->Scp->Received = [this](const TReceived& received) {
        if (OnReceived)
            OnReceived(received);
    };
    Impl->Scp->Error = [this](const std::string& message, const std::string& text) {
        if (OnError)
            OnError(message, text);
    };
    DcmSCPConfig& cfg = Impl->Scp->getConfig();
    cfg.setPort(static_cast<Uint16>(Config.StorageScpPort));
    cfg.setAETitle(Config.AETitle.c_str());
    cfg.setRespondWithCalledAETitle(OFFalse);
    cfg.setConnectionBlockingMode(DUL_NOBLOCK);
    cfg.setConnectionTimeout(1);
    cfg.setDIMSEBlockingMode(DIMSE_NONBLOCKING);
    cfg.setDIMSETimeout(static_cast<Uint32>(Config.TimeoutSeconds));
    cfg.setACSETimeout(static_cast<Uint32>(Config.TimeoutSeconds));
    cfg.setHostLookupEnabled(OFFalse);
    OFList<OFString> syntaxes;
    syntaxes.push_back(UID_LittleEndianExplicitTransferSyntax);
    syntaxes.push_back(UID_BigEndianExplicitTransferSyntax);
    syntaxes.push_back(UID_LittleEndianImplicitTransferSyntax);
    cfg.addPresentationContext(UID_VerificationSOPClass, syntaxes);
    for (int i = 0; i < numberOfDcmAllStorageSOPClassUIDs; ++i)
        cfg.addPresentationContext(dcmAllStorageSOPClassUIDs[i], syntaxes);
    OFCondition cond = Impl->Scp->openListenPort();
    if (cond.bad()) {
        details = std::string("listen: ") + cond.text();
        Impl->Scp.reset();
        return false;
    }
    Running = true;
    Thread = std::thread([this] {
        Impl->Scp->acceptAssociations();
        Running = false;
    });
    return true;
}

void TDcmtkStorageScp::Stop()
{
    Impl->Stop = true;
    if (Thread.joinable())
        Thread.join();
    Impl->Scp.reset();
    Running = false;
}

// ---- Verification object ----

TDcmtkVerificationObject::TDcmtkVerificationObject(std::function<TDcmNetSettings()> config) : Config(std::move(config)) {}

bool TDcmtkVerificationObject::Verify(const std::string& host, long port, const std::string& applicationTitle,
                                      long /*mode*/, long timeoutSeconds)
{
    TDcmNetSettings config = Config ? Config() : TDcmNetSettings();
    if (timeoutSeconds > 0)
        config.TimeoutSeconds = static_cast<int>(timeoutSeconds);
    const TDcmNetNode node{applicationTitle, host, static_cast<int>(port)};
    auto details = std::make_shared<std::string>();
    const bool ok = TDcmNetTask::Run("Verification", [config, node, details](const std::atomic<bool>& cancelled) {
        const TDcmNetStatus status = DcmtkEcho(config, node, &cancelled);
        *details = status.Details;
        return status.Ok;
    });
    if (OnOutcome)
        OnOutcome(ok, ok ? "Verification succeeded." : "Verification failed. " + *details);
    return ok;
}
