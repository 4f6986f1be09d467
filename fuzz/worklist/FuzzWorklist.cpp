// libFuzzer harness of the worklist's answers: a data set stream of a syntax
// the stream does not name, read the way the worklist reads each answer (the
// transfer syntaxes tried one after the other until one decodes, then the
// data set as XML), and the XML written back into a stream.
#include <cstdint>
#include <string>
#include <vector>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcostrmb.h>
#include <dcmtk/oflog/oflog.h>

#include "dicom/DicomDictionary.h"
#include "dicomnet/DcmWorklist.h"
#include "support/dicom/DicomFixtures.h"

#include "d32/LoaderFuzz.h"

namespace {

std::string Encoded(DcmDataset& data, E_TransferSyntax xfer)
{
    DcmDataset copy(data);
    copy.chooseRepresentation(xfer, nullptr);
    const std::uint32_t length = copy.calcElementLength(xfer, EET_ExplicitLength);
    std::string bytes(length + 64, '\0');
    DcmOutputBufferStream out(bytes.data(), bytes.size());
    copy.transferInit();
    copy.write(out, xfer, EET_ExplicitLength, nullptr);
    copy.transferEnd();
    void* buffer = nullptr;
    offile_off_t written = 0;
    out.flushBuffer(buffer, written);
    return bytes.substr(0, static_cast<std::size_t>(written));
}

// Worklist answers as peers send them, in the three plain syntaxes.
void MakeSeeds(const std::string& folder)
{
    DcmDataset answer;
    answer.putAndInsertString(DCM_PatientName, "Doe^Jane");
    answer.putAndInsertString(DCM_PatientID, "P-7");
    answer.putAndInsertString(DCM_AccessionNumber, "A-1");
    answer.putAndInsertString(DCM_SpecificCharacterSet, "ISO_IR 100");
    dicomtest::AddSequence(answer, DCM_ScheduledProcedureStepSequence, 2, [](DcmItem& item, int i) {
        item.putAndInsertString(DCM_Modality, "IO");
        item.putAndInsertString(DCM_ScheduledStationAETitle, "QL");
        item.putAndInsertString(DCM_ScheduledProcedureStepID, ("S" + std::to_string(i)).c_str());
    });
    const struct {
        E_TransferSyntax xfer;
        const char* name;
    } syntaxes[] = {{EXS_LittleEndianImplicit, "implicit"}, {EXS_LittleEndianExplicit, "explicit"},
                    {EXS_BigEndianExplicit, "big"}};
    for (const auto& s : syntaxes) loaderfuzz::WriteSeed(folder, std::string("answer_") + s.name, Encoded(answer, s.xfer));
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
    const std::vector<std::uint8_t> stream(data, data + size);
    std::string xml;
    if (!DcmStreamToXml(stream, xml)) return 0;
    std::vector<std::uint8_t> again;
    DcmStreamFromXml(xml, again);
    return 0;
}
