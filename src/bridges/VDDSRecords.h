#pragma once
// The records that carry the content of the VDDS media-interface files
// between the file manager, the VDDS client and the 3D-program connection.
// Plain values: a new record equals a cleared one; copies are deep.

#include "settings/DateTimeConv.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The answer block of a command or result file.
struct TRQVDDSResult {
    TRQVDDSResult() { Clear(); }
    void Clear();

    bool Ready;
    int ErrorLevel;
    std::string ErrorText;
};

// One service program of an imaging program.
struct TRQVDDSModuleInfo {
    TRQVDDSModuleInfo() { Clear(); }
    void Clear();

    std::string Program;
    std::uint8_t OS;
    std::string Event;
};

// One imaging program registered in VDDS_MMI.INI.
struct TRQVDDSIPSInfo {
    TRQVDDSIPSInfo() { Clear(); }
    void Clear();

    std::string Id;
    std::string Name;
    std::string Version;
    std::array<bool, 10> Stages;  // index 0 is never set
    std::string PvsLimit;
    bool SupportSelect;
    bool SupportNew;
    std::vector<std::string> SupportNewTypes;
    bool SupportInfo;
    bool SupportDepth;
    bool SupportThumbnails;
    TRQVDDSModuleInfo PatDatImport;
    TRQVDDSModuleInfo MmoInfExport;
    TRQVDDSModuleInfo MmoExport;
    TRQVDDSModuleInfo MmoView;
};
using TRQVDDSIPSInfoVector = std::vector<TRQVDDSIPSInfo>;

// The patient block of a patient transfer.
struct TRQVDDSPatientInfo {
    TRQVDDSPatientInfo() { Clear(); }
    void Clear();

    std::string PrxNr;
    std::string PatId;
    std::string InsuranceId;
    std::string PatShowNr;
    std::string ModellNr;
    std::string Doctor;
    std::string LastName;
    std::string FirstName;
    std::string Title;
    std::string NameAddOn;
    std::string NamePrefix;
    std::string MiddleName;
    std::string PreferredName;
    TDateTime Birthday;
    std::uint8_t Sex;         // 0 not given, 1 male, 2 female
    std::uint8_t Salutation;  // 0 not given, 1 to 3
    std::string Street;
    std::string City;
    std::string Zip;
    std::string Country;
    std::string AddrAddOn;
    std::string Employer;
    std::string Profession;
    std::string HomePhone;
    std::string WorkPhone;
    std::string Cellular;
    std::string Email;
    std::uint8_t InsuranceStatus;  // 0 not given, 1 to 4
    std::string Insurance;
    std::string InsuranceNumber;
    std::string PolicyNumber;
};

// Image modes of a patient transfer and an image description request.
enum TRQVDDSImageMode : std::uint8_t {
    vimNone = 0,    // no image keys
    vimAll = 1,     // DATE empty
    vimDate = 2,    // DATE = Date
    vimSelect = 3,  // DATE = SELECT
    vimNew = 4      // DATE = NEW, then NEWTYPE
};

// The content of a patient-transfer command (section PATIENT).
struct TRQVDDSPatientTransferInfo {
    TRQVDDSPatientTransferInfo() { Clear(); }
    void Clear();

    std::string Pvs;
    std::string Bvs;
    std::string FromPvs;
    TRQVDDSPatientInfo Patient;
    std::uint8_t ImageMode;
    TDateTime Date;
    std::string NewType;
    bool PvsImp;
    bool Thumbnails;
    int ThumbnailsX;
    int ThumbnailsY;
    bool NoInfo;  // written as INFO, inverted
};

// The content of an image description request (section PATID).
struct TRQVDDSImageDescriptionRequest {
    TRQVDDSImageDescriptionRequest() { Clear(); }
    void Clear();

    std::string Pvs;
    std::string Bvs;
    std::string FromPvs;
    std::string PrxNr;
    std::string PatId;
    std::string PatShowNr;
    std::string ModellNr;
    std::uint8_t ImageMode;
    TDateTime Date;
    std::string NewType;
    bool PvsImp;
    bool Thumbnails;
    int ThumbnailsX;
    int ThumbnailsY;
};

// The content of an image path request (section MMOIDS).
struct TRQVDDSImagePathRequest {
    TRQVDDSImagePathRequest() { Clear(); }
    void Clear();

    std::string Pvs;
    std::string Bvs;  // not written
    int ColorDepth;
    int GrayScale;
    std::vector<std::string> MmoIds;
};

// One image description of an answer (section MMO + number).
struct TRQVDDSImageInfo {
    TRQVDDSImageInfo() { Clear(); }
    void Clear();

    std::string MmoId;
    std::string PrxNr;
    std::string Type;
    int TypeNr;
    std::vector<int> Teeth;
    bool Pregnancy;
    std::string XrayComment;
    double XrayMs;
    double XrayCurrent;
    double XrayVoltage;
    std::vector<std::string> Ext;
    std::uint8_t ColorType;
    TDateTime Date;
    TDateTime Time;
    std::string Comment;
    std::string Thumbnail;
    std::string ImageData;
    bool Activate;
};
using TRQVDDSImageInfoVector = std::vector<TRQVDDSImageInfo>;
