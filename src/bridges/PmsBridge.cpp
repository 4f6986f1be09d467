/*
 * Runs one practice-management request against the patient records and writes single keys back
 * into the bridge files. Execute and ExecuteEagleSoft each fill an info object and hand it to
 * RunBridge, which does the lookup, comparison, consent, locked update and opening through the
 * bound events. The write-back path goes through WriteBack and RecursiveWrite instead and needs no
 * earlier run. No patient is kept between calls; both paths share just the two file names and the
 * folders derived from them.
 */
#include "bridges/PmsBridge.h"

#include "coretal/TextConversions.h"

#include "bridges/IniFile.h"
#include "settings/DateTimeConv.h"
#include "settings/Translator.h"

namespace {

std::string FolderOf(const std::string& file)
{
    // Gives "/a/b" for "/a/b/c.ini", and an empty text for a name without a slash, which
    // GetBridgeFolders leaves out.
    std::size_t slash = file.find_last_of('/');
    return slash == std::string::npos ? std::string() : file.substr(0, slash);
}

}  // namespace

TRQPmsBridge::TRQPmsBridge(std::string windowsBridgeFileName, std::string commonBridgeFileName)
    : WindowsBridgeFileName(std::move(windowsBridgeFileName)), CommonBridgeFileName(std::move(commonBridgeFileName))
{
}

TRQBridgeFolders TRQPmsBridge::GetBridgeFolders() const
{
    TRQBridgeFolders folders;
    for (const std::string& file : {WindowsBridgeFileName, CommonBridgeFileName})
        if (!FolderOf(file).empty()) folders.push_back(FolderOf(file));
    return folders;
}

// The common file wins: the other one is tried only when the common file is missing or its UsePms
// flag loads as off. Loading replaces BridgeFileName by the end of the redirection chain, so
// RunBridge rereads and clears that file.
bool TRQPmsBridge::Execute()
{
    TRQPmsInfo common(GetBridgeFolders());
    common.BridgeFileName = CommonBridgeFileName;
    if (TRQPmsInfo::IsRegularFile(CommonBridgeFileName)) {
        common.Load();
        if (common.UsePms) return RunBridge(common);
    }
    TRQPmsInfo windows(GetBridgeFolders());
    windows.BridgeFileName = WindowsBridgeFileName;
    if (TRQPmsInfo::IsRegularFile(WindowsBridgeFileName)) {
        windows.Load();
        if (windows.UsePms) return RunBridge(windows);
    }
    return false;
}

bool TRQPmsBridge::ExecuteEagleSoft(const std::string& eagleSoftData)
{
    TRQEaglePmsInfo info;
    info.EagleSoftData = TrimWhiteSpace(eagleSoftData);
    // The parameter text carries no such flag, and RunBridge refuses an info whose UsePms is off.
    info.UsePms = true;
    info.ClearAutomatically = false;
    return info.Load() && RunBridge(info);
}

bool TRQPmsBridge::RunBridge(TRQCustomPmsInfo& r)
{
    if (!r.UsePms) return false;
    TPatientPtr patient;
    bool found = false, cancelled = false;
    if (OnPatientExistQuery) OnPatientExistQuery(this, r.ThirdPartyId, patient);

    if (patient.Get() != nullptr) {
        found = true;
        // Both copies take the stored record; next then has the request loaded over it. Fields the
        // request leaves out therefore do not show up as changes.
        std::unique_ptr<TRQCustomPmsInfo> next = r.Clone();
        std::unique_ptr<TRQCustomPmsInfo> current = r.Clone();
        const std::string xml = patient->GetXml();
        next->SetXml(xml);
        current->SetXml(xml);
        next->BridgeFileName = r.BridgeFileName;
        if (auto* file = dynamic_cast<TRQPmsInfo*>(next.get())) {
            // The record was loaded from the file at the end of its chain.
            file->Folders = GetBridgeFolders();
            // Passing the maximum leaves 10 - 10 = 0 hops, so no further redirection is followed.
            file->LoadFromFile(TRQCustomPmsInfo::MaxRedirections);
        } else {
            next->Load();
        }
        // Equal data change nothing: no question, no lock, no rewrite.
        const bool equal = next->IsEqual(*current);
        // Starting from mrNo lets equal data skip the update and still reach OnOpenPatient.
        int answer = mrNo;
        if (!equal)
            answer = ShowConfirmForm ? ShowConfirmForm(current->GetFieldMap(), next->GetFieldMap(), DictionaryName)
                                     : mrCancel;
        if (answer == mrCancel) {
            cancelled = true;
        } else if (answer == mrYes) {
            if (OnVerifySocialSecurity && TrimWhiteSpace(current->SocialSecurity) != TrimWhiteSpace(next->SocialSecurity)) {
                bool exists = false;
                OnVerifySocialSecurity(this, TrimWhiteSpace(next->SocialSecurity), exists);
                // An unbound AskWarning counts as No: the stored number stays, while the other
                // changes still go through.
                if (exists && !(AskWarning && AskWarning(Translate(SocialSecurityWarning))))
                    next->SocialSecurity = current->SocialSecurity;
            }
            // Stays false unless the event grants the lock, and without it the record is not
            // touched. A refusal is no cancel, so the patient is still opened below.
            bool locked = false;
            if (OnLockPatient) OnLockPatient(this, patient, locked);
            if (locked) {
                patient->SetXml(next->GetXml());
                if (OnUpdatePatient) OnUpdatePatient(this, patient);
            } else if (ShowInformation) {
                ShowInformation(Translate(LockRefusedMessage));
            }
        }
    } else {
        patient = TPatientPtr(new CPatient());
        if (TrimWhiteSpace(r.PatientId).empty()) r.PatientId = DateTimeToStampText(NowDateTime());
        patient->SetXml(r.GetXml());
        // The event reports success through found, which decides whether the new patient is opened
        // below.
        if (OnAddNewPatient) OnAddNewPatient(this, patient, found);
    }

    if (OnOpenPatient && patient.Get() != nullptr && found && !cancelled) OnOpenPatient(this, patient);
    // Also done after a cancel. Once the flag is saved as off, the next Execute does not repeat
    // the request.
    if (r.ClearAutomatically) {
        r.Clear();
        r.UsePms = false;
        r.Save();
    }
    if (cancelled && OnUserCancelUpdate) OnUserCancelUpdate(this);
    return true;
}

bool TRQPmsBridge::RecursiveWrite(const std::string& section, const std::string& key, const std::string& text,
                                  const std::string& fileName)
{
    if (!TRQPmsInfo::IsRegularFile(fileName)) return false;
    std::string target = TRQPmsInfo::ResolveBridgeFile(fileName, GetBridgeFolders());
    // WriteString would create a missing file, hence both checks; this one also catches the empty
    // name of a rejected redirection.
    if (!TRQPmsInfo::IsRegularFile(target)) return false;
    return TRQIniFile(target).WriteString(section, key, text);
}

bool TRQPmsBridge::WriteBack(const std::string& section, const std::string& key, const std::string& text)
{
    // Two separate statements, so that success with the first file does not skip the second.
    bool windows = RecursiveWrite(section, key, text, WindowsBridgeFileName);
    bool common = RecursiveWrite(section, key, text, CommonBridgeFileName);
    return windows || common;
}
