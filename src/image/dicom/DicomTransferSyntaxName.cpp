/*
 * Builds the display text of a transfer syntax from its UID, asking DCMTK's own table first and
 * the short local table second.
 */
#include "image/dicom/DicomTransferSyntaxName.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcxfer.h>

std::string TransferSyntaxDisplayName(const std::string& uid)
{
    static const struct {
        const char* uid;
        const char* name;
    } kNames[] = {
        {"1.2.840.10008.1.2.4.201", "High-Throughput JPEG 2000 Image Compression (Lossless Only)"},
        {"1.2.840.10008.1.2.4.202", "High-Throughput JPEG 2000 with RPCL Options Image Compression (Lossless Only)"},
        {"1.2.840.10008.1.2.4.203", "High-Throughput JPEG 2000 Image Compression"},
        {"1.2.840.10008.1.2.4.110", "JPEG XL Lossless"},
        {"1.2.840.10008.1.2.4.111", "JPEG XL JPEG Recompression"},
        {"1.2.840.10008.1.2.4.112", "JPEG XL"},
    };
    if (uid.empty())
        return uid;
    // The local names count only while the linked toolkit answers EXS_Unknown or has no name; once
    // it knows a syntax, its own wording appears in the text instead.
    const DcmXfer known(uid.c_str());
    if (known.getXfer() != EXS_Unknown && known.getXferName() && *known.getXferName())
        return std::string(known.getXferName()) + " (" + uid + ")";
    for (const auto& entry : kNames)
        if (uid == entry.uid)
            return std::string(entry.name) + " (" + uid + ")";
    return uid;
}
