#pragma once
// The words of a peer's refusal: why it rejected an association (result,
// source and reason of the A-ASSOCIATE-RJ) and what a DIMSE status means,
// with the Error Comment the peer sent along.

#include <cstdint>
#include <string>

#include "dicomnet/DcmNetConfig.h"

class DcmDataset;

// Asks the node for an association for the SOP class once more and answers
// the rejection it gives as one line ("Rejected Permanent, Service User,
// Called AE Title Not Recognized"); "" when it accepts or cannot be reached.
// For the front ends whose toolkit class keeps the rejected request's
// parameters to itself, to say why.
std::string DescribeAssociationRejection(const TDcmNetSettings& config, const TDcmNetNode& node,
                                         const std::string& sopClass);

// A UID with DCMTK's name for it: "DigitalXRayImageStorageForPresentation
// (1.2.840.10008.5.1.4.1.1.1.1)"; the UID alone when DCMTK has no name.
std::string DescribeUid(const std::string& uid);

// "0xA700 (Refused: Out of resources): <error comment>"; the meaning from
// DCMTK's table for the service ("C-STORE", "C-FIND", "C-MOVE", else none),
// the comment from the status detail when the peer sent one. A C-STORE
// answered with 0x0111 says what the status means there: the destination
// already holds another object under the SOP Instance UID.
std::string DescribeDimseStatus(const std::string& service, std::uint16_t status, DcmDataset* statusDetail);
