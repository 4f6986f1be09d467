#pragma once
// Reads and writes the VDDS media-interface files: the registration file
// VDDS_MMI.INI (read only), the command files the client writes before it
// starts an imaging program's module, and the answers the imaging program
// writes into the same file. Every operation opens the file afresh and keeps
// nothing between calls; none raises: a failure answers false.

#include "bridges/IniFile.h"
#include "bridges/VDDSRecords.h"

#include <memory>
#include <string>
#include <vector>

class TRQVDDSConfigFileManager {
public:
    // mmiFolder: the folder that holds VDDS_MMI.INI.
    explicit TRQVDDSConfigFileManager(std::string mmiFolder);

    const std::string& GetMMIFolder() const { return MMIFolder; }
    std::string GetMMIFileName() const;

    // ---- Whole files ----
    bool GetIPSList(TRQVDDSIPSInfoVector& list);
    bool GetIPSInfo(const std::string& id, TRQVDDSIPSInfo& info);
    bool GetIdServer(std::string& idServer);
    std::string GetPMSName();
    bool WritePatientTransferFile(const std::string& fileName, const TRQVDDSPatientTransferInfo& info);
    bool WriteImageDescriptionRequestFile(const std::string& fileName, const TRQVDDSImageDescriptionRequest& request);
    bool WriteImagePathRequestFile(const std::string& fileName, const TRQVDDSImagePathRequest& request);
    bool IsResultReady(const std::string& fileName, bool& ready);
    // The answer block of the section the command file carries (PATIENT,
    // PATID or MMOIDS, the first present).
    bool ReadPatientResult(const std::string& fileName, TRQVDDSResult& result);
    bool ReadImageInfos(const std::string& fileName, TRQVDDSImageInfoVector& list);
    bool ReadImagePaths(const std::string& fileName, TRQVDDSImageInfoVector& list);

    // ---- Sections ----
    bool OpenMMIFile(std::unique_ptr<TRQIniFile>& file);
    bool ReadNameEntries(TRQIniFile* file, const std::string& section, std::vector<std::string>& values,
                         std::vector<std::string>& keys);
    bool ReadIPSInfo(TRQIniFile* file, const std::string& section, TRQVDDSIPSInfo& info);
    bool ReadModuleInfo(TRQIniFile* file, const std::string& section, TRQVDDSModuleInfo& info,
                        const std::string& key);
    static std::uint8_t TextToOS(const std::string& text);
    bool WritePatientInfo(TRQIniFile* file, const std::string& section, const TRQVDDSPatientInfo& info);
    bool ReadResult(TRQIniFile* file, const std::string& section, TRQVDDSResult& result);
    bool WriteResult(TRQIniFile* file, const std::string& section, const TRQVDDSResult& result);
    bool ReadImageInfo(TRQIniFile* file, const std::string& section, TRQVDDSImageInfo& info);
    bool ReadImagePath(TRQIniFile* file, const std::string& pathSection, TRQVDDSImageInfo& info,
                       const std::string& key, const std::string& idSection);

    // ---- Typed keys ----
    bool ReadString(TRQIniFile* file, const std::string& section, std::string& value, const std::string& key);
    bool ReadDate(TRQIniFile* file, const std::string& section, TDateTime& value, const std::string& key);
    bool ReadTime(TRQIniFile* file, const std::string& section, TDateTime& value, const std::string& key);
    bool ReadBool(TRQIniFile* file, const std::string& section, bool& value, const std::string& key);
    bool ReadInteger(TRQIniFile* file, const std::string& section, int& value, const std::string& key);
    bool WriteString(TRQIniFile* file, const std::string& section, const std::string& value, const std::string& key);
    bool WriteNonEmptyString(TRQIniFile* file, const std::string& section, const std::string& value,
                             const std::string& key);
    bool WriteDate(TRQIniFile* file, const std::string& section, TDateTime value, const std::string& key);
    bool WriteBool(TRQIniFile* file, const std::string& section, bool value, const std::string& key);
    bool WriteInteger(TRQIniFile* file, const std::string& section, int value, const std::string& key);
    bool WritePositiveInteger(TRQIniFile* file, const std::string& section, int value, const std::string& key);
    bool WriteSex(TRQIniFile* file, const std::string& section, std::uint8_t value, const std::string& key);
    bool WriteSalutation(TRQIniFile* file, const std::string& section, std::uint8_t value, const std::string& key);
    bool WriteInsuranceStatus(TRQIniFile* file, const std::string& section, std::uint8_t value,
                              const std::string& key);

    // Value encodings: "yyyymmdd" (-1.0 when it does not parse) and "hh?mm"
    // (0.0 when it does not parse).
    static TDateTime VDDSTextToDate(const std::string& text);
    static TDateTime VDDSTextToTime(const std::string& text);
    static std::string DateToVDDSText(TDateTime value);

private:
    bool WriteImageBlock(TRQIniFile* file, const std::string& section, std::uint8_t imageMode, TDateTime date,
                         const std::string& newType, bool pvsImp, bool thumbnails, int thumbnailsX, int thumbnailsY);

    std::string MMIFolder;
};
