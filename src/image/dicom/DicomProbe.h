#pragma once
// Whether a file is a DICOM Part 10 file, whether it also meets the rules of
// the general-purpose CD-R media profile, and whether an image can be saved
// as DICOM.

#include <string>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dctagkey.h>
#include <dcmtk/dcmdata/dctypes.h>
#include <dcmtk/ofstd/ofcond.h>
#include <dcmtk/ofstd/ofstring.h>

class CImage;
class DcmFileFormat;
class DcmItem;

// Error numbers of the DICOM module (eDcmFileExcpt).
enum : unsigned {
    kDcmErrNoDictionary = 0x200001,
    kDcmErrImageStatus = 0x200002,
    kDcmErrNotDicom = 0x200003,
    kDcmErrNotValidImage = 0x200004,
    kDcmErrNoMetaInfo = 0x200005,
    kDcmErrNoDataset = 0x200006,
    kDcmErrUnknownSopClass = 0x200007,
    kDcmErrInvalidTransferSyntax = 0x200008,
    kDcmErrNoDicomXml = 0x200009,
    kDcmErrNoDicomInfo = 0x20000A,
    kDcmErrEncode = 0x20000C,
    kDcmErrUnsupportedColour = 0x20000D,
    kDcmErrXmlToTags = 0x20000E,
};

// Throws eDcmFileExcpt with the DICOM module's description; path fills %1%.
[[noreturn]] void ThrowDicomFileError(unsigned number, const std::string& message, const std::string& path);

// Maximum length of element values read when a file is opened; longer values
// stay in the file until they are needed.
constexpr unsigned kDicomMaxReadLength = 4096;

// Registers the decoders for compressed transfer syntaxes (JPEG, JPEG-LS, RLE)
// once per process.
void EnsureDicomDecoders();

// Makes the library read elements stored with VR UN whose tag the data
// dictionary knows with their dictionary VR (a patient name stored as UN is
// read as PN, so it is shown and converted as text). Process-wide; called
// before every file is read, the first call switches it on.
void EnsureDictionaryVrForUnknownElements();

// Reads a DICOM file as the library's loadFile does (READMODE and
// MAXREADLENGTH as there), after the checks that keep a small file from
// making the library reserve what it declares (DeflatedDataSetFits,
// DicomChecks.h), and after the check of its nesting, items and elements
// out of tag order, which keeps the library's reader from overflowing its
// stack or taking minutes (CheckDicomStreamStart): a file refused by them
// answers EC_InvalidStream, or the condition that names the nesting, the
// items or the order (DicomStructureCondition, DcmLengthCheck.h), unread.
// An exception the library throws on damaged data answers
// DicomLibraryFailure (DicomLibraryCall.h) with its text.
// Every DICOM file the program reads from disk or from a peer is read by it.
OFCondition LoadCheckedDicomFile(DcmFileFormat& file, const std::string& path,
                                 E_FileReadMode readMode = ERM_fileOnly,
                                 Uint32 maxReadLength = kDicomMaxReadLength);

// Reads a DICOM Part 10 file, or a bare data set without preamble and file
// meta information (as older equipment writes them) that holds a SOP Class
// and SOP Instance UID; the meta information of a bare data set is made
// from it (bare, when given, says so). Anything else answers the library's
// failure; a deflated data set that DeflatedDataSetFits (DicomChecks.h)
// refuses is not read.
OFCondition LoadDicomFileOrDataset(DcmFileFormat& file, const std::string& path, bool* bare = nullptr);

// Top-level elements a reader of a file does not want.
using TDicomTagFilter = bool (*)(const DcmTagKey& tag);

// The same read, with the top-level elements `leaveOut` names not parsed:
// a Part 10 file in a little-endian syntax without compression has their
// values stepped over in the file (their places found by a walk over its
// elements' headers first) and reads as the whole file would without them;
// any other file, or one whose walk finds what it does not expect, is read
// whole, with those elements.
OFCondition LoadDicomFileOrDatasetWithout(DcmFileFormat& file, const std::string& path, TDicomTagFilter leaveOut);

// Throws the error of a file that LoadDicomFileOrDataset refused with
// status (number kDcmErrNotDicom): "not dcm format" for a file that is no
// DICOM file; a DICOM file names its cause (a transfer syntax the library
// does not know, or a data set that cannot be read to its end, as that of
// a truncated file).
[[noreturn]] void ThrowDicomLoadFailure(const std::string& path, DcmFileFormat& file, const OFCondition& status);

// True when the file is a DICOM Part 10 file or a bare data set
// (LoadDicomFileOrDataset) that the library reads without error and, with
// withProfileCheck, passes CheckDicomMediaProfile (which needs the file meta
// information of a Part 10 file). Never throws.
bool ProbeDicomFile(const char* path, bool withProfileCheck);

// The media-profile checks on an already loaded file. Never throws.
bool CheckDicomMediaProfile(const std::string& path, DcmFileFormat* file);

// The element's whole value as text; empty when missing or unreadable.
OFString GetDicomStringValue(DcmItem* item, const DcmTagKey& tag, bool searchIntoSub);

// True only when both are non-empty and equal.
bool DicomStringsMatch(const OFString& a, const OFString& b);

// The can-save test of the DICOM format: grey images of 1 or 2 bytes per
// pixel, colour images of 1 or 2 bytes per sample.
bool CanSaveDicomImage(CImage* image);
