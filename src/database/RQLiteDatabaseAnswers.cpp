// The answers of the operations that the folder database refuses or accepts
// without serving them.

#include "database/RQLiteDatabase.h"

// Gives stock replies for database operations that do no work against the scanned tree. A refused
// operation first calls Refuse with its own name, then empties its by-reference outputs and
// returns false, or an empty string from GetTempSavePath. The quiet ones skip Refuse and answer
// with a constant, either true so that a caller's sequence can go on, or false, zero or empty for
// "nothing there". None of the methods reads its arguments or touches a field itself, so the quiet
// answers are the same before, during and after the scan. By-reference outputs are written on
// every path, so a caller never keeps an old value.
std::string TRQLiteDatabase::GetTextProperty1()
{
    return std::string();
}

// The value is dropped: GetTextProperty1 still returns an empty string afterwards. The other quiet
// setters below pair with their getters in the same way.
void TRQLiteDatabase::SetTextProperty1(std::string)
{

}

std::string TRQLiteDatabase::GetTempSavePath()
{
    // Unlike the text properties around it, this path is refused aloud on reading as well as on
    // writing, so even a harmless query brings up the message.
    Refuse("GetTempSavePath");
    return std::string();
}

void TRQLiteDatabase::SetTempSavePath(std::string)
{
    Refuse("SetTempSavePath");
}

std::string TRQLiteDatabase::GetTextProperty2()
{
    return std::string();
}

void TRQLiteDatabase::SetTextProperty2(std::string)
{

}

std::string TRQLiteDatabase::GetTextProperty3()
{
    return std::string();
}

void TRQLiteDatabase::SetTextProperty3(std::string)
{

}

int TRQLiteDatabase::GetDeleteKind()
{
    return 0;
}

void TRQLiteDatabase::SetDeleteKind(int)
{

}

bool TRQLiteDatabase::GetShowHiddenRecords()
{
    return false;
}

void TRQLiteDatabase::SetShowHiddenRecords(bool)
{

}

// Ignores what SetMaxPatientsWithSearch was given: after a call with 50 this still returns 0. A
// caller must not expect to read its own setting back.
int TRQLiteDatabase::GetMaxPatientsWithSearch()
{
    return 0;
}

void TRQLiteDatabase::SetMaxPatientsWithSearch(int)
{

}

bool TRQLiteDatabase::GetAllowDuplicateDeletedPatientID()
{
    return false;
}

void TRQLiteDatabase::SetAllowDuplicateDeletedPatientID(bool)
{

}

// Builds a new default error on each call, so nothing reported through Refuse or DoError can be
// read back here. A refusal is seen only through its message and the operation's return value.
TRQError TRQLiteDatabase::GetLastError()
{
    return TRQError();
}

// Constant true, even while the folder is still being scanned or before a scan was started. Code
// that needs the tree has to ask IsInitialized instead.
bool TRQLiteDatabase::IsConnected()
{
    return true;
}

bool TRQLiteDatabase::GetFlag1()
{
    return true;
}

bool TRQLiteDatabase::GetFlag2()
{
    return true;
}

bool TRQLiteDatabase::GetFlag3()
{
    return true;
}

bool TRQLiteDatabase::GetFlag4()
{
    return true;
}

int TRQLiteDatabase::GetNumber1()
{
    return 0;
}

int TRQLiteDatabase::GetNumber2()
{
    return 0;
}

// Succeeds with an empty text, so a true result does not mean there is something to show; callers
// have to test the text itself.
bool TRQLiteDatabase::GetText1(std::string& Text)
{
    Text.clear();
    return true;
}

bool TRQLiteDatabase::GetText2(std::string& Text)
{
    Text.clear();
    return true;
}

bool TRQLiteDatabase::GetText3(std::string& Text)
{
    Text.clear();
    return true;
}

bool TRQLiteDatabase::GetDatabaseSpaceState(char& State)
{
    // This is the character with code 0, not the digit '0' (code 48); a comparison with '0' would
    // not match.
    State = 0;
    return true;
}

// Fails without a message, as do WriteTexts2 and WriteTexts5, while WriteTexts3 and WriteTexts4
// report success. In all five the texts are dropped, so the result does not tell whether anything
// was written.
bool TRQLiteDatabase::WriteTexts1(std::string, std::string, std::string)
{
    return false;
}

bool TRQLiteDatabase::WriteTexts2(std::string, std::string)
{
    return false;
}

// The entry is discarded but reported as written, so an action that logs as one of its steps is
// not stopped by the log.
bool TRQLiteDatabase::AddLogEntry(std::string, std::string, std::string)
{
    return true;
}

bool TRQLiteDatabase::WriteTexts3(std::string, std::string, std::string, CSafePtr<CPatient>)
{
    return true;
}

bool TRQLiteDatabase::IsDatabaseObject(CSafePtr<CFMSeries>)
{
    Refuse("IsDatabaseObject");
    return false;
}

// The pattern of the refused lookups: Refuse runs while Patient still holds what the caller passed
// in, and only then is it reset. After the call the handle is empty, so a caller that reuses one
// variable for several lookups cannot mistake an earlier patient for the result.
bool TRQLiteDatabase::GetPatient(std::string, CSafePtr<CPatient>& Patient)
{
    Refuse("GetPatient");
    Patient.Reset();
    return false;
}

bool TRQLiteDatabase::GetPatientByID(std::string, CSafePtr<CPatient>& Arg1)
{
    Refuse("GetPatientByID");
    Arg1.Reset();
    return false;
}

bool TRQLiteDatabase::GetPatientByDICOMID(std::string, CSafePtr<CPatient>& Arg1)
{
    Refuse("GetPatientByDICOMID");
    Arg1.Reset();
    return false;
}

bool TRQLiteDatabase::GetPatientByThirdPartyID(std::string, CSafePtr<CPatient>& Arg1)
{
    Refuse("GetPatientByThirdPartyID");
    Arg1.Reset();
    return false;
}

bool TRQLiteDatabase::GetPatientBySocSec(std::string, CSafePtr<CPatient>& Arg1)
{
    Refuse("GetPatientBySocSec");
    Arg1.Reset();
    return false;
}

// The four record lookups answer "not found" quietly: handle reset, false, no message. Adding
// Refuse here would bring up a message for each key a caller merely probes.
bool TRQLiteDatabase::GetRecord1(std::string, CSafePtr<CXmlTreeNode>& Record)
{
    Record.Reset();
    return false;
}

bool TRQLiteDatabase::GetRecord2(std::string, CSafePtr<CXmlTreeNode>& Record)
{
    Record.Reset();
    return false;
}

bool TRQLiteDatabase::GetRecord3(std::string, CSafePtr<CXmlTreeNode>& Record)
{
    Record.Reset();
    return false;
}

bool TRQLiteDatabase::GetRecord4(std::string, CSafePtr<CXmlTreeNode>& Record)
{
    Record.Reset();
    return false;
}

// No lock is taken and no owner is remembered, so two callers can both get true for the same
// patient. The result only lets a lock, work, unlock sequence proceed; it gives no exclusion. The
// same holds for the other Lock and Unlock pairs below.
bool TRQLiteDatabase::LockPatient(CSafePtr<CPatient>)
{
    return true;
}

bool TRQLiteDatabase::UnlockPatient(CSafePtr<CPatient>)
{
    return true;
}

// Nothing is reloaded; true means that the caller's object may be used as it is.
bool TRQLiteDatabase::RefreshPatient(CSafePtr<CPatient>)
{
    return true;
}

// The handle is passed by reference and is reset on refusal, so the caller's own variable no
// longer refers to the patient it wanted to insert. A caller that needs the object afterwards, say
// to let the user try again, has to keep a second handle. The other Insert methods and
// SaveTemplate do the same.
bool TRQLiteDatabase::InsertPatient(CSafePtr<CPatient>& Arg0)
{
    Refuse("InsertPatient");
    Arg0.Reset();
    return false;
}

// Takes the handle by value, so the caller's handle is left alone here, in contrast to
// InsertPatient.
bool TRQLiteDatabase::UpdatePatient(CSafePtr<CPatient>)
{
    Refuse("UpdatePatient");
    return false;
}

bool TRQLiteDatabase::DeletePatient(CSafePtr<CPatient>)
{
    Refuse("DeletePatient");
    return false;
}

bool TRQLiteDatabase::IsPatientArchived(CSafePtr<CPatient>)
{
    return false;
}

bool TRQLiteDatabase::OpenPatient(CSafePtr<CPatient>)
{
    return true;
}

// Two separate answers: the return value says the question was answered, Has carries the answer.
// Returning false instead would read as a failed query rather than as "no unstored images".
bool TRQLiteDatabase::PatientHasUnstoredImages(bool& Has, CSafePtr<CPatient>)
{
    Has = false;
    return true;
}

// An empty list with success, whichever patient is passed. It says nothing about the series that
// the tree holds for that patient.
bool TRQLiteDatabase::GetSeriesList(std::list<CSafePtr<CImageSeries>>& Arg0, CSafePtr<CPatient>)
{
    Arg0.clear();
    return true;
}

// Success with a count of 0: nothing is removed, and a caller that reports the count shows zero
// rather than an error.
bool TRQLiteDatabase::CleanUpPatients(int& DeletedCount)
{
    DeletedCount = 0;
    return true;
}

// The false comes with a message and means "not served", not that the ID is already in use; the
// two arguments are not compared with anything.
bool TRQLiteDatabase::AllowPatientSaveWithID(std::string, std::string)
{
    Refuse("AllowPatientSaveWithID");
    return false;
}

bool TRQLiteDatabase::GetPatientTeethNumbers(std::vector<unsigned int>& Teeth, CSafePtr<CPatient>)
{
    Refuse("GetPatientTeethNumbers");
    Teeth.clear();
    return false;
}

// Only this overload, which looks up one series by its GUID within a patient, is refused here. The
// message carries just the name GetSeries, so it does not tell which overload was called.
bool TRQLiteDatabase::GetSeries(std::string, CSafePtr<CImageSeries>& Arg1, CSafePtr<CPatient>)
{
    Refuse("GetSeries");
    Arg1.Reset();
    return false;
}

bool TRQLiteDatabase::GetSeriesWithImage(std::string, CSafePtr<CImageSeries>& Arg1)
{
    Refuse("GetSeriesWithImage");
    Arg1.Reset();
    return false;
}

bool TRQLiteDatabase::GetCommittedSeries(std::list<CSafePtr<CImageSeries>>& Arg0)
{
    Refuse("GetCommittedSeries");
    Arg0.clear();
    return false;
}

bool TRQLiteDatabase::LockSeries(CSafePtr<CImageSeries>)
{
    return true;
}

bool TRQLiteDatabase::UnlockSeries(CSafePtr<CImageSeries>)
{
    return true;
}

bool TRQLiteDatabase::RefreshSeries(CSafePtr<CImageSeries>)
{
    return true;
}

bool TRQLiteDatabase::InsertSeries(CSafePtr<CImageSeries>& Arg0, CSafePtr<CStudy>)
{
    Refuse("InsertSeries");
    Arg0.Reset();
    return false;
}

bool TRQLiteDatabase::UpdateSeries(CSafePtr<CImageSeries>)
{
    Refuse("UpdateSeries");
    return false;
}

bool TRQLiteDatabase::DeleteSeries(CSafePtr<CImageSeries>)
{
    Refuse("DeleteSeries");
    return false;
}

bool TRQLiteDatabase::GetSeriesOwner(CSafePtr<CStudy>& Owner, CSafePtr<CImageSeries>)
{
    Refuse("GetSeriesOwner");
    Owner.Reset();
    return false;
}

bool TRQLiteDatabase::TransferSeries(CSafePtr<CImageSeries>, CSafePtr<CStudy>)
{
    Refuse("TransferSeries");
    return false;
}

// 0 is written together with a false result, so the return value has to be tested before the
// number is used. Both overloads pass the same name to Refuse and differ only in the text that the
// second one also clears.
bool TRQLiteDatabase::GetImageIdentication(int, int& Identification, CSafePtr<CImageSeries>)
{
    Refuse("GetImageIdentication");
    Identification = 0;
    return false;
}

bool TRQLiteDatabase::GetImageIdentication(int, int& Identification, CSafePtr<CImageSeries>, std::string& Text)
{
    Refuse("GetImageIdentication");
    Identification = 0;
    Text.clear();
    return false;
}

bool TRQLiteDatabase::GetImageFormat(std::string& Format, CSafePtr<CImageSeries>, CSafePtr<CImage>)
{
    Refuse("GetImageFormat");
    Format.clear();
    return false;
}

bool TRQLiteDatabase::OpenSeries(CSafePtr<CImageSeries>)
{
    return true;
}

bool TRQLiteDatabase::GetSeriesMediaInfoList(std::list<tMediaInfo>& Arg0, CSafePtr<CImageSeries>)
{
    Refuse("GetSeriesMediaInfoList");
    Arg0.clear();
    return false;
}

// Fails without a message, so a caller that wants the user to know has to say so itself.
bool TRQLiteDatabase::RestoreSeries(std::string, CSafePtr<CImageSeries>, tMediaInfo)
{
    return false;
}

bool TRQLiteDatabase::IsSeriesArchived(CSafePtr<CImageSeries>)
{
    return false;
}

// Refused both by GUID and, below, by study, under the same name in the message.
bool TRQLiteDatabase::GetFMS(std::string, CSafePtr<CFMSeries>& Arg1)
{
    Refuse("GetFMS");
    Arg1.Reset();
    return false;
}

bool TRQLiteDatabase::GetFMS(std::list<CSafePtr<CFMSeries>>& Arg0, CSafePtr<CStudy>)
{
    Refuse("GetFMS");
    Arg0.clear();
    return false;
}

bool TRQLiteDatabase::GetFMSWithSeries(std::string, std::list<CSafePtr<CFMSeries>>& Arg1, CSafePtr<CPatient>)
{
    Refuse("GetFMSWithSeries");
    Arg1.clear();
    return false;
}

bool TRQLiteDatabase::LockFMS(CSafePtr<CFMSeries>)
{
    return true;
}

bool TRQLiteDatabase::UnlockFMS(CSafePtr<CFMSeries>)
{
    return true;
}

bool TRQLiteDatabase::RefreshFMS(CSafePtr<CFMSeries>)
{
    return true;
}

bool TRQLiteDatabase::InsertFMS(CSafePtr<CFMSeries>& Arg0, CSafePtr<CStudy>)
{
    Refuse("InsertFMS");
    Arg0.Reset();
    return false;
}

bool TRQLiteDatabase::UpdateFMS(CSafePtr<CFMSeries>)
{
    Refuse("UpdateFMS");
    return false;
}

bool TRQLiteDatabase::DeleteFMS(CSafePtr<CFMSeries>)
{
    Refuse("DeleteFMS");
    return false;
}

bool TRQLiteDatabase::TransferFMS(CSafePtr<CFMSeries>, CSafePtr<CStudy>)
{
    Refuse("TransferFMS");
    return false;
}

bool TRQLiteDatabase::IsFMSArchived(CSafePtr<CPatient>, CSafePtr<CFMSeries>)
{
    return false;
}

bool TRQLiteDatabase::FMSHasSeries(std::string, CSafePtr<CFMSeries>)
{
    Refuse("FMSHasSeries");
    return false;
}

bool TRQLiteDatabase::GetStudy(std::string, CSafePtr<CStudy>& Arg1)
{
    Refuse("GetStudy");
    Arg1.Reset();
    return false;
}

bool TRQLiteDatabase::GetStudyByUID(std::string, CSafePtr<CStudy>& Arg1)
{
    Refuse("GetStudyByUID");
    Arg1.Reset();
    return false;
}

bool TRQLiteDatabase::GetStudyByUID(std::string, CSafePtr<CStudy>& Arg1, CSafePtr<CPatient>)
{
    Refuse("GetStudyByUID");
    Arg1.Reset();
    return false;
}

bool TRQLiteDatabase::LockStudy(CSafePtr<CStudy>)
{
    return true;
}

// Flag is set to false and the query counts as answered, so callers take the "not set" branch, not
// their error branch.
bool TRQLiteDatabase::QueryStudyFlag(bool& Flag, CSafePtr<CStudy>)
{
    Flag = false;
    return true;
}

bool TRQLiteDatabase::UnlockStudy(CSafePtr<CStudy>)
{
    return true;
}

bool TRQLiteDatabase::RefreshStudy(CSafePtr<CStudy>)
{
    return true;
}

bool TRQLiteDatabase::InsertStudy(CSafePtr<CStudy>& Arg0, CSafePtr<CPatient>)
{
    Refuse("InsertStudy");
    Arg0.Reset();
    return false;
}

bool TRQLiteDatabase::UpdateStudy(CSafePtr<CStudy>)
{
    Refuse("UpdateStudy");
    return false;
}

bool TRQLiteDatabase::DeleteStudy(CSafePtr<CStudy>)
{
    Refuse("DeleteStudy");
    return false;
}

bool TRQLiteDatabase::IsStudyArchived(CSafePtr<CStudy>)
{
    return false;
}

bool TRQLiteDatabase::GetPatientDefaultStudy(CSafePtr<CStudy>& Arg0, CSafePtr<CPatient>)
{
    Refuse("GetPatientDefaultStudy");
    Arg0.Reset();
    return false;
}

bool TRQLiteDatabase::GetStudyOwner(CSafePtr<CPatient>& Owner, CSafePtr<CStudy>)
{
    Refuse("GetStudyOwner");
    Owner.Reset();
    return false;
}

// As with the patient ID check, false here stands for a refusal and not for a clash of study UIDs.
bool TRQLiteDatabase::AllowStudySaveWithUID(std::string, std::string, CSafePtr<CPatient>)
{
    Refuse("AllowStudySaveWithUID");
    return false;
}

bool TRQLiteDatabase::TransferStudy(CSafePtr<CStudy>, CSafePtr<CPatient>)
{
    Refuse("TransferStudy");
    return false;
}

bool TRQLiteDatabase::GetTemplates(std::list<CSafePtr<CFMSTemplate>>& Arg0)
{
    Refuse("GetTemplates");
    Arg0.clear();
    return false;
}

bool TRQLiteDatabase::LockTemplate(CSafePtr<CFMSTemplate>)
{
    return true;
}

bool TRQLiteDatabase::UnlockTemplate(CSafePtr<CFMSTemplate>)
{
    return true;
}

// Refused, although locking a template succeeds and the refresh of a patient, series, FMS or study
// quietly returns true. A sequence of lock and refresh therefore stops at this step and still has
// its unlock to do.
bool TRQLiteDatabase::RefreshTemplate(CSafePtr<CFMSTemplate>)
{
    Refuse("RefreshTemplate");
    return false;
}

bool TRQLiteDatabase::SaveTemplate(CSafePtr<CFMSTemplate>& Arg0)
{
    Refuse("SaveTemplate");
    Arg0.Reset();
    return false;
}

bool TRQLiteDatabase::DeleteTemplate(CSafePtr<CFMSTemplate>)
{
    Refuse("DeleteTemplate");
    return false;
}

bool TRQLiteDatabase::GetVTStudiesForSeries(std::string, std::list<CSafePtr<CVTStudy>>& Arg1)
{
    Refuse("GetVTStudiesForSeries");
    Arg1.clear();
    return false;
}

bool TRQLiteDatabase::GetVTStudyForSeries(std::string, CSafePtr<CVTStudy>& Arg1)
{
    Refuse("GetVTStudyForSeries");
    Arg1.Reset();
    return false;
}

// Replaces the caller's counts with a default-made value and reports success, so counts left from
// an earlier study do not linger. No message is shown, unlike in the study lookups above.
bool TRQLiteDatabase::GetVTStudyTaskCounts(std::string, TRQVTStudyTaskCounts& Counts)
{
    Counts = TRQVTStudyTaskCounts();
    return true;
}

bool TRQLiteDatabase::InsertVTStudy(CSafePtr<CVTStudy>& Arg0)
{
    Refuse("InsertVTStudy");
    Arg0.Reset();
    return false;
}

bool TRQLiteDatabase::UpdateVTStudy(CSafePtr<CVTStudy>)
{
    Refuse("UpdateVTStudy");
    return false;
}

bool TRQLiteDatabase::GetImplantLibrary(std::list<CSafePtr<CImplantLibrary>>& Arg0)
{
    Refuse("GetImplantLibrary");
    Arg0.clear();
    return false;
}

bool TRQLiteDatabase::GetImplantGroup(std::string, CSafePtr<CImplantLibrary>& Arg1)
{
    Refuse("GetImplantGroup");
    Arg1.Reset();
    return false;
}

bool TRQLiteDatabase::LockImplantGroup(CSafePtr<CImplantLibrary>)
{
    return true;
}

bool TRQLiteDatabase::UnlockImplantGroup(CSafePtr<CImplantLibrary>)
{
    return true;
}

bool TRQLiteDatabase::RefreshImplantGroup(CSafePtr<CImplantLibrary>)
{
    Refuse("RefreshImplantGroup");
    return false;
}

bool TRQLiteDatabase::InsertImplantGroup(CSafePtr<CImplantLibrary>& Arg0)
{
    Refuse("InsertImplantGroup");
    Arg0.Reset();
    return false;
}

bool TRQLiteDatabase::UpdateImplantGroup(CSafePtr<CImplantLibrary>)
{
    Refuse("UpdateImplantGroup");
    return false;
}

bool TRQLiteDatabase::GetRecoProgram(std::string, CSafePtr<CVTRecoProgram>& Arg1)
{
    Arg1.Reset();
    return false;
}

// The list form succeeds with no entries, while GetRecoProgram above returns false for any GUID.
// The two agree: there are no programs, hence none to find. GetZuzaZerazus and GetZuzaZerazu split
// in the same way.
bool TRQLiteDatabase::GetRecoPrograms(std::list<CSafePtr<CVTRecoProgram>>& Arg0)
{
    Arg0.clear();
    return true;
}

bool TRQLiteDatabase::RefreshRecoProgram(CSafePtr<CVTRecoProgram>)
{
    return false;
}

bool TRQLiteDatabase::GetZuzaZerazu(std::string, CSafePtr<CXmlTreeNode>& Arg1)
{
    Arg1.Reset();
    return false;
}

bool TRQLiteDatabase::GetZuzaZerazus(std::list<CSafePtr<CVTZuzaZerazu>>& Arg0)
{
    Arg0.clear();
    return true;
}

bool TRQLiteDatabase::GetRecoTask(std::string, CSafePtr<CXmlTreeNode>& Arg1)
{
    Arg1.Reset();
    return false;
}

// Quiet, unlike most Insert methods here, so false and the emptied handle are the only signs that
// no task was stored.
bool TRQLiteDatabase::InsertRecoTask(CSafePtr<CVTRecoTask>& Arg0)
{
    Arg0.Reset();
    return false;
}

bool TRQLiteDatabase::WriteTexts4(std::string, std::string)
{
    return true;
}

bool TRQLiteDatabase::GetDeviceCheckData(std::string, CSafePtr<CDeviceCheckData>& Arg1)
{
    Arg1.Reset();
    return false;
}

bool TRQLiteDatabase::LockDeviceCheckData(CSafePtr<CDeviceCheckData>)
{
    return true;
}

bool TRQLiteDatabase::UnlockDeviceCheckData(CSafePtr<CDeviceCheckData>)
{
    return true;
}

bool TRQLiteDatabase::RefreshDeviceCheckData(CSafePtr<CDeviceCheckData>)
{
    return true;
}

bool TRQLiteDatabase::InsertDeviceCheckData(CSafePtr<CDeviceCheckData>& Arg0)
{
    Arg0.Reset();
    return false;
}

// Locking and refreshing the data return true, so a caller gets as far as this step before it
// fails, without a message. The result has to be checked here.
bool TRQLiteDatabase::UpdateDeviceCheckData(CSafePtr<CDeviceCheckData>)
{
    return false;
}

bool TRQLiteDatabase::GetFileServerInfo(TRQFileServerInfo& Info)
{
    Refuse("GetFileServerInfo");
    Info = TRQFileServerInfo();
    return false;
}

// The argument has no influence: 7 gives 0 just as 0 does.
int TRQLiteDatabase::GetNumber3(int)
{
    return 0;
}

bool TRQLiteDatabase::WriteTexts5(std::string, std::string, std::string)
{
    return false;
}

bool TRQLiteDatabase::UpdateLocalExtraFile(std::string, std::string)
{
    // The name is a plain literal, not derived from the method, and it is what the user sees in
    // the message; renaming a method means changing its literal too.
    Refuse("UpdateLocalExtraFile");
    return false;
}

bool TRQLiteDatabase::UpdateDBExtraFile(std::string, std::string)
{
    Refuse("UpdateDBExtraFile");
    return false;
}
