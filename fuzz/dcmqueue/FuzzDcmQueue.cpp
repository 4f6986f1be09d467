// libFuzzer harness of the storage queue's files and of storage commitment:
// the input is a queued task (its ".task" description, its ".tmp" data set
// with the frames in the ".pix" file, read as the queue reads them before a
// send, every pixel byte touched), the XML of a series waiting for its
// commitment and of a received report, and a report data set as a peer
// sends it in its N-EVENT-REPORT.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dctk.h>
#include <dcmtk/oflog/oflog.h>

#include "coretal/XmlTreeNode.h"
#include "dicom/DicomDictionary.h"
#include "dicomnet/DcmStorageCommitment.h"
#include "dicomnet/DcmStorageQueue.h"
#include "image/dicom/DicomProbe.h"
#include "support/dicom/DicomFixtures.h"
#include "support/dicom/CraftedDicom.h"

#include "d32/LoaderFuzz.h"

namespace {

std::string Bytes(const std::string& path)
{
    std::string text;
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        std::size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
        std::fclose(file);
    }
    return text;
}

void MakeSeeds(const std::string& folder)
{
    // A queued image as the queue leaves it: the data set without its pixels,
    // and a commitment report data set.
    dicomtest::ImageSpec spec;
    auto image = dicomtest::MakeImage(spec);
    image->getDataset()->findAndDeleteElement(DCM_PixelData);
    const std::string scratch = folder + "/scratch.tmp";
    dicomtest::SaveBareDataset(*image, scratch);
    loaderfuzz::WriteSeed(folder, "queued_dataset", Bytes(scratch));
    dicomtest::SaveFile(*image, scratch);
    loaderfuzz::WriteSeed(folder, "queued_file", Bytes(scratch));
    // A data set the DICOM library throws on while it reads it (a directory
    // record type too long for its own check).
    loaderfuzz::WriteSeed(folder, "queued_record_type_throws", dicomtest::CraftedFileTheLibraryThrowsOn());

    DcmFileFormat report;
    report.getDataset()->putAndInsertString(DCM_TransactionUID, "1.2.3.99");
    dicomtest::AddSequence(*report.getDataset(), DCM_ReferencedSOPSequence, 2, [](DcmItem& item, int i) {
        item.putAndInsertString(DCM_ReferencedSOPClassUID, "1.2.840.10008.5.1.4.1.1.7");
        item.putAndInsertString(DCM_ReferencedSOPInstanceUID, ("1.2.3." + std::to_string(i)).c_str());
    });
    dicomtest::AddSequence(*report.getDataset(), DCM_FailedSOPSequence, 1, [](DcmItem& item, int) {
        item.putAndInsertString(DCM_ReferencedSOPInstanceUID, "1.2.3.7");
        item.putAndInsertUint16(DCM_FailureReason, 0x0110);
    });
    dicomtest::SaveBareDataset(report, scratch);
    loaderfuzz::WriteSeed(folder, "report_dataset", Bytes(scratch));
    std::remove(scratch.c_str());

    TDcmCommitSeries series;
    series.SeriesInstanceUid = "1.2.3";
    series.TransactionUid = "1.2.3.99";
    series.Node = {"PACS", "127.0.0.1", 11112};
    series.Instances = {{"1.2.840.10008.5.1.4.1.1.7", "1.2.3.1"}, {"1.2.840.10008.5.1.4.1.1.7", "1.2.3.2"}};
    loaderfuzz::WriteSeed(folder, "commit_series.xml", series.ToXml());
    TDcmCommitReport committed;
    committed.TransactionUid = "1.2.3.99";
    committed.Committed = {"1.2.3.1"};
    committed.Failed = {"1.2.3.2"};
    loaderfuzz::WriteSeed(folder, "commit_report.xml", committed.ToXml());
    loaderfuzz::WriteSeed(folder, "store.task",
                          "<store_task series=\"{0}\" order=\"-2147483649\"><title>PACS</title><host>h</host>"
                          "<port>99999999999</port><service>s</service><modality>IO</modality></store_task>");
}

const std::string& BasePath()
{
    static const std::string path = [] {
        const char* tmp = std::getenv("TMPDIR");
        return std::string(tmp && *tmp ? tmp : "/tmp") + "/ql_dcmqueuefuzz_" + std::to_string(getpid());
    }();
    return path;
}

void TouchPixelData(DcmDataset& dataset)
{
    DcmElement* element = nullptr;
    if (dataset.findAndGetElement(DCM_PixelData, element).bad() || !element) return;
    if (element->loadAllDataIntoMemory().bad()) return;
    Uint8* bytes = nullptr;
    if (element->getUint8Array(bytes).good() && bytes) {
        unsigned sum = 0;
        for (Uint32 i = 0; i < element->getLength(); ++i) sum = sum * 31u + bytes[i];
        volatile unsigned sink = sum;
        (void)sink;
        return;
    }
    Uint16* words = nullptr;
    if (element->getUint16Array(words).good() && words) {
        unsigned sum = 0;
        for (Uint32 i = 0; i < element->getLength() / 2; ++i) sum = sum * 31u + words[i];
        volatile unsigned sink = sum;
        (void)sink;
    }
}

// The task description as the queue reads it.
void ReadTask(const std::string& path)
{
    CXmlTreeNode node;
    if (!node.LoadXmlFile(path)) return;
    volatile std::size_t sink = node.AttributeValue("series").size() + node.GetChildValue("title").size() +
                                node.GetChildValue("host").size() +
                                static_cast<std::size_t>(std::atoi(node.AttributeValue("order").c_str())) +
                                static_cast<std::size_t>(std::atoi(node.GetChildValue("port").c_str()));
    (void)sink;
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
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string& base = BasePath();
    // The frames: the input itself, then a fixed pattern of 64 KiB, so that
    // both short and sufficient pixel files are seen.
    static const std::string pattern = [] {
        std::string p(65536, '\0');
        for (std::size_t i = 0; i < p.size(); ++i) p[i] = static_cast<char>(i * 7);
        return p;
    }();
    for (const std::string* pixels : {&text, &pattern}) {
        if (!loaderfuzz::WriteBytes(base + ".tmp", data, size) ||
            !loaderfuzz::WriteBytes(base + ".pix", pixels->data(), pixels->size()) ||
            !loaderfuzz::WriteBytes(base + ".task", data, size))
            return 0;
        DcmDataset dataset;
        std::string details;
        if (LoadQueuedDataset(base, dataset, details)) TouchPixelData(dataset);
    }
    ReadTask(base + ".task");

    // The report's data set read as every DICOM file is read (with the checks
    // that keep a small file from reserving what it declares).
    DcmFileFormat file;
    if (LoadCheckedDicomFile(file, base + ".tmp", ERM_autoDetect, DCM_MaxReadLength).good()) {
        TDcmCommitReport report;
        if (ReadCommitReport(*file.getDataset(), report)) (void)report.ToXml();
    }
    for (const char* suffix : {".tmp", ".pix", ".task"}) std::remove((base + suffix).c_str());

    TDcmCommitSeries series;
    if (TDcmCommitSeries::FromXml(text, series)) {
        DcmDataset request;
        (void)BuildCommitRequest(series, request);
        TDcmCommitSeries again;
        (void)TDcmCommitSeries::FromXml(series.ToXml(), again);
    }
    TDcmCommitReport report;
    if (TDcmCommitReport::FromXml(text, report)) (void)report.ToXml();
    return 0;
}
