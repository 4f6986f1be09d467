// libFuzzer harness of the DICOM data set stream: what the storage SCP and
// the worklist answers bring in. The first input byte picks the transfer
// syntax (implicit or explicit little endian, explicit big endian), the rest
// is the stream; a decoded message is turned into XML, back into a stream
// and read again.
#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcostrmb.h>
#include <dcmtk/oflog/oflog.h>

#include "dicom/DcmStream.h"
#include "dicom/DicomDictionary.h"
#include "support/dicom/DicomFixtures.h"
#include "support/dicom/CraftedDicom.h"

#include "d32/LoaderFuzz.h"

namespace {

// Data sets of the kinds a peer sends (an image with a sequence and a private
// block, a worklist answer), each stream prefixed by its syntax byte.
void MakeSeeds(const std::string& folder)
{
    dicomtest::ImageSpec spec;
    auto image = dicomtest::MakeImage(spec);
    dicomtest::AddPrivateBlock(*image->getDataset(), 0x0029, 0x10, "SEED CREATOR", "private");
    dicomtest::AddSequence(*image->getDataset(), DCM_ReferencedImageSequence, 2, [](DcmItem& item, int i) {
        item.putAndInsertString(DCM_ReferencedSOPInstanceUID, ("1.2.3." + std::to_string(i)).c_str());
    });
    DcmDataset worklist;
    worklist.putAndInsertString(DCM_PatientName, "Doe^Jane");
    worklist.putAndInsertString(DCM_AccessionNumber, "A-1");
    dicomtest::AddSequence(worklist, DCM_ScheduledProcedureStepSequence, 1, [](DcmItem& item, int) {
        item.putAndInsertString(DCM_Modality, "IO");
        item.putAndInsertString(DCM_ScheduledStationAETitle, "QL");
    });
    const struct {
        char syntax;
        E_TransferSyntax xfer;
        const char* name;
    } syntaxes[] = {{0, EXS_LittleEndianImplicit, "implicit"}, {1, EXS_LittleEndianExplicit, "explicit"},
                    {2, EXS_BigEndianExplicit, "big"}};
    for (const auto& s : syntaxes)
        for (DcmDataset* data : {image->getDataset(), &worklist}) {
            DcmDataset copy(*data);
            copy.chooseRepresentation(s.xfer, nullptr);
            std::uint32_t length = copy.calcElementLength(s.xfer, EET_ExplicitLength);
            std::string bytes(length + 64, '\0');
            DcmOutputBufferStream out(bytes.data(), bytes.size());
            copy.transferInit();
            copy.write(out, s.xfer, EET_ExplicitLength, nullptr);
            copy.transferEnd();
            void* buffer = nullptr;
            offile_off_t written = 0;
            out.flushBuffer(buffer, written);
            loaderfuzz::WriteSeed(folder, std::string(s.name) + (data == &worklist ? "_worklist" : "_image"),
                                  std::string(1, s.syntax) + bytes.substr(0, static_cast<std::size_t>(written)));
        }
    // Streams the DICOM library throws on while it reads them (a directory
    // record type too long for its own check), explicit and implicit.
    loaderfuzz::WriteSeed(folder, "record_type_throws_explicit",
                          std::string(1, '\x01') + dicomtest::CraftedDataSetTheLibraryThrowsOn("1.2.3", "1.2.3.4"));
    loaderfuzz::WriteSeed(folder, "record_type_throws_implicit",
                          std::string(1, '\x00') + dicomtest::CraftedRecordSequenceTheLibraryThrowsOn(true));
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
    if (size < 1) return 0;
    // The stream's syntax codes: 1 implicit little endian, 2 explicit little
    // endian, 3 explicit big endian.
    const TDicomTransferSyntax syntax = static_cast<TDicomTransferSyntax>(1 + data[0] % 3);
    TDcmGlobalBuffer block;
    if (!block.Assign(data + 1, size - 1)) return 0;
    TDcmStream stream;
    if (!stream.OpenEmptyMessage(syntax) || !stream.SetStream(block, syntax)) return 0;
    std::string xml;
    TDcmLog log;
    if (!stream.GetXml(xml, false, &log)) return 0;
    TDcmGlobalBuffer again;
    if (stream.GetStream(again)) {
        TDcmStream reader;
        if (reader.OpenEmptyMessage(syntax)) reader.SetStream(again, syntax);
    }
    TDcmStream fromXml;
    if (fromXml.OpenEmptyMessage(2)) fromXml.SetXml(xml, &log);
    return 0;
}
