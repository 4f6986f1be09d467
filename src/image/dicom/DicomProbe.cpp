#include "image/dicom/DicomProbe.h"
#include "image/dicom/DcmLengthCheck.h"
#include "image/dicom/DicomChecks.h"
#include "image/dicom/DicomFileStream.h"
#include "image/dicom/DicomLibraryCall.h"
#include "image/dicom/DicomTransferSyntaxName.h"

#include <algorithm>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <mutex>

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcdict.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcistrmf.h>
#include <dcmtk/dcmdata/dcmetinf.h>
#include <dcmtk/dcmdata/dcrledrg.h>
#include <dcmtk/dcmdata/dcxfer.h>
#include <dcmtk/dcmjpeg/djdecode.h>
#include <dcmtk/dcmjpls/djdecode.h>
#include <dcmtk/ofstd/ofconsol.h>

#include "coretal/CheckFileAccess.h"
#include "coretal/Exceptions.h"
#include "image/Image.h"

namespace {

// Image storage SOP classes accepted by the media-profile check, in the order
// they are tried.
const char* const kImageSopClasses[] = {
    "1.2.840.10008.5.1.4.1.1.2", "1.2.840.10008.5.1.4.1.1.1", "1.2.840.10008.5.1.4.1.1.1.3",
    "1.2.840.10008.5.1.4.1.1.1.3.1", "1.2.840.10008.5.1.4.1.1.1.2", "1.2.840.10008.5.1.4.1.1.1.2.1",
    "1.2.840.10008.5.1.4.1.1.1.1", "1.2.840.10008.5.1.4.1.1.1.1.1", "1.2.840.10008.5.1.4.1.1.2.1",
    "1.2.840.10008.5.1.4.1.1.4.1", "1.2.840.10008.5.1.4.1.1.12.1.1", "1.2.840.10008.5.1.4.1.1.12.2.1",
    "1.2.840.10008.5.1.1.30", "1.2.840.10008.5.1.1.29", "1.2.840.10008.5.1.4.1.1.4",
    "1.2.840.10008.5.1.4.1.1.7.2", "1.2.840.10008.5.1.4.1.1.7.3", "1.2.840.10008.5.1.4.1.1.7.1",
    "1.2.840.10008.5.1.4.1.1.7.4", "1.2.840.10008.5.1.4.1.1.20", "1.2.840.10008.5.1.4.1.1.77.1.5.2",
    "1.2.840.10008.5.1.4.1.1.77.1.5.1", "1.2.840.10008.5.1.4.1.1.129", "1.2.840.10008.5.1.4.1.1.128",
    "1.2.840.10008.5.1.4.1.1.5", "1.2.840.10008.5.1.4.1.1.6", "1.2.840.10008.5.1.4.1.1.3",
    "1.2.840.10008.5.1.4.1.1.77.1", "1.2.840.10008.5.1.4.1.1.77.2", "1.2.840.10008.5.1.4.1.1.12.3",
    "1.2.840.10008.5.1.4.1.1.481.1", "1.2.840.10008.5.1.4.1.1.7", "1.2.840.10008.5.1.4.1.1.6.1",
    "1.2.840.10008.5.1.4.1.1.3.1", "1.2.840.10008.5.1.4.1.1.77.1.1", "1.2.840.10008.5.1.4.1.1.77.1.2",
    "1.2.840.10008.5.1.4.1.1.77.1.4", "1.2.840.10008.5.1.4.1.1.77.1.3", "1.2.840.10008.5.1.4.1.1.77.1.1.1",
    "1.2.840.10008.5.1.4.1.1.77.1.2.1", "1.2.840.10008.5.1.4.1.1.77.1.4.1", "1.2.840.10008.5.1.4.1.1.12.1",
    "1.2.840.10008.5.1.4.1.1.12.2",
    // Standalone objects, presentation state, stored print, radiotherapy,
    // structured reports and key object selection, waveforms, detached
    // patient management.
    "1.2.840.10008.5.1.4.1.1.8", "1.2.840.10008.5.1.4.1.1.9", "1.2.840.10008.5.1.4.1.1.10",
    "1.2.840.10008.5.1.4.1.1.11", "1.2.840.10008.5.1.4.1.1.129", "1.2.840.10008.5.1.4.1.1.11.1",
    "1.2.840.10008.5.1.1.27", "1.2.840.10008.5.1.4.1.1.481.2", "1.2.840.10008.5.1.4.1.1.481.3",
    "1.2.840.10008.5.1.4.1.1.481.4", "1.2.840.10008.5.1.4.1.1.481.5", "1.2.840.10008.5.1.4.1.1.481.6",
    "1.2.840.10008.5.1.4.1.1.481.7", "1.2.840.10008.5.1.4.1.1.88.11", "1.2.840.10008.5.1.4.1.1.88.22",
    "1.2.840.10008.5.1.4.1.1.88.33", "1.2.840.10008.5.1.4.1.1.88.59", "1.2.840.10008.5.1.4.1.1.9.1.1",
    "1.2.840.10008.5.1.4.1.1.9.1.2", "1.2.840.10008.5.1.4.1.1.9.1.3", "1.2.840.10008.5.1.4.1.1.9.2.1",
    "1.2.840.10008.5.1.4.1.1.9.3.1", "1.2.840.10008.5.1.4.1.1.9.4.1", "1.2.840.10008.3.1.2.1.1",
};

const char kExplicitLittleEndian[] = "1.2.840.10008.1.2.1";

}  // namespace

void ThrowDicomFileError(unsigned number, const std::string& message, const std::string& path)
{
    throw eDcmFileExcpt(number, kDcmFileModuleDesc.Id, kDcmFileModuleDesc, message, path);
}

void EnsureDictionaryVrForUnknownElements()
{
    static std::once_flag once;
    std::call_once(once, [] { dcmEnableUnknownVRConversion.set(OFTrue); });
}

void EnsureDicomDecoders()
{
    EnsureDictionaryVrForUnknownElements();
    static std::once_flag once;
    std::call_once(once, [] {
        DJDecoderRegistration::registerCodecs();
        DJLSDecoderRegistration::registerCodecs();
        DcmRLEDecoderRegistration::registerCodecs();
        // The toolkit's codec list outlives these handlers (it was made
        // before them): the decoders are taken off it and freed at exit.
        std::atexit([] {
            DcmRLEDecoderRegistration::cleanup();
            DJLSDecoderRegistration::cleanup();
            DJDecoderRegistration::cleanup();
        });
    });
}

namespace {

// A file without preamble that starts with an element of group 0002 or 0008
// (either byte order): a data set as older equipment writes it.
bool StartsLikeBareDataset(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    unsigned char head[4] = {};
    if (!in.read(reinterpret_cast<char*>(head), sizeof head))
        return false;
    const unsigned little = head[0] | head[1] << 8;
    const unsigned big = head[0] << 8 | head[1];
    return little == 0x0008 || little == 0x0002 || big == 0x0008 || big == 0x0002;
}

// The file as a Part 10 file (ERM_fileOnly), after the check of its
// structure, read from the stream the library then reads the file from,
// which is what the library's loadFile does with its file stream; the stream
// is the program's TDicomFileStream, which reads the same bytes with fewer
// system calls (the folder scan loads every file's header: an extra open and
// close of each file cost it about a tenth of its time, the library stream's
// seeks and size read about a fifth) and checks a deflated data set, where
// the library begins to inflate it, before the library reads it. A file that
// is no regular file is checked through the library's own stream, its
// deflated data set on the file as a whole; names the library reads in a
// way of its own (none; the standard input) take loadFile as it is.
OFCondition LoadCheckedFile(DcmFileFormat& file, const std::string& path, E_FileReadMode readMode,
                            Uint32 maxReadLength)
{
    const auto separately = [&]() -> OFCondition {
        const OFCondition refusal = DicomStructureCondition(DeflatedDataSetStructure(path));
        if (refusal.bad())
            return refusal;
        return GuardedDicomCall(
            [&] { return file.loadFile(path.c_str(), EXS_Unknown, EGL_noChange, maxReadLength, readMode); });
    };
    if (path.empty() || path == "-")
        return separately();
    TDicomStructure structure = TDicomStructure::Fits;
    // A file the program's stream cannot open goes to the library's stream,
    // whose status the load then fails with.
    TDicomFileStream stream(path);
    if (!stream.IsOpen()) {
        DcmInputFileStream libraryStream(OFFilename(path.c_str()));
        if (libraryStream.status().bad())
            return libraryStream.status();
        if (!CheckDicomStreamStart(libraryStream, structure))
            return EC_InvalidStream;
        if (structure != TDicomStructure::Fits)
            return DicomStructureCondition(structure);
        return separately();
    }
    OFCondition status = stream.status();
    if (status.bad())
        return status;
    if (!CheckDicomStreamStart(stream, structure))
        return stream.status().bad() ? stream.status() : EC_InvalidStream;
    if (structure != TDicomStructure::Fits)
        return DicomStructureCondition(structure);
    status = file.clear();
    if (status.bad())
        return status;
    const E_FileReadMode mode = file.getReadMode();
    file.setReadMode(readMode);
    file.transferInit();
    // Damaged data may make the library throw: the read then fails with the
    // exception's text, and the object keeps what it read.
    status = GuardedDicomCall([&] {
        return file.readUntilTag(stream, EXS_Unknown, EGL_noChange, maxReadLength, DCM_UndefinedTagKey);
    });
    file.transferEnd();
    file.setReadMode(mode);
    return status;
}

}  // namespace

OFCondition LoadCheckedDicomFile(DcmFileFormat& file, const std::string& path, E_FileReadMode readMode,
                                 Uint32 maxReadLength)
{
    EnsureDictionaryVrForUnknownElements();
    return LoadCheckedFile(file, path, readMode, maxReadLength);
}

OFCondition LoadDicomFileOrDataset(DcmFileFormat& file, const std::string& path, bool* bare)
{
    if (bare)
        *bare = false;
    OFCondition status = LoadCheckedFile(file, path, ERM_fileOnly, kDicomMaxReadLength);
    if (status.good() && file.error().good())
        return status;
    if (!StartsLikeBareDataset(path))
        return status.bad() ? status : file.error();
    file.clear();
    // Without a preamble the file may still start with meta information that
    // names a deflated data set: the same checks apply.
    status = LoadCheckedFile(file, path, ERM_autoDetect, kDicomMaxReadLength);
    if (status.bad())
        return status;
    DcmDataset* data = file.getDataset();
    // Without the identity of an object it is no DICOM object, whatever the
    // bytes happened to parse into.
    if (!data || GetDicomStringValue(data, DCM_SOPClassUID, false).empty() ||
        GetDicomStringValue(data, DCM_SOPInstanceUID, false).empty())
        return EC_InvalidStream;
    // The meta information the file lacks, made from the data set, so that
    // readers of the file's SOP class and transfer syntax find them.
    file.validateMetaInfo(data->getOriginalXfer());
    if (bare)
        *bare = true;
    return EC_Normal;
}

namespace {

// A Part 10 file: "DICM" after the 128-byte preamble.
bool HasPart10Prefix(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    char head[132] = {};
    return in.read(head, sizeof head) && std::memcmp(head + 128, "DICM", 4) == 0;
}

// The library's text of a condition, fit for a message template.
std::string ConditionDetail(const OFCondition& status)
{
    std::string text = status.text() ? status.text() : "";
    text.erase(std::remove(text.begin(), text.end(), '%'), text.end());
    return text;
}

}  // namespace

void ThrowDicomLoadFailure(const std::string& path, DcmFileFormat& file, const OFCondition& status)
{
    if (!HasPart10Prefix(path) && !StartsLikeBareDataset(path))
        ThrowDicomFileError(kDcmErrNotDicom, "File %1% is not dcm format", path);
    DcmMetaInfo* meta = file.getMetaInfo();
    // The value of a file that failed to load may still be on disk, under
    // whatever length the file declares: only a length a UID can have is read.
    OFString syntax;
    DcmElement* syntaxElement = nullptr;
    if (meta && meta->findAndGetElement(DCM_TransferSyntaxUID, syntaxElement, false).good() && syntaxElement &&
        syntaxElement->getLengthField() <= 64)
        syntax = GetDicomStringValue(meta, DCM_TransferSyntaxUID, false);
    if (!syntax.empty() && DcmXfer(syntax.c_str()).getXfer() == EXS_Unknown)
        ThrowDicomFileError(kDcmErrNotDicom,
                            "File %1% is a DICOM file in a transfer syntax that this program does not know: " +
                                TransferSyntaxDisplayName(syntax.c_str()),
                            path);
    if (syntax.empty() && status == EC_FileMetaInfoHeaderMissing)
        ThrowDicomFileError(kDcmErrNotDicom,
                            "File %1% is a DICOM file whose meta information names no transfer syntax (0002,0010)",
                            path);
    if (IsDicomStructureRefusal(status))
        ThrowDicomFileError(kDcmErrNotDicom, "File %1% is refused unread: " + ConditionDetail(status), path);
    if (status == EC_StreamNotifyClient || status == EC_InvalidStream)
        ThrowDicomFileError(kDcmErrNotDicom,
                            "File %1% is a damaged DICOM file: it ends inside its data set, or an element's length "
                            "runs past its end (" +
                                ConditionDetail(status) + "); the file may be truncated",
                            path);
    ThrowDicomFileError(kDcmErrNotDicom, "File %1% is a damaged DICOM file (" + ConditionDetail(status) + ")", path);
}

OFString GetDicomStringValue(DcmItem* item, const DcmTagKey& tag, bool searchIntoSub)
{
    OFString value;
    if (!item || item->findAndGetOFStringArray(tag, value, searchIntoSub).bad())
        value.clear();
    return value;
}

bool DicomStringsMatch(const OFString& a, const OFString& b) { return !a.empty() && !b.empty() && a == b; }

bool CheckDicomMediaProfile(const std::string& path, DcmFileFormat* file)
{
    try {
        DcmMetaInfo* meta = file ? file->getMetaInfo() : nullptr;
        if (!meta || meta->card() == 0)
            ThrowDicomFileError(kDcmErrNoMetaInfo, "Error: No meta info when opening %1%", path);
        if (!file->getDataset())
            ThrowDicomFileError(kDcmErrNoDataset, "Error: No dataset when opening %1%", path);

        const OFString sopClass = GetDicomStringValue(meta, DCM_MediaStorageSOPClassUID, false);
        bool known = false;
        for (const char* uid : kImageSopClasses)
            if (DicomStringsMatch(sopClass, uid)) {
                known = true;
                break;
            }
        if (!known)
            ThrowDicomFileError(kDcmErrUnknownSopClass, "Error: File %1% has unknown SOP class", path);

        const OFString syntax = GetDicomStringValue(meta, DCM_TransferSyntaxUID, false);
        if (!DicomStringsMatch(syntax, kExplicitLittleEndian))
            ThrowDicomFileError(kDcmErrInvalidTransferSyntax, "Error: File %1% has invalid transfer syntax", path);
        return true;
    } catch (...) {
        return false;
    }
}

bool ProbeDicomFile(const char* path, bool withProfileCheck)
{
    try {
        const std::string name = path ? path : "";
        ofConsole.setCout(&std::cout);
        ofConsole.setCerr(&std::cerr);
        if (!dcmDataDict.isDictionaryLoaded())
            ThrowDicomFileError(kDcmErrNoDictionary, "Trying to open %1%. Could not load dictionary.", name);
        CheckFileAccess(name.c_str(), kFileAccessRead);
        EnsureDictionaryVrForUnknownElements();
        DcmFileFormat file;
        // The library no longer records a failed load in the object's own
        // status, so the load's answer decides.
        bool bare = false;
        const OFCondition status = LoadDicomFileOrDataset(file, name, &bare);
        if (status.bad())
            ThrowDicomLoadFailure(name, file, status);
        // Media files are Part 10 files: meta information made up for a
        // bare data set does not count.
        if (withProfileCheck && (bare || !CheckDicomMediaProfile(name, &file)))
            ThrowDicomFileError(kDcmErrNotValidImage, "File %1% is not valid dcm image file", name);
        return true;
    } catch (...) {
        return false;
    }
}

bool CanSaveDicomImage(CImage* image)
{
    if (!image)
        return false;
    if (image->type == CImage::TypeGrey)
        return image->bytesPerPixel == 1 || image->bytesPerPixel == 2;
    if (image->type == CImage::TypeColour && image->samplesPerPixel) {
        const unsigned bytesPerSample = image->bytesPerPixel / image->samplesPerPixel;
        return bytesPerSample == 1 || bytesPerSample == 2;
    }
    return false;
}
