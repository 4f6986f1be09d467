#pragma once
// The practice-management bridge: a practice-management program writes the
// patient its user selected into a bridge file (or hands EagleSoft's
// parameter text over); a run looks the patient up by that program's patient
// ID, creates it when missing, shows what an update would change and asks for
// consent, applies the update and opens the patient. The other way round the
// active patient and image are written into the bridge files. All database
// work goes through the events, which the owner binds.

#include "bridges/PmsInfo.h"
#include "container/PeripheryPorts.h"
#include "database/Patient.h"

#include <functional>
#include <string>

class TRQPmsBridge : public IRQPmsBridge {
public:
    // Modal answers of the confirmation form.
    enum { mrCancel = 2, mrYes = 6, mrNo = 7 };

    // The two bridge files: the first (the program's settings folder) and the
    // common one (the common data folder). Redirections are followed only to
    // bridge files inside these two files' folders.
    TRQPmsBridge(std::string windowsBridgeFileName, std::string commonBridgeFileName);

    std::string DictionaryName = "Dictionary1";
    const std::string& GetWindowsBridgeFileName() const { return WindowsBridgeFileName; }
    const std::string& GetCommonBridgeFileName() const { return CommonBridgeFileName; }
    TRQBridgeFolders GetBridgeFolders() const;

    // ---- Events (an unbound event is skipped) ----
    std::function<void(TRQPmsBridge* sender, TPatientPtr patient)> OnOpenPatient;
    std::function<void(TRQPmsBridge* sender, TPatientPtr patient, bool& success)> OnLockPatient;
    std::function<void(TRQPmsBridge* sender, TPatientPtr patient)> OnUpdatePatient;
    std::function<void(TRQPmsBridge* sender, TPatientPtr patient, bool& success)> OnAddNewPatient;
    std::function<void(TRQPmsBridge* sender, const std::string& thirdPartySwId, TPatientPtr& returnVal)>
        OnPatientExistQuery;
    std::function<void(TRQPmsBridge* sender)> OnUserCancelUpdate;
    std::function<void(TRQPmsBridge* sender, const std::string& patientSocSec, bool& socSecExists)>
        OnVerifySocialSecurity;

    // ---- User questions (bound by the user interface) ----
    // The confirmation form: gives mrYes, mrNo or mrCancel.
    std::function<int(const TRQPmsFieldMap& current, const TRQPmsFieldMap& next, const std::string& dictionary)>
        ShowConfirmForm;
    // A warning with Yes and No; true for Yes.
    std::function<bool(const std::string& text)> AskWarning;
    // An information message.
    std::function<void(const std::string& text)> ShowInformation;

    bool Execute();
    bool ExecuteEagleSoft(const std::string& eagleSoftData);
    bool RunBridge(TRQCustomPmsInfo& info);

    // ---- Write-back ----
    bool WriteLastCapturedImageID(const std::string& text) { return WriteBack("Image", "LastCaptureID", text); }
    bool WriteLastCapturedImageGUID(const std::string& text) { return WriteBack("Image", "LastCaptureGUID", text); }
    bool WriteActivePatientGUID(const std::string& text) { return WriteBack("Patient", "ActivePatientGUID", text); }
    void WriteActiveImageGUID(const std::string& guid) override { WriteBack("Image", "ActiveImageGUID", guid); }
    void WriteActiveImageID(const std::string& id) override { WriteBack("Image", "ActiveImageID", id); }
    void WriteActiveImageIndex(const std::string& index) override { WriteBack("Image", "ActiveImageIndex", index); }
    // Writes the key into both bridge files (each at the end of its
    // redirections); true when at least one took it. No file is created.
    bool WriteBack(const std::string& section, const std::string& key, const std::string& text);
    bool RecursiveWrite(const std::string& section, const std::string& key, const std::string& text,
                        const std::string& fileName);

    static constexpr const char* SocialSecurityWarning =
        "Patient with given social security number already exists in the database. Are you sure you want to use "
        "this number?";
    static constexpr const char* LockRefusedMessage = "Patient has been locked and will be opened in read-only mode.";

private:
    std::string WindowsBridgeFileName;
    std::string CommonBridgeFileName;
};
