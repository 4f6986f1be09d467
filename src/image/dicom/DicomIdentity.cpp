/*
 * Supplies the UIDs and version name that mark files as written by this program, and fills in a
 * file's meta information from them and from its data set. IsQuentarVariant picks between two sets
 * of values on each call. CompleteDicomMetaInfo carries one status through its steps: after the
 * first failure no further element is written and that condition is returned, with the earlier
 * changes left in place.
 */
#include "image/dicom/DicomIdentity.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcmetinf.h>
#include <dcmtk/dcmdata/dcuid.h>

#include "coretal/EditionMarker.h"

const char* DicomImplementationClassUid()
{
    return IsQuentarVariant() ? "1.2.999.731.3.1.2.0" : "1.2.999.604871.42.6.0";
}

const char* DicomImplementationVersionName() { return IsQuentarVariant() ? "QN_102" : "RQ_102"; }

const char* DicomPrivateFileSopClassUid()
{
    return IsQuentarVariant() ? "1.2.999.731.1.0.1" : "1.2.999.604871.1.0.1";
}

const char* DicomInstanceUidRoot() { return IsQuentarVariant() ? "1.2.999.731.1.4" : "1.2.999.604871.1.4"; }

std::string GenerateDicomUid()
{
    char uid[100];
    return dcmGenerateUniqueIdentifier(uid, DicomInstanceUidRoot());
}

namespace {

// An element that is present but empty counts as having no value, so the caller fills it in.
bool HasValue(DcmItem& item, const DcmTagKey& tag)
{
    OFString value;
    return item.findAndGetOFStringArray(tag, value).good() && !value.empty();
}

}  // namespace

OFCondition CompleteDicomMetaInfo(DcmFileFormat& file, const char* transferSyntaxUid)
{
    DcmMetaInfo* meta = file.getMetaInfo();
    DcmDataset* data = file.getDataset();
    if (!meta || !data)
        return EC_IllegalCall;

    OFCondition status = EC_Normal;
    if (!meta->tagExists(DCM_FileMetaInformationVersion)) {
        const Uint8 version[] = {0, 1};
        status = meta->putAndInsertUint8Array(DCM_FileMetaInformationVersion, version, 2);
    }

    OFString sopClass;
    data->findAndGetOFStringArray(DCM_SOPClassUID, sopClass);
    // The data set's UID replaces one already in the meta information, so the two agree. Only when
    // the data set has none is the existing one kept, or the private class used if that is missing
    // or empty too. The lookup's result needs no check: a missing element leaves the string empty.
    if (status.good() && !sopClass.empty())
        status = meta->putAndInsertString(DCM_MediaStorageSOPClassUID, sopClass.c_str());
    else if (status.good() && !HasValue(*meta, DCM_MediaStorageSOPClassUID))
        status = meta->putAndInsertString(DCM_MediaStorageSOPClassUID, DicomPrivateFileSopClassUid());

    OFString sopInstance;
    data->findAndGetOFStringArray(DCM_SOPInstanceUID, sopInstance);
    if (status.good() && !sopInstance.empty())
        status = meta->putAndInsertString(DCM_MediaStorageSOPInstanceUID, sopInstance.c_str());
    else if (status.good() && !HasValue(*meta, DCM_MediaStorageSOPInstanceUID))
        status = meta->putAndInsertString(DCM_MediaStorageSOPInstanceUID, GenerateDicomUid().c_str());

    if (status.good())
        status = meta->putAndInsertString(DCM_TransferSyntaxUID, transferSyntaxUid);
    if (status.good())
        status = meta->putAndInsertString(DCM_ImplementationClassUID, DicomImplementationClassUid());
    if (status.good())
        status = meta->putAndInsertString(DCM_ImplementationVersionName, DicomImplementationVersionName());
    // The 0 is a placeholder for the computation below, which has to follow the last insertion
    // because the group length counts the bytes of the elements after it.
    if (status.good() && !meta->tagExists(DCM_FileMetaInformationGroupLength))
        status = meta->putAndInsertUint32(DCM_FileMetaInformationGroupLength, 0);
    if (status.good())
        status = meta->computeGroupLengthAndPadding(EGL_withGL, EPD_noChange, EXS_LittleEndianExplicit,
                                                    EET_ExplicitLength);
    return status;
}
