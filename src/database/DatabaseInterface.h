/*
 * Separates the code that uses records from the storage that holds them: a caller works through a
 * reference to the abstract class, and the concrete database behind it does the work. Records
 * travel as CSafePtr handles, and a handle got from one call is the key to the next: a patient
 * found by a text key leads to its studies, and a study to its series and full-mouth series.
 * Lookups fill arguments of the caller, while the bool result tells only whether that worked. No
 * operation is const, so even code that only reads needs a non-const reference.
 */
#pragma once
// The abstract database through which dialogs, forms and actions read and
// write patients, studies, series, images, full-mouth series, templates,
// tomography studies, implant groups and device-check data. The operations
// keep the order of the virtual table that every implementation shares.
//
// Conventions: records go in by value and come out through references that
// the callee empties first; lists are emptied first, then filled; the result
// is true when the operation succeeded or found what was asked.

#include <cstdint>
#include <functional>
#include <list>
#include <string>
#include <vector>

#include "coretal/SafePtr.h"
#include "coretal/XmlTreeNode.h"
#include "database/FMSeries.h"
#include "database/Patient.h"
#include "database/Study.h"
#include "database/VTStudy.h"
#include "image/Guid.h"
#include "image/Image.h"
#include "image/ImageSeries.h"
#include "settings/RQError.h"

// The fourteen texts of a patient search, in this order: last name, first
// name, middle initials, date of birth from, date of birth to, patient ID,
// social security number, three unused texts, practice-management patient ID,
// last-image date from and to, modality name.
struct TRQPatientSearchCriteria {
    // The position alone gives a text its meaning. Counted from 0, the birth date range is
    // Texts[3] and Texts[4], the patient ID is Texts[5], 7 to 9 are unused and the modality is
    // Texts[13]. A new object starts with fourteen empty strings, so a caller sets just the
    // entries it needs.
    std::string Texts[14];
};

// One archive medium holding a copy of a series: its GUID, the folder its
// files were written to, its label and when it was made.
struct tMediaInfo {
    // A CGuid here, whereas the lookups of the interface take their GUIDs as std::string, so a
    // conversion lies between the two.
    CGuid Guid;
    std::string Path;
    std::string Label;
    // Held as text, not as a time value, so comparing two of these compares characters and follows
    // the dates only if the format sorts that way.
    std::string Created;
};

// Task counts of a tomography study in the reconstruction queue.
struct TRQVTStudyTaskCounts {
    // The initialiser makes a fresh object read as five zeros, so a caller that ignores a failed
    // call sees zeros from its own new object rather than indeterminate numbers.
    std::int32_t Counts[5] = {0, 0, 0, 0, 0};
};

struct TRQFileServerInfo {
    std::string Host;
    std::string Share;
};

using TRQNotifyEvent = std::function<void(void* sender)>;
using TRQProgressEvent = std::function<void(void* sender, int percent)>;

// A class that implements this must override every pure virtual operation, or it stays abstract
// and cannot be created. Overriding one overload of a name such as GetSeries hides the other
// overloads for calls made through the derived type; calls through this interface still see them
// all. A new operation placed among the existing ones shifts the table slots after it, so
// everything that shares the table has to be rebuilt together.
class TRQDatabaseInterface {
public:
    // Has to be spelled out, because declaring the copy constructor below suppresses the implicit
    // default constructor that derived classes call.
    TRQDatabaseInterface() = default;
    // Deleting the copy also leaves no implicit move, so a database object stays where it was
    // created and is passed by reference or pointer. Implementations inherit this unless they
    // write their own copy operations.
    TRQDatabaseInterface(const TRQDatabaseInterface&) = delete;
    TRQDatabaseInterface& operator=(const TRQDatabaseInterface&) = delete;
    // Virtual, so that deleting an implementation through a pointer to this class runs the
    // destructor of the implementation too.
    virtual ~TRQDatabaseInterface() = default;

    // True when the number lies inside the vector and its entry is not 0.
    static bool IsToothNumberSet(const std::vector<unsigned int>& teeth, unsigned int number);

    virtual std::string GetTextProperty1() = 0;
    virtual void SetTextProperty1(std::string Arg0) = 0;
    virtual std::string GetTempSavePath() = 0;
    virtual void SetTempSavePath(std::string Path) = 0;
    virtual std::string GetTextProperty2() = 0;
    virtual void SetTextProperty2(std::string Arg0) = 0;
    virtual std::string GetTextProperty3() = 0;
    virtual void SetTextProperty3(std::string Arg0) = 0;
    virtual int GetDeleteKind() = 0;
    virtual void SetDeleteKind(int Kind) = 0;
    virtual bool GetShowHiddenRecords() = 0;
    virtual void SetShowHiddenRecords(bool Arg0) = 0;
    virtual int GetMaxPatientsWithSearch() = 0;
    virtual void SetMaxPatientsWithSearch(int Count) = 0;
    virtual bool GetAllowDuplicateDeletedPatientID() = 0;
    virtual void SetAllowDuplicateDeletedPatientID(bool Arg0) = 0;
    // The bool results do not tell a record that was not found from an operation that failed;
    // error details are reported apart from them, here by value and through the OnError handler.
    virtual TRQError GetLastError() = 0;
    virtual bool IsConnected() = 0;
    virtual bool GetFlag1() = 0;
    virtual TRQProgressEvent GetOnProgress() = 0;
    // A std::function may be empty, and calling an empty one throws std::bad_function_call, so an
    // implementation has to test the handler before it calls it. The handler is kept by value:
    // whatever a lambda captures by reference must live until the handler is replaced.
    virtual void SetOnProgress(TRQProgressEvent Handler) = 0;
    // Returns a copy of the handler, so a caller can keep the present one, set its own for a while
    // and put the first back with the setter.
    virtual TRQNotifyEvent GetOnBusyStart() = 0;
    virtual void SetOnBusyStart(TRQNotifyEvent Handler) = 0;
    virtual TRQNotifyEvent GetOnBusyEnd() = 0;
    virtual void SetOnBusyEnd(TRQNotifyEvent Handler) = 0;
    virtual TRQErrorEvent GetOnError() = 0;
    virtual void SetOnError(TRQErrorEvent Handler) = 0;
    virtual bool GetFlag2() = 0;
    virtual bool GetFlag3() = 0;
    virtual bool GetFlag4() = 0;
    virtual int GetNumber1() = 0;
    virtual int GetNumber2() = 0;
    virtual bool GetText1(std::string& Text) = 0;
    virtual bool GetText2(std::string& Text) = 0;
    virtual bool GetText3(std::string& Text) = 0;
    virtual bool GetDatabaseFolder(std::string& Folder) = 0;
    // The unit is megabytes, not bytes; a caller that compares this with file sizes has to scale
    // one side first.
    virtual bool GetDatabaseFreeSpace(std::int64_t& MegaBytes) = 0;
    virtual bool GetDatabaseSpaceState(char& State) = 0;
    virtual bool WriteTexts1(std::string Arg0, std::string Arg1, std::string Arg2) = 0;
    virtual bool WriteTexts2(std::string Arg0, std::string Arg1) = 0;
    virtual bool AddLogEntry(std::string ObjectGuid, std::string ObjectType, std::string Text) = 0;
    virtual bool WriteTexts3(std::string Arg0, std::string Arg1, std::string Arg2, CSafePtr<CPatient> Arg3) = 0;
    virtual bool IsDatabaseObject(CSafePtr<CFMSeries> Arg0) = 0;
    virtual bool GetPatient(std::string PatientGuid, CSafePtr<CPatient>& Patient) = 0;
    // This and the other lookups by a text key share one signature, so passing the wrong kind of
    // ID compiles and shows only as a patient that is not found.
    virtual bool GetPatientByID(std::string PatientId, CSafePtr<CPatient>& Arg1) = 0;
    virtual bool GetPatientByDICOMID(std::string DicomPatientId, CSafePtr<CPatient>& Arg1) = 0;
    virtual bool GetPatientByThirdPartyID(std::string Id, CSafePtr<CPatient>& Arg1) = 0;
    virtual bool GetPatientBySocSec(std::string SocialSecurity, CSafePtr<CPatient>& Arg1) = 0;
    // The four record lookups differ in name alone. Each hands out a generic XML node, whose
    // GetChildren() and GetAttributes() are null as long as nothing was added to them.
    virtual bool GetRecord1(std::string Key, CSafePtr<CXmlTreeNode>& Record) = 0;
    virtual bool GetRecord2(std::string Key, CSafePtr<CXmlTreeNode>& Record) = 0;
    virtual bool GetRecord3(std::string Key, CSafePtr<CXmlTreeNode>& Record) = 0;
    virtual bool GetRecord4(std::string Key, CSafePtr<CXmlTreeNode>& Record) = 0;
    // Flag is a second output beside the list and needs a named bool variable. The criteria are
    // passed as a copy, so the caller's object stays as it was.
    virtual bool GetPatientList(std::list<CSafePtr<CPatient>>& Patients, bool& Flag, TRQPatientSearchCriteria Criteria) = 0;
    virtual bool GetPatientList(std::list<CSafePtr<CPatient>>& Patients) = 0;
    // Nothing here releases a lock by scope: the caller has to pair each successful lock with
    // UnlockPatient on every way out, early returns and exceptions included. The same goes for the
    // other Lock and Unlock pairs below.
    virtual bool LockPatient(CSafePtr<CPatient> Arg0) = 0;
    virtual bool UnlockPatient(CSafePtr<CPatient> Arg0) = 0;
    virtual bool RefreshPatient(CSafePtr<CPatient> Arg0) = 0;
    // Takes the handle by reference, unlike UpdatePatient, so the callee can put another object
    // into it. After the call, go on with this handle and not with a copy made before. The other
    // Insert operations and SaveTemplate work the same way.
    virtual bool InsertPatient(CSafePtr<CPatient>& Arg0) = 0;
    virtual bool UpdatePatient(CSafePtr<CPatient> Arg0) = 0;
    virtual bool DeletePatient(CSafePtr<CPatient> Arg0) = 0;
    virtual bool IsPatientArchived(CSafePtr<CPatient> Arg0) = 0;
    virtual bool OpenPatient(CSafePtr<CPatient> Arg0) = 0;
    virtual bool PatientHasImages(CSafePtr<CPatient> Arg0) = 0;
    // Two answers: the result tells whether the question could be answered, Has holds the answer
    // itself. Test the result before using Has.
    virtual bool PatientHasUnstoredImages(bool& Has, CSafePtr<CPatient> Arg1) = 0;
    virtual bool GetSeriesList(std::list<CSafePtr<CImageSeries>>& Arg0, CSafePtr<CPatient> Arg1) = 0;
    virtual bool CleanUpPatients(int& DeletedCount) = 0;
    // Both arguments are strings, so swapping them compiles; the GUID of the record comes first,
    // the ID to be checked second.
    virtual bool AllowPatientSaveWithID(std::string PatientGuid, std::string PatientId) = 0;
    virtual bool GetPatientTeethNumbers(std::vector<unsigned int>& Teeth, CSafePtr<CPatient> Arg1) = 0;
    virtual bool GetSeriesByGuid(std::string SeriesGuid, CSafePtr<CImageSeries>& Arg1) = 0;
    // The overloads of GetSeries are told apart by argument types and count: a list with a patient
    // and one bool, a list with a study and two bools, or a leading text whose meaning depends on
    // the second argument, an image type before a list and a series GUID before a single handle.
    virtual bool GetSeries(std::list<CSafePtr<CImageSeries>>& Arg0, CSafePtr<CPatient> Arg1, bool Arg2) = 0;
    virtual bool GetSeries(std::string ImageType, std::list<CSafePtr<CImageSeries>>& Arg1, CSafePtr<CPatient> Arg2) = 0;
    virtual bool GetSeries(std::string SeriesGuid, CSafePtr<CImageSeries>& Arg1, CSafePtr<CPatient> Arg2) = 0;
    virtual bool GetSeries(std::list<CSafePtr<CImageSeries>>& Arg0, CSafePtr<CStudy> Arg1, bool Arg2, bool Arg3) = 0;
    virtual bool GetSeriesWithImage(std::string ImageGuid, CSafePtr<CImageSeries>& Arg1) = 0;
    virtual bool GetCommittedSeries(std::list<CSafePtr<CImageSeries>>& Arg0) = 0;
    virtual bool LockSeries(CSafePtr<CImageSeries> Arg0) = 0;
    virtual bool UnlockSeries(CSafePtr<CImageSeries> Arg0) = 0;
    virtual bool RefreshSeries(CSafePtr<CImageSeries> Arg0) = 0;
    // The parent is a study here and for InsertFMS, but a patient for InsertStudy, so new records
    // are made from the top down: patient, study, then series.
    virtual bool InsertSeries(CSafePtr<CImageSeries>& Arg0, CSafePtr<CStudy> Arg1) = 0;
    virtual bool UpdateSeries(CSafePtr<CImageSeries> Arg0) = 0;
    virtual bool DeleteSeries(CSafePtr<CImageSeries> Arg0) = 0;
    // Goes one level up. The patient of a series takes two calls, this one and then GetStudyOwner
    // with the study it gave.
    virtual bool GetSeriesOwner(CSafePtr<CStudy>& Owner, CSafePtr<CImageSeries> Arg1) = 0;
    virtual bool TransferSeries(CSafePtr<CImageSeries> Arg0, CSafePtr<CStudy> Target) = 0;
    virtual bool ReleaseImages(CSafePtr<CImageSeries> Arg0) = 0;
    // Index and Identification are both int, but only the second is an output. The misspelt name
    // is part of the interface: an override spelled otherwise would be a new function and leave
    // the class abstract.
    virtual bool GetImageIdentication(int Index, int& Identification, CSafePtr<CImageSeries> Arg2) = 0;
    virtual bool GetImageIdentication(int Index, int& Identification, CSafePtr<CImageSeries> Arg2, std::string& Text) = 0;
    virtual bool GetImageFormat(std::string& Format, CSafePtr<CImageSeries> Arg1, CSafePtr<CImage> Arg2) = 0;
    virtual bool OpenSeries(CSafePtr<CImageSeries> Arg0) = 0;
    virtual bool GetSeriesMediaInfoList(std::list<tMediaInfo>& Arg0, CSafePtr<CImageSeries> Arg1) = 0;
    virtual bool RestoreSeries(std::string Arg0, CSafePtr<CImageSeries> Arg1, tMediaInfo Medium) = 0;
    virtual bool IsSeriesArchived(CSafePtr<CImageSeries> Arg0) = 0;
    virtual bool GetFMS(std::string FmsGuid, CSafePtr<CFMSeries>& Arg1) = 0;
    virtual bool GetFMS(std::list<CSafePtr<CFMSeries>>& Arg0, CSafePtr<CPatient> Arg1) = 0;
    virtual bool GetFMS(std::list<CSafePtr<CFMSeries>>& Arg0, CSafePtr<CStudy> Arg1) = 0;
    virtual bool GetFMSWithSeries(std::string SeriesGuid, std::list<CSafePtr<CFMSeries>>& Arg1, CSafePtr<CPatient> Arg2) = 0;
    virtual bool LockFMS(CSafePtr<CFMSeries> Arg0) = 0;
    virtual bool UnlockFMS(CSafePtr<CFMSeries> Arg0) = 0;
    virtual bool RefreshFMS(CSafePtr<CFMSeries> Arg0) = 0;
    virtual bool InsertFMS(CSafePtr<CFMSeries>& Arg0, CSafePtr<CStudy> Arg1) = 0;
    virtual bool UpdateFMS(CSafePtr<CFMSeries> Arg0) = 0;
    virtual bool DeleteFMS(CSafePtr<CFMSeries> Arg0) = 0;
    virtual bool TransferFMS(CSafePtr<CFMSeries> Arg0, CSafePtr<CStudy> Target) = 0;
    // Unlike the other archive queries this one takes the patient as well, and takes it first.
    virtual bool IsFMSArchived(CSafePtr<CPatient> Arg0, CSafePtr<CFMSeries> Arg1) = 0;
    virtual bool FMSHasSeries(std::string SeriesGuid, CSafePtr<CFMSeries> Arg1) = 0;
    virtual bool GetStudy(std::string StudyGuid, CSafePtr<CStudy>& Arg1) = 0;
    virtual bool GetStudyByUID(std::string StudyInstanceUid, CSafePtr<CStudy>& Arg1) = 0;
    virtual bool GetStudyByUID(std::string StudyInstanceUid, CSafePtr<CStudy>& Arg1, CSafePtr<CPatient> Arg2) = 0;
    virtual bool GetStudies(std::list<CSafePtr<CStudy>>& Arg0, CSafePtr<CPatient> Arg1) = 0;
    virtual bool LockStudy(CSafePtr<CStudy> Arg0) = 0;
    virtual bool QueryStudyFlag(bool& Flag, CSafePtr<CStudy> Arg1) = 0;
    virtual bool UnlockStudy(CSafePtr<CStudy> Arg0) = 0;
    virtual bool RefreshStudy(CSafePtr<CStudy> Arg0) = 0;
    // The list is copied but its handles share the studies, so refreshed contents reach the
    // caller's objects, while changes to the list itself do not.
    virtual bool RefreshStudies(std::list<CSafePtr<CStudy>> Arg0) = 0;
    virtual bool InsertStudy(CSafePtr<CStudy>& Arg0, CSafePtr<CPatient> Arg1) = 0;
    virtual bool UpdateStudy(CSafePtr<CStudy> Arg0) = 0;
    virtual bool DeleteStudy(CSafePtr<CStudy> Arg0) = 0;
    virtual bool IsStudyArchived(CSafePtr<CStudy> Arg0) = 0;
    virtual bool GetPatientDefaultStudy(CSafePtr<CStudy>& Arg0, CSafePtr<CPatient> Arg1) = 0;
    virtual bool GetStudyOwner(CSafePtr<CPatient>& Owner, CSafePtr<CStudy> Arg1) = 0;
    virtual bool AllowStudySaveWithUID(std::string StudyGuid, std::string StudyInstanceUid, CSafePtr<CPatient> Arg2) = 0;
    virtual bool TransferStudy(CSafePtr<CStudy> Arg0, CSafePtr<CPatient> Target) = 0;
    virtual bool UpdateStudyStatus(CSafePtr<CStudy> Arg0) = 0;
    virtual bool GetTemplates(std::list<CSafePtr<CFMSTemplate>>& Arg0) = 0;
    virtual bool LockTemplate(CSafePtr<CFMSTemplate> Arg0) = 0;
    virtual bool UnlockTemplate(CSafePtr<CFMSTemplate> Arg0) = 0;
    virtual bool RefreshTemplate(CSafePtr<CFMSTemplate> Arg0) = 0;
    virtual bool SaveTemplate(CSafePtr<CFMSTemplate>& Arg0) = 0;
    virtual bool DeleteTemplate(CSafePtr<CFMSTemplate> Arg0) = 0;
    virtual bool GetVTStudy(std::string VTStudyGuid, CSafePtr<CVTStudy>& Arg1) = 0;
    virtual bool GetVTStudiesForSeries(std::string SeriesGuid, std::list<CSafePtr<CVTStudy>>& Arg1) = 0;
    virtual bool GetVTStudyForSeries(std::string SeriesGuid, CSafePtr<CVTStudy>& Arg1) = 0;
    virtual bool GetVTStudyGuidsForSeries(std::string SeriesGuid, std::vector<CGuid>& Arg1) = 0;
    // Differs from the overload above in taking a pointer: passing the address of a string vector
    // selects this one, passing a CGuid vector itself the other.
    virtual bool GetVTStudyGuidsForSeries(std::string SeriesGuid, std::vector<std::string>* Guids) = 0;
    virtual bool GetVTStudyTaskCounts(std::string VTStudyGuid, TRQVTStudyTaskCounts& Counts) = 0;
    // Takes no parent, unlike InsertSeries and InsertStudy, and tomography studies have no lock,
    // refresh or delete operation in this interface.
    virtual bool InsertVTStudy(CSafePtr<CVTStudy>& Arg0) = 0;
    virtual bool UpdateVTStudy(CSafePtr<CVTStudy> Arg0) = 0;
    virtual bool GetImplantLibrary(std::list<CSafePtr<CImplantLibrary>>& Arg0) = 0;
    virtual bool GetImplantGroup(std::string GroupGuid, CSafePtr<CImplantLibrary>& Arg1) = 0;
    virtual bool LockImplantGroup(CSafePtr<CImplantLibrary> Arg0) = 0;
    virtual bool UnlockImplantGroup(CSafePtr<CImplantLibrary> Arg0) = 0;
    virtual bool RefreshImplantGroup(CSafePtr<CImplantLibrary> Arg0) = 0;
    virtual bool InsertImplantGroup(CSafePtr<CImplantLibrary>& Arg0) = 0;
    virtual bool UpdateImplantGroup(CSafePtr<CImplantLibrary> Arg0) = 0;
    virtual bool GetRecoProgram(std::string ProgramGuid, CSafePtr<CVTRecoProgram>& Arg1) = 0;
    virtual bool GetRecoPrograms(std::list<CSafePtr<CVTRecoProgram>>& Arg0) = 0;
    virtual bool RefreshRecoProgram(CSafePtr<CVTRecoProgram> Arg0) = 0;
    // A single lookup gives a generic XML node, while the list below gives typed objects, so the
    // results of the two cannot be exchanged. GetRecoTask and InsertRecoTask differ in the same
    // way.
    virtual bool GetZuzaZerazu(std::string Guid, CSafePtr<CXmlTreeNode>& Arg1) = 0;
    virtual bool GetZuzaZerazus(std::list<CSafePtr<CVTZuzaZerazu>>& Arg0) = 0;
    virtual bool GetRecoTask(std::string Guid, CSafePtr<CXmlTreeNode>& Arg1) = 0;
    virtual bool InsertRecoTask(CSafePtr<CVTRecoTask>& Arg0) = 0;
    virtual bool WriteTexts4(std::string Arg0, std::string Arg1) = 0;
    virtual bool GetSeriesRecoValidation(CSafePtr<CXmlTreeNode>& Validation) = 0;
    virtual bool GetDeviceCheckData(std::string DeviceKey, CSafePtr<CDeviceCheckData>& Arg1) = 0;
    virtual bool LockDeviceCheckData(CSafePtr<CDeviceCheckData> Arg0) = 0;
    virtual bool UnlockDeviceCheckData(CSafePtr<CDeviceCheckData> Arg0) = 0;
    virtual bool RefreshDeviceCheckData(CSafePtr<CDeviceCheckData> Arg0) = 0;
    // UpdateDeviceCheckData is for a record that already exists; a new one goes through here, by
    // reference like the other inserts.
    virtual bool InsertDeviceCheckData(CSafePtr<CDeviceCheckData>& Arg0) = 0;
    virtual bool UpdateDeviceCheckData(CSafePtr<CDeviceCheckData> Arg0) = 0;
    virtual bool GetFileServerInfo(TRQFileServerInfo& Info) = 0;
    virtual int GetNumber3(int Value) = 0;
    virtual bool WriteTexts5(std::string Arg0, std::string Arg1, std::string Arg2) = 0;
    virtual bool UpdateLocalExtraFile(std::string Arg0, std::string Arg1) = 0;
    virtual bool UpdateDBExtraFile(std::string Arg0, std::string Arg1) = 0;

    // A hint that the images of these series will be read soon, one after
    // the other (the slots of a full-mouth series): a database may start
    // reading them in the background. It changes no answer; by default it
    // does nothing.
    virtual void ReadAheadSeries(const std::vector<std::string>& SeriesGuids) { (void)SeriesGuids; }
};
