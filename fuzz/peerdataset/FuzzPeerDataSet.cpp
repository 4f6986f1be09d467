// libFuzzer harness of the data sets a peer sends to the program as a
// client (C-FIND answers of the query and the worklist, C-MOVE responses,
// the printer's answers, storage-commitment reports): the bytes as they come
// off the association are checked and read (DcmtkReadPeerDataSet), and an
// answer that is read is turned into its data set XML as a query keeps it.
// The first input byte picks the transfer syntax of the presentation
// context (implicit or explicit little endian, explicit big endian); the
// rest is the data set. A first byte of 0x80 or more makes the rest a
// command set (DcmtkCommandCheck.h), read as the library reads a command
// when the check passes it; with its lowest bit set, the rest is the bytes
// of a connection, fed to the tap that checks every command in them, in
// reads of sizes the bytes pick.
#include <string>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdatset.h>
#include <dcmtk/dcmdata/dcistrmb.h>
#include <dcmtk/oflog/oflog.h>

#include "dicom/DicomDictionary.h"
#include "dicomnet/DcmtkCommandCheck.h"
#include "dicomnet/DcmtkNet.h"
#include "dicomnet/DcmtkPeerDataSet.h"
#include "support/dicom/CraftedDicom.h"

#include "d32/LoaderFuzz.h"

namespace {

constexpr E_TransferSyntax kSyntaxes[] = {EXS_LittleEndianImplicit, EXS_LittleEndianExplicit, EXS_BigEndianExplicit};

// Answers of the kinds peers send, in explicit VR little endian (syntax
// byte 1) unless named otherwise: a study, a worklist item, a commitment
// report, a film box; nested at the limit and one past it, with defined and
// undefined lengths; many empty items; a length past the end; what the
// library throws on.
void MakeSeeds(const std::string& folder)
{
    using namespace dicomtest;
    const std::string ex(1, '\x01');
    const std::string patient =
        CraftedElement(0x0010, 0x0010, "PN", "Doe^Jane") + CraftedElement(0x0010, 0x0020, "LO", "P-1 ");
    loaderfuzz::WriteSeed(folder, "study", ex + CraftedElement(0x0008, 0x0005, "CS", "ISO_IR 192") +
                                               CraftedElement(0x0008, 0x0020, "DA", "20260102") + patient +
                                               CraftedElement(0x0020, 0x000D, "UI", CraftedUid("1.2.3.4")));
    loaderfuzz::WriteSeed(folder, "study_implicit",
                          std::string(1, '\x00') + CraftedImplicitElement(0x0010, 0x0010, "Doe^Jane") +
                              CraftedImplicitElement(0x0020, 0x000D, CraftedUid("1.2.3.4")));
    const std::string item = CraftedLe16(0xFFFE) + CraftedLe16(0xE000);
    const std::string step = CraftedElement(0x0008, 0x0060, "CS", "IO") +
                             CraftedElement(0x0040, 0x0002, "DA", "20260102");
    loaderfuzz::WriteSeed(folder, "worklist",
                          ex + patient +
                              CraftedElement(0x0040, 0x0100, "SQ",
                                             item + CraftedLe32(static_cast<std::uint32_t>(step.size())) + step));
    const std::string reference = CraftedElement(0x0008, 0x1150, "UI", CraftedUid("1.2.840.10008.5.1.4.1.1.7")) +
                                  CraftedElement(0x0008, 0x1155, "UI", CraftedUid("1.2.3.4.5"));
    const std::string referenced = item + CraftedLe32(static_cast<std::uint32_t>(reference.size())) + reference;
    loaderfuzz::WriteSeed(folder, "commitment_report",
                          ex + CraftedElement(0x0008, 0x1195, "UI", CraftedUid("1.2.3.99")) +
                              CraftedElement(0x0008, 0x1199, "SQ", referenced));
    loaderfuzz::WriteSeed(folder, "film_box", ex + CraftedElement(0x2010, 0x0500, "SQ", referenced));
    for (const bool defined : {true, false}) {
        const std::string kind = defined ? "_defined" : "_undefined";
        loaderfuzz::WriteSeed(folder, "nested_32" + kind, ex + patient + CraftedNestedSequences(32, defined));
        loaderfuzz::WriteSeed(folder, "nested_33" + kind, ex + patient + CraftedNestedSequences(33, defined));
    }
    loaderfuzz::WriteSeed(folder, "empty_items", ex + patient + CraftedSequenceOfEmptyItems(2000));
    loaderfuzz::WriteSeed(folder, "length_past_end", ex + patient + CraftedElement(0x0010, 0x1000, "LO", "AB", 4000));
    loaderfuzz::WriteSeed(folder, "record_type_throws", ex + CraftedDataSetTheLibraryThrowsOn("1.2.3", "1.2.3.4"));

    // Command sets: a C-STORE request, one nested in Content Sequences and
    // one in group 0000 of undefined lengths; then the same as the bytes of
    // a connection, in P-DATA-TF PDUs.
    const std::string command = std::string(1, '\x80');
    const std::string store = CraftedImplicitElement(0x0000, 0x0002, CraftedUid("1.2.840.10008.5.1.4.1.1.7")) +
                              CraftedImplicitElement(0x0000, 0x0100, CraftedLe16(0x0001)) +
                              CraftedImplicitElement(0x0000, 0x0110, CraftedLe16(1)) +
                              CraftedImplicitElement(0x0000, 0x0800, CraftedLe16(0)) +
                              CraftedImplicitElement(0x0000, 0x1000, CraftedUid("1.2.3 4"));
    const auto nested = [](unsigned group, unsigned element, int depth) {
        const std::string undefined = CraftedLe32(0xFFFFFFFFu);
        std::string open, close;
        for (int level = 0; level < depth; ++level) {
            open += CraftedLe16(group) + CraftedLe16(element) + undefined + CraftedLe16(0xFFFE) + CraftedLe16(0xE000) +
                    undefined;
            close += CraftedLe16(0xFFFE) + CraftedLe16(0xE00D) + CraftedLe32(0) + CraftedLe16(0xFFFE) +
                     CraftedLe16(0xE0DD) + CraftedLe32(0);
        }
        return open + close;
    };
    loaderfuzz::WriteSeed(folder, "command_store", command + store);
    loaderfuzz::WriteSeed(folder, "command_nested", command + store + nested(0x0040, 0xA730, 40));
    loaderfuzz::WriteSeed(folder, "command_group0_undefined", command + store + nested(0x0000, 0x5010, 3));
    const auto pdu = [](const std::string& fragment, char control) {
        const auto be32 = [](std::size_t v) {
            return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                               static_cast<char>(v)};
        };
        const std::string pdv = be32(fragment.size() + 2) + std::string{'\x01', control} + fragment;
        return std::string{'\x04', '\0'} + be32(pdv.size()) + pdv;
    };
    const std::string dataSet = CraftedImplicitElement(0x0010, 0x0010, "Doe^Jane");
    loaderfuzz::WriteSeed(folder, "stream_store", std::string(1, '\x81') + pdu(store, 3) + pdu(dataSet, 2));
    loaderfuzz::WriteSeed(folder, "stream_nested",
                          std::string(1, '\x81') + pdu(store.substr(0, 20), 1) + pdu(store.substr(20), 1) +
                              pdu(nested(0x0040, 0xA730, 40), 3));
}

} // namespace

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdcmdata.so\n";
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    EnsureDefaultDcmDictionaryLoaded();
    loaderfuzz::SeedMode(argc, argv, MakeSeeds);
    OFLog::configure(OFLogger::OFF_LOG_LEVEL);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    if (data[0] >= 0x80 && (data[0] & 1) != 0) {
        // A connection's bytes in reads of 1 to 256 bytes, each size taken
        // from the byte before the read.
        TDcmtkMessageTap tap;
        std::string uid;
        for (std::size_t at = 1; at < size && tap.Refusal().empty();) {
            const std::size_t read = std::min<std::size_t>(size - at, 1 + data[at - 1]);
            tap.Feed(data + at, read);
            at += read;
            tap.TakeInstanceUid(uid);
        }
        return 0;
    }
    if (data[0] >= 0x80) {
        if (!CheckDicomCommandBytes(data + 1, size - 1).empty())
            return 0;
        DcmInputBufferStream stream;
        stream.setBuffer(data + 1, static_cast<offile_off_t>(size - 1));
        stream.setEos();
        DcmDataset command;
        command.transferInit();
        command.read(stream, EXS_LittleEndianImplicit, EGL_noChange, DCM_MaxReadLength);
        command.transferEnd();
        return 0;
    }
    const E_TransferSyntax syntax = kSyntaxes[data[0] % 3];
    DcmDataset dataset;
    if (DcmtkReadPeerDataSet(data + 1, size - 1, syntax, dataset).bad())
        return 0;
    std::string xml;
    DcmItemToXml(dataset, true, nullptr, xml);
    return 0;
}
