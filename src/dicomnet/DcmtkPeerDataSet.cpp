/*
 * Takes a peer's data set off an association as plain bytes and has the DICOM library parse it
 * only after its structure has been checked. The receiving function gathers the bytes in a memory
 * sink, settles the presentation context and hands them to the reading function with that
 * context's transfer syntax. Failures travel as conditions whose module and code matter, since the
 * classifying function tells a refused data set from a failed association by them.
 */
#include "dicomnet/DcmtkPeerDataSet.h"

#include <string>
#include <vector>

#include "dcmtk/dcmdata/dcdatset.h"
#include "dcmtk/dcmdata/dcistrmb.h"
#include "dcmtk/dcmdata/dcostrma.h"
#include "dcmtk/dcmnet/scp.h"
#include "dcmtk/dcmnet/scu.h"

#include "image/dicom/DcmLengthCheck.h"
#include "image/dicom/DicomLibraryCall.h"

namespace {

constexpr unsigned short kPeerDataSetModule = 1101;  // an application module of ours
constexpr unsigned short kPeerDataSetRefused = 1;

OFCondition PeerDataSetRefusal(const std::string& why)
{
    return OFCondition(kPeerDataSetModule, kPeerDataSetRefused, OF_error, why.c_str());
}

// Collects what the association delivers, unread.
class TPeerDataSetSink : public DcmConsumer {
public:
    OFBool good() const override { return OFTrue; }
    OFCondition status() const override { return EC_Normal; }
    OFBool isFlushed() const override { return OFTrue; }
    // The same room is reported however much was taken, so the sink never looks full; the vector
    // grows with each write.
    offile_off_t avail() const override { return 1 << 20; }
    offile_off_t write(const void* buf, offile_off_t buflen) override
    {
        const auto* bytes = static_cast<const std::uint8_t*>(buf);
        Bytes.insert(Bytes.end(), bytes, bytes + buflen);
        return buflen;
    }
    void flush() override {}
    std::vector<std::uint8_t> Bytes;
};

// DcmOutputStream's constructor is protected, so a derived class is needed to put a stream on the
// sink.
class TPeerDataSetStream : public DcmOutputStream {
public:
    explicit TPeerDataSetStream(TPeerDataSetSink* sink) : DcmOutputStream(sink) {}
};

}  // namespace

bool IsPeerDataSetRefusal(const OFCondition& cond)
{
    // Module and code decide, not the text; a dcmnet condition matches none of these unless it is
    // a structure refusal.
    return cond.bad() && ((cond.module() == kPeerDataSetModule && cond.code() == kPeerDataSetRefused) ||
                          IsDicomStructureRefusal(cond) ||
                          (cond.module() == OFM_dcmdata && !IsDicomLibraryFailure(cond)));
}

OFCondition DcmtkReadPeerDataSet(const std::uint8_t* data, std::size_t size, E_TransferSyntax syntax,
                                 DcmDataset& dataset)
{
    dataset.clear();
    const DcmXfer xfer(syntax);
    if (xfer.getXfer() == EXS_Unknown || xfer.getStreamCompression() != ESC_none)
        return PeerDataSetRefusal(std::string("the data set came in a transfer syntax that was not proposed (") +
                                  xfer.getXferName() + ")");
    // An empty data set is a success and leaves dataset empty.
    if (size == 0)
        return EC_Normal;
    const TDicomStructure structure =
        CheckDicomDataSetBytes(data, size, xfer.isExplicitVR(), xfer.getByteOrder() == EBO_BigEndian);
    if (structure == TDicomStructure::LengthPastEnd)
        return PeerDataSetRefusal("a length in the data set runs past its end");
    if (structure != TDicomStructure::Fits)
        return DicomStructureCondition(structure);
    DcmInputBufferStream stream;
    stream.setBuffer(data, static_cast<offile_off_t>(size));
    // All bytes are already in the buffer; without the end mark the parser would expect more to
    // follow.
    stream.setEos();
    dataset.transferInit();
    const OFCondition cond =
        GuardedDicomCall([&] { return dataset.read(stream, syntax, EGL_noChange, DCM_MaxReadLength); });
    dataset.transferEnd();
    if (cond.bad()) {
        dataset.clear();
        // Only memory was read here, so a dcmnet condition is rewrapped, or callers would take it
        // for a failed association.
        return cond.module() == OFM_dcmnet ? PeerDataSetRefusal(cond.text()) : cond;
    }
    if (stream.avail() != 0) {
        dataset.clear();
        return PeerDataSetRefusal("the data set holds bytes past its last element");
    }
    return EC_Normal;
}

OFCondition DcmtkReceivePeerDataSet(T_ASC_Association* assoc, int timeoutSeconds, T_ASC_PresentationContextID presId,
                                    std::unique_ptr<DcmDataset>& dataset)
{
    dataset.reset();
    if (!assoc)
        return DIMSE_ILLEGALASSOCIATION;
    TPeerDataSetSink sink;
    // A copy, because the receive overwrites it with the context the data arrived on.
    T_ASC_PresentationContextID dataId = presId;
    OFCondition cond;
    {
        TPeerDataSetStream stream(&sink);
        cond = GuardedDicomCall([&] {
            // The time-out counts only in non-blocking mode; zero or a negative value becomes 30
            // seconds.
            return DIMSE_receiveDataSetInFile(assoc, DIMSE_NONBLOCKING, timeoutSeconds > 0 ? timeoutSeconds : 30,
                                              &dataId, &stream, nullptr, nullptr);
        });
        stream.flush();
    }
    if (cond.bad())
        return cond;
    // A message's data set travels on its command's presentation context.
    if (dataId != presId)
        return PeerDataSetRefusal("the data set came on presentation context " + std::to_string(dataId) +
                                  ", its command on " + std::to_string(presId));
    T_ASC_PresentationContext context;
    if (ASC_findAcceptedPresentationContext(assoc->params, dataId, &context).bad())
        return PeerDataSetRefusal("the data set came on presentation context " + std::to_string(dataId) +
                                  ", which was not accepted");
    // Parsed into a separate object and handed over only on success, so dataset stays null on
    // failure.
    auto read = std::make_unique<DcmDataset>();
    cond = DcmtkReadPeerDataSet(sink.Bytes.data(), sink.Bytes.size(), DcmXfer(context.acceptedTransferSyntax).getXfer(),
                                *read);
    if (cond.bad())
        return cond;
    dataset = std::move(read);
    return EC_Normal;
}
