/*
 * Turns refusals and status codes of DICOM peers into text for messages. The reason for a refusal
 * is found by requesting an association here and printing the reject parameters it leaves on one
 * line. The other two public functions only look values up in the toolkit's tables and contact no
 * peer.
 */
#include "dicomnet/DcmNetRefusal.h"

#include <cstdio>

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dcdatset.h"
#include "dcmtk/dcmdata/dcdeftag.h"
#include "dcmtk/dcmdata/dcuid.h"
#include "dcmtk/dcmnet/assoc.h"
#include "dcmtk/dcmnet/diutil.h"

namespace {

std::string RejectionOnOneLine(const OFString& text)
{
    std::string line;
    bool gap = false;
    for (char c : std::string(text.c_str())) {
        if (c == '\n' || c == '\r') {
            // The separator is only noted here and written before the next character, so blank
            // lines add no further one and line breaks at either end give none: lines "A", "" and
            // "B" become "A, B".
            gap = !line.empty();
            continue;
        }
        if (gap) {
            line += ", ";
            gap = false;
        }
        line += c;
    }
    return line;
}

std::string PrintedRejection(T_ASC_Parameters* params)
{
    T_ASC_RejectParameters reject;
    if (!params || ASC_getRejectParameters(params, &reject).bad())
        return std::string();
    OFString printed;
    return RejectionOnOneLine(ASC_printRejectParameters(printed, &reject));
}

}  // namespace


// Contacts the peer and may wait for the time-out. The result is empty unless the peer rejects
// this very request; an accepted association is aborted at once.
std::string DescribeAssociationRejection(const TDcmNetSettings& config, const TDcmNetNode& node,
                                         const std::string& sopClass)
{
    const int timeout = config.TimeoutSeconds > 0 ? config.TimeoutSeconds : 30;
    T_ASC_Network* network = nullptr;
    if (ASC_initializeNetwork(NET_REQUESTOR, 0, timeout, &network).bad())
        return std::string();
    std::string text;
    T_ASC_Parameters* params = nullptr;
    if (ASC_createAssociationParameters(&params, ASC_DEFAULTMAXPDU).good()) {
        ASC_setAPTitles(params, config.AETitle.c_str(), node.Title.c_str(), nullptr);
        const std::string peer = node.Host + ":" + std::to_string(node.Port);
        ASC_setPresentationAddresses(params, "localhost", peer.c_str());
        const char* syntaxes[] = {UID_LittleEndianExplicitTransferSyntax, UID_LittleEndianImplicitTransferSyntax};
        ASC_addPresentationContext(params, 1, sopClass.empty() ? UID_VerificationSOPClass : sopClass.c_str(),
                                   syntaxes, 2);
        T_ASC_Association* association = nullptr;
        const OFCondition cond =
            ASC_requestAssociation(network, params, &association, nullptr, nullptr, DUL_NOBLOCK, timeout);
        // The text must be taken before the clean-up below, which frees params.
        if (cond == DUL_ASSOCIATIONREJECTED) {
            text = PrintedRejection(params);
        } else if (cond.good() && association) {
            ASC_abortAssociation(association);
        }
        // The pointer decides, not the condition, because a failed request can also leave an
        // association that owns params; destroying both would free them twice.
        if (association)
            ASC_destroyAssociation(&association);  // frees the parameters too
        else
            ASC_destroyAssociationParameters(&params);
    }
    ASC_dropNetwork(&network);
    return text;
}

std::string DescribeUid(const std::string& uid)
{
    // A UID the toolkit has no name for comes back unchanged.
    const char* name = dcmFindNameOfUID(uid.c_str(), nullptr);
    return name && *name ? std::string(name) + " (" + uid + ")" : uid;
}

std::string DescribeDimseStatus(const std::string& service, std::uint16_t status, DcmDataset* statusDetail)
{
    char number[16];
    std::snprintf(number, sizeof number, "0x%04X", status);
    std::string text = number;
    const char* meaning = nullptr;
    // This case must stand before the general C-STORE one, or the table would be asked instead.
    if (service == "C-STORE" && status == STATUS_N_DuplicateSOPInstance)
        // The toolkit's table for the service has no word for it.
        meaning = "Duplicate SOP Instance: the destination already holds another object under this SOP Instance UID";
    else if (service == "C-STORE")
        meaning = DU_cstoreStatusString(status);
    else if (service == "C-FIND")
        meaning = DU_cfindStatusString(status);
    else if (service == "C-MOVE")
        meaning = DU_cmoveStatusString(status);
    // A service not listed above, or a status without a meaning, leaves just the number, such as
    // "0xA700".
    if (meaning && *meaning)
        text += std::string(" (") + meaning + ")";
    OFString comment;
    // The peer's own error comment goes last, and a null statusDetail simply adds nothing.
    if (statusDetail && statusDetail->findAndGetOFString(DCM_ErrorComment, comment).good() && !comment.empty())
        text += ": " + std::string(comment.c_str());
    return text;
}
