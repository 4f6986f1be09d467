/*
 * Runs DICOM client requests over DCMTK (echo, store, query, retrieve) and turns data sets into
 * XML. A request sets the time-outs, configures an SCU, proposes contexts, creates the network,
 * negotiates, exchanges messages, then releases the association or aborts it, and reports a status
 * with a text. Query and retrieve share an SCU that takes response data sets off the association
 * checked; the stores use one that keeps the peer's status detail. Where a request can be
 * cancelled, a flag is polled between steps, so a wait already begun is not cut short by it.
 */
#include "dicomnet/DcmtkNet.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
#include "image/dicom/DicomLibraryCall.h"
#include "dicomnet/DcmNetRefusal.h"
#include "dicomnet/DcmNetTask.h"
#include "dicomnet/DcmtkCommandCheck.h"
#include "dicomnet/DcmtkPeerDataSet.h"

// The last argument 0 leaves a value already in the environment as it is.
void DcmtkNoDelayUnlessSet() { setenv("TCP_NODELAY", "1", 0); }

void DcmtkQuiet()
{
    // A static's initializer runs once in the process, and threads arriving meanwhile wait for it,
    // so this may be called before every request at no cost.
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
    // "0x", four digits and the closing NUL take 7 of the 8 bytes; group and element numbers have
    // 16 bits and never need more digits.
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", value);
    return text;
}

// The VRs whose values are written as hex text instead of being decoded as characters. EVR_ox and
// EVR_px are the library's internal marks for values that may be OB or OW.
bool IsBinaryVR(DcmEVR vr)
{
    return vr == EVR_OB || vr == EVR_OW || vr == EVR_OF || vr == EVR_UN || vr == EVR_OD || vr == EVR_OL ||
           vr == EVR_ox || vr == EVR_px;
}

// Texts are decoded into UTF-8 by the item's Specific Character Set, or by
// the one its enclosing data set hands down. Each list of elements and of
// items is walked once from its start (the library finds an element or an
// item by its number from the first one on), and its nodes are appended
// as they come (new nodes: no search for one already there). False when
// cancelled: the conversion stops there.
bool WriteItem(DcmItem& item, CXmlTreeNode& out, bool skipPixelData, const std::string& inheritedCharset,
               const std::atomic<bool>* cancelled)
{
    // Worked out before the walk, because the texts of this item and the items nested in it both
    // depend on it. An item that declares no set of its own gets the inherited one.
    const std::string charset = DicomItemCharacterSet(item, inheritedCharset);
    if (item.card() > 0)
        out.ReserveChildren(out.GetChildCount() + item.card());
    for (DcmObject* object = item.nextInContainer(nullptr); object; object = item.nextInContainer(object)) {
        // Relaxed order is enough: the flag only stops the walk, and no other data is read on the
        // strength of it.
        if (cancelled && cancelled->load(std::memory_order_relaxed))
            return false;
        auto* element = static_cast<DcmElement*>(object);
        const DcmTag& tag = element->getTag();
        // The flag is handed down the recursion, so pixel data within nested items (an icon image,
        // say) is left out too.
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
            if (sequence->card() > 0)
                node->ReserveChildren(sequence->card());
            for (DcmObject* entry = sequence->nextInContainer(nullptr); entry; entry = sequence->nextInContainer(entry)) {
                tXmlTreeNodePtr sub(new CXmlTreeNode("dicom_item"));
                // On cancellation the half-built node is simply dropped; its smart pointer frees
                // it and nothing of it reaches the parent.
                if (!WriteItem(*static_cast<DcmItem*>(entry), *sub, skipPixelData, charset, cancelled))
                    return false;
                node->AppendNode(sub);
            }
        } else if (IsBinaryVR(element->ident()) || tag == DCM_PixelData) {
            Uint8* bytes = nullptr;
            std::string text;
            // Values held as 16-bit words are fetched as words, the others as bytes.
            if (element->ident() == EVR_OW || element->ident() == EVR_ox || element->ident() == EVR_px) {
                Uint16* words = nullptr;
                if (element->getUint16Array(words).good() && words) {
                    std::vector<std::uint8_t> raw(element->getLength());
                    for (std::size_t w = 0; w < raw.size() / 2; ++w) {
                        // Written low byte first whatever the byte order of the machine: the word
                        // 1234H becomes the bytes 34 12.
                        raw[2 * w] = static_cast<std::uint8_t>(words[w] & 0xFF);
                        raw[2 * w + 1] = static_cast<std::uint8_t>(words[w] >> 8);
                    }
                    DcmBytesToHexText(raw.data(), raw.size(), text);
                }
            } else if (element->getUint8Array(bytes).good() && bytes) {
                DcmBytesToHexText(bytes, element->getLength(), text);
            }
            // An element without a value still gets its node with the four attributes, only
            // without text.
            if (!text.empty())
                node->SetCDataText(text);
        } else {
            OFString value;
            // Several values come back as one string, joined by backslashes.
            element->getOFStringArray(value);
            std::string text(value.c_str());
            // Only some VRs are subject to the Specific Character Set; the text of the others is
            // converted without regard to it.
            text = IsDicomCharacterSetVR(element->ident()) ? DicomTextToUtf8(text, charset, element->ident())
                                                           : AnsiToUtf8(text);
            if (!text.empty())
                node->SetCDataText(text);
        }
        out.AppendNode(node);
    }
    return true;
}

void Configure(DcmSCU& scu, const TDcmNetSettings& config, const TDcmNetNode& node)
{
    QuietToolkit();
    // Zero and negative settings both mean 30 seconds. FailStore, SetSocketTimeouts and
    // ConfiguredTimeout repeat this rule and have to change with it, or the texts and the waits
    // would disagree.
    const Uint32 timeout = static_cast<Uint32>(config.TimeoutSeconds > 0 ? config.TimeoutSeconds : 30);
    scu.setAETitle(config.AETitle.c_str());
    scu.setPeerHostName(node.Host.c_str());
    scu.setPeerPort(static_cast<Uint16>(node.Port));
    scu.setPeerAETitle(node.Title.c_str());
    scu.setACSETimeout(timeout);
    // The DIMSE time-out set next takes effect in non-blocking mode only; in blocking mode the
    // library would wait for a response without end.
    scu.setDIMSEBlockingMode(DIMSE_NONBLOCKING);
    scu.setDIMSETimeout(timeout);
    scu.setConnectionTimeout(static_cast<Sint32>(timeout));
    scu.setVerbosePCMode(OFFalse);
}

// The transfer syntaxes proposed for a storage, query or retrieve class. Both go into one
// presentation context, from which the peer picks one.
OFList<OFString> DefaultSyntaxes()
{
    OFList<OFString> syntaxes;
    syntaxes.push_back(UID_LittleEndianExplicitTransferSyntax);
    syntaxes.push_back(UID_LittleEndianImplicitTransferSyntax);
    return syntaxes;
}

TDcmNetStatus Fail(const std::string& what, const OFCondition& cond) { return {false, what + ": " + cond.text()}; }

// A C-STORE that failed; the toolkit's words for a wait for the answer that
// ran out ("no data available") name no cause: the destination did not
// answer within the time-out.
TDcmNetStatus FailStore(const TDcmNetSettings& config, const OFCondition& cond)
{
    // Other failures of the exchange keep the library's own text. The seconds named are those in
    // force: a setting of 0 is reported as 30 s.
    if (cond == DIMSE_NODATAAVAILABLE)
        return {false, "C-STORE: the destination did not answer within the time-out of " +
                           std::to_string(config.TimeoutSeconds > 0 ? config.TimeoutSeconds : 30) + " s"};
    return Fail("C-STORE", cond);
}

// A rejected association says why: the peer's result, source and reason.
// DcmSCU keeps the rejected request's parameters to itself, so one more
// plain request to the node reads them (only on this error path). An
// association without an accepted presentation context names the SOP
// classes that were proposed, all of which the node refused.
TDcmNetStatus FailAssociation(const TDcmNetSettings& config, const TDcmNetNode& node,
                              const std::vector<std::string>& sopClasses, const OFCondition& cond)
{
    // Two causes get more words below; any other error goes out with the library's text alone.
    TDcmNetStatus status = Fail("Association", cond);
    if (cond == DUL_ASSOCIATIONREJECTED) {
        const std::string why =
            DescribeAssociationRejection(config, node, sopClasses.empty() ? std::string() : sopClasses.front());
        if (!why.empty())
            status.Details += " (" + why + ")";
    } else if (cond == NET_EC_NoAcceptablePresentationContexts && !sopClasses.empty()) {
        std::string refused;
        for (const std::string& sopClass : sopClasses)
            refused += (refused.empty() ? "" : ", ") + DescribeUid(sopClass);
        status.Details += " (" + node.Title + " accepts none of the proposed SOP classes: " + refused + ")";
    }
    return status;
}

// The SCU's C-STORE with the whole response: DcmSCU's own request hands back
// the status alone and drops the status detail, where the peer says in its
// Error Comment why it refused the object.
class TDcmtkDetailedStoreScu : public TDcmtkCheckedScu {
public:
    // Sends the data set on the presentation context and waits for the
    // response; status and detail as the peer sent them (the detail is
    // "" when it sent none). A bad condition when the exchange failed.
    OFCondition StoreWithDetail(T_ASC_PresentationContextID presId, DcmDataset& dataset, Uint16& status,
                                std::string& detail)
    {
        // Starts as a value other than success (0), so that a caller who looks at it after an
        // early return cannot take the data set for stored.
        status = 0xFFFF;
        detail.clear();
        if (!isConnected())
            return DIMSE_ILLEGALASSOCIATION;
        OFString sopClass, sopInstance;
        OFString abstractSyntax, transferSyntax;
        if (dataset.findAndGetOFString(DCM_SOPClassUID, sopClass).bad() || sopClass.empty() ||
            dataset.findAndGetOFString(DCM_SOPInstanceUID, sopInstance).bad() || sopInstance.empty())
            return DIMSE_BADDATA;
        // Leaves the two strings empty when the context is unknown or was not accepted. The class
        // has to match as well, since the context was negotiated for just that one.
        findPresentationContext(presId, abstractSyntax, transferSyntax);
        if (abstractSyntax.empty() || transferSyntax.empty() || abstractSyntax != sopClass)
            return DIMSE_NOVALIDPRESENTATIONCONTEXTID;

        // The braces zero the whole message, so optional fields and their flags count as absent
        // unless they are set below.
        T_DIMSE_Message request{};
        request.CommandField = DIMSE_C_STORE_RQ;
        T_DIMSE_C_StoreRQ& store = request.msg.CStoreRQ;
        // Counted up before use: the first request on this SCU has ID 1, the second 2. The
        // response is compared with this number further down.
        store.MessageID = ++MessageId;
        // strlcpy always ends the text with a NUL and cuts what does not fit the fixed field.
        OFStandard::strlcpy(store.AffectedSOPClassUID, sopClass.c_str(), sizeof store.AffectedSOPClassUID);
        OFStandard::strlcpy(store.AffectedSOPInstanceUID, sopInstance.c_str(), sizeof store.AffectedSOPInstanceUID);
        store.DataSetType = DIMSE_DATASET_PRESENT;
        store.Priority = DIMSE_PRIORITY_MEDIUM;
        OFCondition cond = sendDIMSEMessage(presId, &request, &dataset);
        if (cond.bad())
            return cond;

        T_DIMSE_Message response{};
        T_ASC_PresentationContextID responseId = 0;
        DcmDataset* statusDetail = nullptr;
        cond = GuardedDicomCall([&] { return receiveDIMSECommand(&responseId, &response, &statusDetail); });
        // Taken into ownership before the condition is looked at, so that a detail received with a
        // failed or mismatched response is freed on every return.
        std::unique_ptr<DcmDataset> ownedDetail(statusDetail);
        // A refused command shows up here merely as a failed read; Explained puts the real cause
        // in its place.
        if (cond.bad())
            return Explained(cond);
        // The message is a union: the C-STORE response part may be read only once the command
        // field has named it.
        if (response.CommandField != DIMSE_C_STORE_RSP)
            return DIMSE_BADCOMMANDTYPE;
        if (response.msg.CStoreRSP.MessageIDBeingRespondedTo != store.MessageID)
            return DIMSE_BADMESSAGE;
        // Set only after both checks, so it comes from the response to this very request.
        status = response.msg.CStoreRSP.DimseStatus;
        if (status != STATUS_Success)
            detail = DescribeDimseStatus("C-STORE", status, ownedDetail.get());
        // Good means that an answer came, not that the object was stored: a peer out of resources
        // that answers A700H gives a good condition and a status of A700H.
        return EC_Normal;
    }

private:
    Uint16 MessageId = 0;
};

// A null flag stands for a request that cannot be cancelled.
bool Cancelled(const std::atomic<bool>* cancelled) { return cancelled && cancelled->load(); }

// Socket time-outs follow the configuration, so that a peer that accepts the
// connection and then says nothing ends the wait.
void SetSocketTimeouts(const TDcmNetSettings& config)
{
    // These are global settings of the library, not of one SCU: they have to be set before the
    // connection is opened, and they hold for other associations opened afterwards as well.
    const Sint32 timeout = config.TimeoutSeconds > 0 ? config.TimeoutSeconds : 30;
    dcmSocketSendTimeout.set(timeout);
    dcmSocketReceiveTimeout.set(timeout);
    dcmConnectionTimeout.set(timeout);
}

}  // namespace

std::string DcmItemToXml(DcmItem& item, bool skipPixelData)
{
    std::string xml;
    // Without a flag the conversion cannot be cancelled, so the result of the call needs no look.
    DcmItemToXml(item, skipPixelData, nullptr, xml);
    return xml;
}

bool DcmItemToXml(DcmItem& item, bool skipPixelData, const std::atomic<bool>* cancelled, std::string& xml)
{
    // Cleared first and filled only at the end: a cancelled conversion leaves an empty string,
    // never half a document.
    xml.clear();
    CXmlTreeNode root("dicom_item");
    // The empty character set says that no enclosing data set hands one down.
    if (!WriteItem(item, root, skipPixelData, std::string(), cancelled))
        return false;
    xml = root.GetXml();
    return true;
}

bool IsValidSopInstanceUid(const std::string& uid)
{
    if (uid.empty() || uid.size() > 64)
        return false;
    std::size_t start = 0;
    while (true) {
        const auto dot = uid.find('.', start);
        const std::string part = uid.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        // An empty part comes from a leading, trailing or doubled dot. For "1." the second round
        // starts at the very end of the string, where substr still gives an empty text.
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
    // The order counts here: time-outs and presentation contexts have to be set before the network
    // is created and the association negotiated.
    SetSocketTimeouts(config);
    TDcmtkCheckedScu scu;
    Configure(scu, config, node);
    OFList<OFString> syntaxes;
    syntaxes.push_back(UID_LittleEndianImplicitTransferSyntax);
    scu.addPresentationContext(UID_VerificationSOPClass, syntaxes);
    OFCondition cond = scu.initNetwork();
    if (cond.bad())
        return Fail("Network", cond);
    // The last look at the flag; from here on the echo ends by its answer, an error or the
    // time-outs.
    if (Cancelled(cancelled))
        return {false, "cancelled"};
    cond = scu.negotiateAssociation();
    if (cond.bad())
        return FailAssociation(config, node, {UID_VerificationSOPClass}, cond);
    // The presentation context ID 0 leaves the choice of an accepted one to the library.
    cond = GuardedDicomCall([&] { return scu.sendECHORequest(0); });
    if (cond.bad()) {
        // After a failed exchange the state of the association is unknown, so it is aborted, not
        // released. The cause of a refused command outlives this, as the layer holds it.
        scu.abortAssociation();
        return Fail("C-ECHO", scu.Explained(cond));
    }
    scu.releaseAssociation();
    return {true, ""};
}

TDcmNetStatus DcmtkStoreDatasets(const TDcmNetSettings& config, const TDcmNetNode& node,
                                 const std::vector<DcmDataset*>& datasets, std::vector<int>& statuses,
                                 const std::atomic<bool>* cancelled, const std::function<void(std::size_t)>& answered,
                                 std::vector<std::string>* statusDetails)
{
    // -1 marks a data set without a response. It cannot be mistaken for a DIMSE status, which lies
    // between 0 and FFFFH.
    statuses.assign(datasets.size(), -1);
    if (statusDetails)
        statusDetails->assign(datasets.size(), std::string());
    if (datasets.empty())
        return {true, ""};
    SetSocketTimeouts(config);
    TDcmtkDetailedStoreScu scu;
    Configure(scu, config, node);
    std::vector<std::string> classes;
    // All data sets are looked at before anything is sent: a null one, or one without a class,
    // fails the call with no connection made.
    for (DcmDataset* dataset : datasets) {
        OFString sopClass;
        if (!dataset || dataset->findAndGetOFString(DCM_SOPClassUID, sopClass).bad() || sopClass.empty())
            return {false, "a data set has no SOP Class UID"};
        // One presentation context for each distinct class: two CT images and an MR image propose
        // two.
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
        return FailAssociation(config, node, classes, cond);
    std::vector<std::string> refusedClasses;
    for (std::size_t i = 0; i < datasets.size(); ++i) {
        // Looked at before each data set. Statuses of those already sent stay in the caller's
        // list; the rest keep -1.
        if (Cancelled(cancelled)) {
            scu.abortAssociation();
            return {false, "cancelled"};
        }
        OFString sopClass;
        datasets[i]->findAndGetOFString(DCM_SOPClassUID, sopClass);
        // The empty transfer syntax accepts whichever one the peer chose.
        const T_ASC_PresentationContextID id = scu.findAnyPresentationContextID(sopClass, "");
        if (id == 0) {
            // The node took the association but not this class: the data
            // set stays without a response, the others go on.
            const std::string described = DescribeUid(sopClass.c_str());
            // A class is named once in the final text, however many data sets of it were passed
            // over.
            if (std::find(refusedClasses.begin(), refusedClasses.end(), described) == refusedClasses.end())
                refusedClasses.push_back(described);
            continue;
        }
        Uint16 status = 0;
        std::string detail;
        cond = scu.StoreWithDetail(id, *datasets[i], status, detail);
        // The exchange itself failed, so the association cannot be used further: this data set and
        // those after it keep -1.
        if (cond.bad()) {
            scu.abortAssociation();
            return FailStore(config, cond);
        }
        // Whatever the peer answered is noted and the loop goes on; a data set it declined does
        // not stop the others.
        statuses[i] = status;
        if (statusDetails)
            (*statusDetails)[i] = detail;
        // Called once status and detail are in place, so the callback may read them at this index.
        if (answered)
            answered(i);
    }
    scu.releaseAssociation();
    // The call counts as failed although other data sets may have been stored; the statuses tell
    // which.
    if (!refusedClasses.empty()) {
        std::string refused;
        for (const std::string& described : refusedClasses)
            refused += (refused.empty() ? "" : ", ") + described;
        return {false, "No presentation context accepted for " + refused};
    }
    // Says that each data set got a response. Whether the peer kept it is for the caller to read
    // from its status.
    return {true, ""};
}

TDcmNetStatus DcmtkStoreDatasetsAsTheyCome(const TDcmNetSettings& config, const TDcmNetNode& node,
                                           const std::string& sopClass, const std::function<DcmDataset*()>& next,
                                           const std::function<void(std::size_t, int, const std::string&)>& answered,
                                           DcmDataset*& refused)
{
    // Stays null unless a data set of another class turns up, so a caller can tell that ending
    // from a plain end of the supply.
    refused = nullptr;
    SetSocketTimeouts(config);
    TDcmtkDetailedStoreScu scu;
    Configure(scu, config, node);
    scu.addPresentationContext(sopClass.c_str(), DefaultSyntaxes());
    OFCondition cond = scu.initNetwork();
    if (cond.bad())
        return Fail("Network", cond);
    cond = scu.negotiateAssociation();
    if (cond.bad())
        return FailAssociation(config, node, {sopClass}, cond);
    const T_ASC_PresentationContextID id = scu.findAnyPresentationContextID(sopClass.c_str(), "");
    // With a single class there is nothing else to send on this association, unlike in
    // DcmtkStoreDatasets, which skips the class and goes on.
    if (id == 0) {
        scu.abortAssociation();
        return {false, "No presentation context accepted for " + DescribeUid(sopClass)};
    }
    // The supplier decides the length: a null data set ends the loop. The next one is asked for
    // only after the answer to the one before has been reported.
    for (std::size_t i = 0;; ++i) {
        DcmDataset* dataset = next();
        if (!dataset)
            break;
        OFString itsClass;
        // The association has a context for one class only. A data set of another class, or of
        // none, is handed back unsent, and the call still ends well with a release.
        if (dataset->findAndGetOFString(DCM_SOPClassUID, itsClass).bad() || sopClass != itsClass.c_str()) {
            refused = dataset;
            break;
        }
        Uint16 status = 0;
        std::string detail;
        cond = scu.StoreWithDetail(id, *dataset, status, detail);
        if (cond.bad()) {
            // Reports -1 for the data set whose exchange broke off, so that the one in hand is not
            // left without word before the failure is returned.
            answered(i, -1, std::string());
            scu.abortAssociation();
            return FailStore(config, cond);
        }
        answered(i, status, detail);
    }
    scu.releaseAssociation();
    return {true, ""};
}

namespace {

// The SCU of the C-FIND and the C-MOVE: the responses' data sets are taken
// off the association as bytes and checked before the library reads them.
class TDcmtkAnswerScu : public TDcmtkCheckedScu {
public:
    T_ASC_Association* Association() { return DcmtkAssociationOf(*this); }
    Uint16 NextMessageId()
    {
        T_ASC_Association* assoc = Association();
        // Counts on the association's own number, so requests on one association get different
        // IDs; 1 serves when there is no association.
        return assoc ? assoc->nextMsgID++ : 1;
    }
    OFCondition Send(T_ASC_PresentationContextID presId, T_DIMSE_Message& message, DcmDataset* dataset)
    {
        // Goes through the same guard as the receiving calls, so that Send reports by its
        // condition as they do.
        return GuardedDicomCall([&] { return sendDIMSEMessage(presId, &message, dataset); });
    }
    OFCondition ReceiveCommand(T_ASC_PresentationContextID& presId, T_DIMSE_Message& message,
                               std::unique_ptr<DcmDataset>& statusDetail)
    {
        DcmDataset* detail = nullptr;
        std::memset(&message, 0, sizeof message);
        const OFCondition cond = GuardedDicomCall([&] { return receiveDIMSECommand(&presId, &message, &detail); });
        // Handed over before the condition is returned, so a detail received along with a failure
        // has an owner too.
        statusDetail.reset(detail);
        return Explained(cond);
    }
    // The response's data set, checked; null when the response has none.
    OFCondition ReceiveDataSet(T_ASC_PresentationContextID presId, T_DIMSE_DataSetType type, int timeout,
                               std::unique_ptr<DcmDataset>& dataset)
    {
        // Emptied first: after a failure, or a response without a data set, the caller finds null
        // and not the data set of an earlier response.
        dataset.reset();
        if (type == DIMSE_DATASET_NULL)
            return EC_Normal;
        return DcmtkReceivePeerDataSet(Association(), timeout, presId, dataset);
    }
    // Reads the data set off the association unread.
    OFCondition IgnoreDataSet(T_DIMSE_DataSetType type, int timeout)
    {
        // Reading on when none was announced would wait for bytes that do not come, or swallow the
        // next command.
        if (type == DIMSE_DATASET_NULL)
            return EC_Normal;
        DIC_UL bytes = 0, pdvs = 0;
        return GuardedDicomCall(
            [&] { return DIMSE_ignoreDataSet(Association(), DIMSE_NONBLOCKING, timeout, &bytes, &pdvs); });
    }
    OFCondition SendCancel(T_ASC_PresentationContextID presId, Uint16 messageId)
    {
        T_DIMSE_Message cancel;
        std::memset(&cancel, 0, sizeof cancel);
        cancel.CommandField = DIMSE_C_CANCEL_RQ;
        // Names the request to be stopped. A C-CANCEL has no response of its own; the peer ends
        // that request with its final response, which AwaitFinalAfterCancel waits for.
        cancel.msg.CCancelRQ.MessageIDBeingRespondedTo = messageId;
        cancel.msg.CCancelRQ.DataSetType = DIMSE_DATASET_NULL;
        return Send(presId, cancel, nullptr);
    }
};

// After a C-CANCEL the peer sends what it had under way and then its final
// response; a peer that goes on past this many is left (the association is
// aborted).
constexpr int kResponsesAfterCancel = 1000;

// Waits for the final response after a C-CANCEL, reading the data sets of
// the pending ones off the association unread. True when it came.
bool AwaitFinalAfterCancel(TDcmtkAnswerScu& scu, T_DIMSE_Command responseField, Uint16 messageId, int timeout)
{
    // Bounds the number of responses, not the time: each receive has its own time-out, but a peer
    // that keeps sending pending ones would never run into it.
    for (int seen = 0; seen < kResponsesAfterCancel; ++seen) {
        T_ASC_PresentationContextID presId = 0;
        T_DIMSE_Message response;
        std::unique_ptr<DcmDataset> detail;
        if (scu.ReceiveCommand(presId, response, detail).bad() || response.CommandField != responseField)
            return false;
        // C-FIND and C-MOVE responses lie in different parts of the message union, so each field
        // below is read from the part whose command field was just checked.
        const bool find = responseField == DIMSE_C_FIND_RSP;
        const Uint16 status = find ? response.msg.CFindRSP.DimseStatus : response.msg.CMoveRSP.DimseStatus;
        const T_DIMSE_DataSetType type = find ? response.msg.CFindRSP.DataSetType : response.msg.CMoveRSP.DataSetType;
        const Uint16 answered =
            find ? response.msg.CFindRSP.MessageIDBeingRespondedTo : response.msg.CMoveRSP.MessageIDBeingRespondedTo;
        // The data set has to come off before the status is judged, for the next command lies
        // behind it in the stream.
        if (answered != messageId || scu.IgnoreDataSet(type, timeout).bad())
            return false;
        if (!DICOM_PENDING_STATUS(status))
            return true;
    }
    // The bound was reached without a final response. False leaves the association in
    // mid-exchange, so the caller aborts it.
    return false;
}

int ConfiguredTimeout(const TDcmNetSettings& config) { return config.TimeoutSeconds > 0 ? config.TimeoutSeconds : 30; }

}  // namespace

namespace {

// Opens the association of a query or retrieve for `sopClass` on `scu`,
// its accepted context in `id`; the failure (the association closed) when
// it cannot be opened.
TDcmNetStatus OpenAnswerAssociation(TDcmtkAnswerScu& scu, const TDcmNetSettings& config, const TDcmNetNode& node,
                                    const std::string& sopClass, const std::atomic<bool>* cancelled,
                                    T_ASC_PresentationContextID& id)
{
    SetSocketTimeouts(config);
    Configure(scu, config, node);
    scu.addPresentationContext(sopClass.c_str(), DefaultSyntaxes());
    OFCondition cond = scu.initNetwork();
    if (cond.bad())
        return Fail("Network", cond);
    // Looked at between creating the network and connecting: a request cancelled by now never
    // reaches the peer.
    if (Cancelled(cancelled))
        return {false, "cancelled"};
    cond = scu.negotiateAssociation();
    if (cond.bad())
        return FailAssociation(config, node, {sopClass}, cond);
    id = scu.findAnyPresentationContextID(sopClass.c_str(), "");
    // 0 is no valid presentation context ID (they are odd numbers from 1 to 255); the library uses
    // it for none found.
    if (id == 0) {
        scu.abortAssociation();
        return {false, "No presentation context accepted for " + DescribeUid(sopClass)};
    }
    return {true, ""};
}

}  // namespace

TDcmNetStatus DcmtkFind(const TDcmNetSettings& config, const TDcmNetNode& node, const std::string& sopClass,
                        DcmDataset& identifier, std::vector<std::string>& answers, const std::atomic<bool>* cancelled,
                        bool* stoppedAtBound)
{
    answers.clear();
    if (stoppedAtBound)
        *stoppedAtBound = false;
    // The keys are UTF-8 texts: they go out in the set they declare.
    std::string charsetError;
    // Works on the caller's data set itself, which afterwards holds the encoded texts. It comes
    // before the association so that keys that cannot be encoded cost no connection.
    if (!EncodeDicomTexts(identifier, &charsetError))
        return {false, "C-FIND keys: " + charsetError};
    // Asked for as a return key: an answer without it would leave its names
    // in an unknown set.
    if (!identifier.tagExists(DCM_SpecificCharacterSet))
        identifier.insertEmptyElement(DCM_SpecificCharacterSet);
    TDcmtkAnswerScu scu;
    T_ASC_PresentationContextID id = 0;
    // On failure there is no association left to close, so the status is handed on as it is.
    if (TDcmNetStatus opened = OpenAnswerAssociation(scu, config, node, sopClass, cancelled, id); !opened.Ok)
        return opened;
    OFCondition cond;
    const int timeout = ConfiguredTimeout(config);
    T_DIMSE_Message request;
    std::memset(&request, 0, sizeof request);
    request.CommandField = DIMSE_C_FIND_RQ;
    T_DIMSE_C_FindRQ& find = request.msg.CFindRQ;
    // Kept in the request for the whole exchange: responses are matched against it, and a C-CANCEL
    // names it.
    find.MessageID = scu.NextMessageId();
    OFStandard::strlcpy(find.AffectedSOPClassUID, sopClass.c_str(), sizeof find.AffectedSOPClassUID);
    find.DataSetType = DIMSE_DATASET_PRESENT;
    find.Priority = DIMSE_PRIORITY_MEDIUM;
    cond = scu.Send(id, request, &identifier);
    if (cond.bad()) {
        scu.abortAssociation();
        return Fail("C-FIND", cond);
    }
    // An answer refused, or one the library throws on, fails the query; the
    // answers before it are dropped with the others.
    auto failWith = [&](const std::string& details) {
        // Whatever way the query fails, the caller gets no partial list; only the bound on the
        // answers ends it early with results.
        answers.clear();
        scu.abortAssociation();
        return TDcmNetStatus{false, details};
    };
    for (;;) {
        // A cancelled query is aborted at once, without a C-CANCEL; DcmtkMove sends one first.
        if (Cancelled(cancelled))
            return failWith("cancelled");
        T_ASC_PresentationContextID presId = 0;
        T_DIMSE_Message response;
        std::unique_ptr<DcmDataset> detail;
        cond = scu.ReceiveCommand(presId, response, detail);
        if (cond.bad())
            return failWith(std::string("C-FIND: ") + cond.text());
        // Checked before the response is read as a C-FIND one, since the parts of the union share
        // their memory.
        if (response.CommandField != DIMSE_C_FIND_RSP)
            return failWith(std::string("C-FIND: ") + OFCondition(DIMSE_BADCOMMANDTYPE).text());
        const T_DIMSE_C_FindRSP& answer = response.msg.CFindRSP;
        if (answer.MessageIDBeingRespondedTo != find.MessageID)
            return failWith(std::string("C-FIND: ") + OFCondition(DIMSE_BADCOMMANDTYPE).text());
        std::unique_ptr<DcmDataset> dataset;
        // Taken off before the status is looked at, whatever the status is: left where it is, the
        // data set would be in the way of the next ReceiveCommand.
        cond = scu.ReceiveDataSet(presId, answer.DataSetType, timeout, dataset);
        if (cond.bad())
            return failWith("C-FIND: " + std::string(IsPeerDataSetRefusal(cond) ? "an answer was refused: " : "") +
                            cond.text());
        const Uint16 status = answer.DimseStatus;
        if (status != STATUS_Success && !DICOM_PENDING_STATUS(status))
            return failWith("C-FIND status " + DescribeDimseStatus("C-FIND", status, detail.get()));
        // Only success is left among the final statuses here, the others having failed above; it
        // ends the loop, while a pending one carries an answer.
        if (!DICOM_PENDING_STATUS(status))
            break;
        // A pending response without a data set gives no row but does not end the query.
        if (!dataset)
            continue;
        // An identifier without attributes would be a row of empty fields.
        if (dataset->card() == 0)
            return failWith("C-FIND: an answer was refused: it holds no attributes");
        // Met only when an answer beyond the limit arrives: a peer with exactly kMaxDcmFindAnswers
        // answers ends normally, and stoppedAtBound stays false.
        if (answers.size() >= kMaxDcmFindAnswers) {
            // One answer more than are kept: the peer is asked to stop, and
            // the answers kept are the result.
            if (scu.SendCancel(id, find.MessageID).bad() ||
                !AwaitFinalAfterCancel(scu, DIMSE_C_FIND_RSP, find.MessageID, timeout)) {
                // Without the final response the peer may still be sending, so a release would
                // meet leftover data; the answers kept are returned in both cases.
                scu.abortAssociation();
            } else {
                scu.releaseAssociation();
            }
            if (stoppedAtBound)
                *stoppedAtBound = true;
            return {true, ""};
        }
        std::string xml;
        // The flag is polled within the conversion as well, as a large answer may take a while to
        // convert.
        if (!DcmItemToXml(*dataset, true, cancelled, xml))
            return failWith("cancelled");
        answers.push_back(std::move(xml));
    }
    scu.releaseAssociation();
    return {true, ""};
}

TDcmNetStatus DcmtkMove(const TDcmNetSettings& config, const TDcmNetNode& node, const std::string& sopClass,
                        const std::string& destinationTitle, DcmDataset& identifier, int& completed,
                        const std::atomic<bool>* cancelled)
{
    // Stays 0 on each way out that comes before a final response with a count.
    completed = 0;
    TDcmtkAnswerScu scu;
    T_ASC_PresentationContextID id = 0;
    if (TDcmNetStatus opened = OpenAnswerAssociation(scu, config, node, sopClass, cancelled, id); !opened.Ok)
        return opened;
    OFCondition cond;
    const int timeout = ConfiguredTimeout(config);
    T_DIMSE_Message request;
    std::memset(&request, 0, sizeof request);
    request.CommandField = DIMSE_C_MOVE_RQ;
    T_DIMSE_C_MoveRQ& move = request.msg.CMoveRQ;
    move.MessageID = scu.NextMessageId();
    OFStandard::strlcpy(move.AffectedSOPClassUID, sopClass.c_str(), sizeof move.AffectedSOPClassUID);
    OFStandard::strlcpy(move.MoveDestination, destinationTitle.c_str(), sizeof move.MoveDestination);
    move.DataSetType = DIMSE_DATASET_PRESENT;
    move.Priority = DIMSE_PRIORITY_MEDIUM;
    // The identifier goes out as the caller made it; unlike DcmtkFind, nothing here encodes its
    // texts or adds keys.
    cond = scu.Send(id, request, &identifier);
    if (cond.bad()) {
        scu.abortAssociation();
        return Fail("C-MOVE", cond);
    }
    auto failWith = [&](const std::string& details) {
        scu.abortAssociation();
        return TDcmNetStatus{false, details};
    };
    for (;;) {
        // Polled once before each response. The peer is asked to stop and given the chance to
        // finish in order; the outcome of that wait changes nothing, since the association is
        // aborted and "cancelled" returned either way.
        if (Cancelled(cancelled)) {
            if (scu.SendCancel(id, move.MessageID).good())
                AwaitFinalAfterCancel(scu, DIMSE_C_MOVE_RSP, move.MessageID, timeout);
            return failWith("cancelled");
        }
        T_ASC_PresentationContextID presId = 0;
        T_DIMSE_Message response;
        std::unique_ptr<DcmDataset> detail;
        cond = scu.ReceiveCommand(presId, response, detail);
        if (cond.bad())
            return failWith(std::string("C-MOVE: ") + cond.text());
        // The command field is compared first, and the message ID is read from the union only when
        // it matched.
        if (response.CommandField != DIMSE_C_MOVE_RSP ||
            response.msg.CMoveRSP.MessageIDBeingRespondedTo != move.MessageID)
            return failWith(std::string("C-MOVE: ") + OFCondition(DIMSE_BADCOMMANDTYPE).text());
        const T_DIMSE_C_MoveRSP& answer = response.msg.CMoveRSP;
        // The data set (the failed instances' UIDs) is checked, not used.
        std::unique_ptr<DcmDataset> dataset;
        cond = scu.ReceiveDataSet(presId, answer.DataSetType, timeout, dataset);
        if (cond.bad())
            return failWith("C-MOVE: " + std::string(IsPeerDataSetRefusal(cond) ? "a response was refused: " : "") +
                            cond.text());
        // Pending responses report progress only; their counts are passed over, and the final
        // response gives the number returned.
        if (DICOM_PENDING_STATUS(answer.DimseStatus))
            continue;
        // The count is optional, and its flag tells whether the peer sent it. It is taken before
        // the status is judged: a move ending on a warning with 3 objects sent fails, yet
        // completed is 3.
        if (answer.opts & O_MOVE_NUMBEROFCOMPLETEDSUBOPERATIONS)
            completed = answer.NumberOfCompletedSubOperations;
        if (answer.DimseStatus != STATUS_Success)
            return failWith("C-MOVE status " + DescribeDimseStatus("C-MOVE", answer.DimseStatus, detail.get()));
        break;
    }
    scu.releaseAssociation();
    return {true, ""};
}

// ---- Verification object ----

TDcmtkVerificationObject::TDcmtkVerificationObject(std::function<TDcmNetSettings()> config) : Config(std::move(config)) {}

bool TDcmtkVerificationObject::Verify(const std::string& host, long port, const std::string& applicationTitle,
                                      long /*mode*/, long timeoutSeconds)
{
    // Asked for at each verification, so a changed configuration counts from the next one on;
    // without a function the defaults serve.
    TDcmNetSettings config = Config ? Config() : TDcmNetSettings();
    // The caller's time-out wins only when positive; otherwise the configured one stays.
    if (timeoutSeconds > 0)
        config.TimeoutSeconds = static_cast<int>(timeoutSeconds);
    const TDcmNetNode node{applicationTitle, host, static_cast<int>(port)};
    // Shared with the task and not a local it refers to: a cancelled echo may still be running
    // when this method has returned, and its write must find the string alive. Settings and node
    // are copied into the task for the same reason.
    auto details = std::make_shared<std::string>();
    const auto outcome =
        TDcmNetTask::Execute("Verification", [config, node, details](const std::atomic<bool>& cancelled) {
            const TDcmNetStatus status = DcmtkEcho(config, node, &cancelled);
            *details = status.Details;
            return status.Ok;
        });
    const bool ok = outcome == TDcmNetTask::eOutcome::Succeeded;
    // A cancelled echo still writes its details: they are left to it.
    const std::string why = outcome == TDcmNetTask::eOutcome::Cancelled ? std::string() : *details;
    // Runs after the task has ended or been cancelled, before Verify returns. After a cancellation
    // the text is just "Verification failed. ", with no cause behind it.
    if (OnOutcome)
        OnOutcome(ok, ok ? "Verification succeeded." : "Verification failed. " + why);
    return ok;
}
