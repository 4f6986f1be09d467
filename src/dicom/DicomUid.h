#pragma once
// The DICOM UIDs this system assigns: made from a GUID under the UID root of
// the running brand edition, with a number telling the kind of UID.

#include <string>

class CGuid;

enum TDicomUidKind : unsigned {
    dukStudyInstance = 1000,
    dukSeriesInstance = 1001,
    dukSopInstance = 1002,
    dukFrameOfReference = 2001,
    dukIrradiationEvent = 2002,
};

// The organisation root of the running brand edition, ending in ".".
std::string DicomUidRoot();

// root + kind + "." + Data1 + "." + (Data2 + Data3 * 65536) + "." + Data4 as
// a little-endian 64-bit number; at most 62 characters.
std::string MakeDicomUid(unsigned kind, const CGuid& guid);

// New UIDs from fresh GUIDs.
std::string CreateStudyInstanceUid();
std::string CreateSeriesInstanceUid();
// The same made in `uid` in place of its text, its room kept (the folder
// scan makes one for every series it reads).
void CreateSeriesInstanceUidIn(std::string& uid);
std::string CreateFrameOfReferenceUid();
std::string CreateIrradiationEventUid();

// UIDs from given GUIDs: the same GUID always gives the same UID.
std::string GuidToStudyInstanceUid(const CGuid& guid);
std::string GuidToSeriesInstanceUid(const CGuid& guid);
std::string GuidToSopInstanceUid(const CGuid& guid);
