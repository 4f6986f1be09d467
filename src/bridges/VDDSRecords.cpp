/*
 * Resets the VDDS records to a state that stands for nothing given: empty text, false flags,
 * invalid dates and numeric markers. The constructors call the same Clear methods and the scalar
 * members have no initialisers of their own, so Clear also gives them their first value. A record
 * that holds other records clears those too, which lets one object be filled again without
 * leftovers.
 */
#include "bridges/VDDSRecords.h"

void TRQVDDSResult::Clear()
{
    Ready = false;
    ErrorLevel = 0;
    ErrorText.clear();
}

void TRQVDDSModuleInfo::Clear()
{
    Program.clear();
    OS = 0;
    Event.clear();
}

void TRQVDDSIPSInfo::Clear()
{
    Id.clear();
    Name.clear();
    Version.clear();
    // A std::array keeps its size, so all ten flags are overwritten, index 0 included.
    Stages.fill(false);
    PvsLimit.clear();
    SupportSelect = false;
    SupportNew = false;
    SupportNewTypes.clear();
    SupportInfo = false;
    SupportDepth = false;
    SupportThumbnails = false;
    PatDatImport.Clear();
    MmoInfExport.Clear();
    MmoExport.Clear();
    MmoView.Clear();
}

void TRQVDDSPatientInfo::Clear()
{
    // A string member added to the record must join this list, or a reused record keeps the
    // previous patient's text.
    for (std::string* s : {&PrxNr, &PatId, &InsuranceId, &PatShowNr, &ModellNr, &Doctor, &LastName, &FirstName,
                           &Title, &NameAddOn, &NamePrefix, &MiddleName, &PreferredName, &Street, &City, &Zip,
                           &Country, &AddrAddOn, &Employer, &Profession, &HomePhone, &WorkPhone, &Cellular, &Email,
                           &Insurance, &InsuranceNumber, &PolicyNumber})
        s->clear();
    Birthday = kInvalidDateTime;
    Sex = 0;
    Salutation = 0;
    InsuranceStatus = 0;
}

void TRQVDDSPatientTransferInfo::Clear()
{
    Pvs.clear();
    Bvs.clear();
    FromPvs.clear();
    Patient.Clear();
    ImageMode = vimNone;
    Date = kInvalidDateTime;
    NewType.clear();
    PvsImp = false;
    Thumbnails = false;
    ThumbnailsX = 0;
    ThumbnailsY = 0;
    // Because the flag is inverted on writing, a cleared transfer stands for INFO off.
    NoInfo = true;
}

void TRQVDDSImageDescriptionRequest::Clear()
{
    Pvs.clear();
    Bvs.clear();
    FromPvs.clear();
    PrxNr.clear();
    PatId.clear();
    PatShowNr.clear();
    ModellNr.clear();
    ImageMode = vimNone;
    Date = kInvalidDateTime;
    NewType.clear();
    PvsImp = false;
    Thumbnails = false;
    ThumbnailsX = 0;
    ThumbnailsY = 0;
}

void TRQVDDSImagePathRequest::Clear()
{
    Pvs.clear();
    Bvs.clear();
    ColorDepth = -1;
    GrayScale = -1;
    MmoIds.clear();
}

void TRQVDDSImageInfo::Clear()
{
    MmoId.clear();
    PrxNr.clear();
    Type.clear();
    // Starts at -1 so that a real 0 stays distinct from no number.
    TypeNr = -1;
    Teeth.clear();
    Pregnancy = false;
    XrayComment.clear();
    XrayMs = -1.0;
    XrayCurrent = -1.0;
    XrayVoltage = -1.0;
    Ext.clear();
    ColorType = 0;
    Date = kInvalidDateTime;
    Time = kInvalidDateTime;
    Comment.clear();
    Thumbnail.clear();
    ImageData.clear();
    Activate = false;
}
