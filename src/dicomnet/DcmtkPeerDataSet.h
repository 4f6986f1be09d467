#pragma once
// The data sets a peer sends to the program as a client (the answers to its
// queries, retrieves and print requests, the storage-commitment reports) are
// taken off the association as bytes, checked as every data set from
// outside is (DcmLengthCheck.h: lengths, nesting, items) and only then read
// by the DICOM library. The library's own network read decodes a data set
// while it arrives and calls itself for every sequence and item it meets: a
// few hundred kilobytes nested some thousands deep end the program on the
// stack of the thread that waits for the answer.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dcxfer.h"
#include "dcmtk/dcmnet/assoc.h"
#include "dcmtk/dcmnet/dimse.h"

class DcmDataset;
class DcmSCU;
class DcmSCP;

// The association the library's SCU or SCP holds (null when none is open):
// the library keeps it to itself, and reads what arrives on it only with its
// own decoding read.
T_ASC_Association* DcmtkAssociationOf(DcmSCU& scu);
T_ASC_Association* DcmtkAssociationOf(DcmSCP& scp);

// The data set of a peer's message, held in memory in the transfer syntax of
// its presentation context: checked, then read into DATASET. On a refusal
// the condition names the cause ("the data set's sequences nest more than 32
// deep", "the data set holds more than 1000000 items and fragments", "a
// length in the data set runs past its end"); a deflated syntax is refused
// (none is proposed).
OFCondition DcmtkReadPeerDataSet(const std::uint8_t* data, std::size_t size, E_TransferSyntax syntax,
                                 DcmDataset& dataset);

// Receives the data set that follows a command received on PRESID, as bytes,
// and reads it with DcmtkReadPeerDataSet in the syntax of its context. A
// data set on another presentation context than its command's is refused.
// On failure DATASET is null; a condition of the network (module dcmnet)
// means the association failed, any other means the data set was refused
// (and read off the association whole).
OFCondition DcmtkReceivePeerDataSet(T_ASC_Association* assoc, int timeoutSeconds, T_ASC_PresentationContextID presId,
                                    std::unique_ptr<DcmDataset>& dataset);

// True for a condition DcmtkReceivePeerDataSet gives for a data set it
// refused (the association itself is still sound); not for one the library
// threw on while it read the data set (DicomLibraryCall.h), which leaves
// the association's state unknown.
bool IsPeerDataSetRefusal(const OFCondition& cond);
