#pragma once
// The program's identity in the DICOM files it writes: implementation class
// UID and version name, the SOP class of a private file, and the root of the
// UIDs it generates. Each depends on the edition of the build.

#include <string>

class DcmFileFormat;
class OFCondition;

const char* DicomImplementationClassUid();
const char* DicomImplementationVersionName();
const char* DicomPrivateFileSopClassUid();
const char* DicomInstanceUidRoot();

// A new UID under the program's root.
std::string GenerateDicomUid();

// Completes the file meta information of a file about to be written in the
// given transfer syntax: version, media storage SOP class and instance (from
// the data set; when it has none, kept or else the private file class and a
// new UID), transfer syntax,
// and the program's implementation class UID and version name. Elements that
// the meta information already holds are kept, except the transfer syntax and
// the implementation identity, which always describe this write.
OFCondition CompleteDicomMetaInfo(DcmFileFormat& file, const char* transferSyntaxUid);
