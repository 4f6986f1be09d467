#pragma once
// The viewer edition's database: a folder scanned at start-up by a worker
// thread into an in-memory tree, which then answers the read operations.
// Operations it does not serve show "This function has not been implemented
// yet: TRQLiteDatabase::<name>" and give their default result; a group of
// others gives fixed answers without a message.

#include <memory>

#include "database/DatabaseInterface.h"
#include "database/LiteDBInitThread.h"
#include "database/LiteDatabaseTypes.h"
#include "database/LiteReadAhead.h"

class TRQLiteDatabase : public TRQDatabaseInterface {
public:
    TRQLiteDatabase();
    // Stops a running scan and waits for it without blocking its hand-offs.
    ~TRQLiteDatabase() override;

    void SetDatabaseFolder(const std::string& folder);
    void SetFileMask(const std::string& mask);
    void SetRecursive(bool recursive);
    const std::string& GetDatabaseFolderText() const { return DatabaseFolder; }
    const std::string& GetFileMask() const { return FileMask; }
    bool GetRecursive() const { return Recursive; }
    int GetPatientCount() const;
    bool StartInit();
    // Starts the scan's thread ahead of StartInit, for the folder, mask and
    // recursion set now, while the caller has other work to do first (the
    // program's start). The scan reports nothing until StartInit, which then
    // goes on with it as if it had started it there: the start notice, the
    // last percentage reached meanwhile, and the end if it has come. A
    // StartInit after a setter changed what to scan starts afresh.
    void StartInitAhead();
    // Whether a scan started ahead has come to its end (its end notice is
    // held for StartInit); the main thread learns of it while it serves the
    // main-thread invoker.
    bool HasScanAheadEnded() const { return Ahead && AheadFinished; }
    void TerminateInit();
    // Waits for the scan's thread to end, the freeing it does after the
    // tree has been taken over included.
    void WaitForInitThread();
    void DoError(TRQError& error);
    bool IsInitializing() const { return Initializing; }
    bool IsInitialized() const { return Initialized; }
    // What the scan could not read, or read only in part (set when the tree
    // is taken over).
    const TRQLiteScanProblemVector& GetScanProblems() const { return ScanProblems; }
    TRQLiteDBRoot* GetRoot() const { return Root.get(); }

    TRQNotifyEvent OnInitStart;
    TRQNotifyEvent OnInitialized;

    // The timer tick that takes the finished tree over (main thread).
    void TimerTick();
    bool IsTimerEnabled() const { return TimerEnabled; }

    std::string GetTextProperty1() override;
    void SetTextProperty1(std::string Arg0) override;
    std::string GetTempSavePath() override;
    void SetTempSavePath(std::string Path) override;
    std::string GetTextProperty2() override;
    void SetTextProperty2(std::string Arg0) override;
    std::string GetTextProperty3() override;
    void SetTextProperty3(std::string Arg0) override;
    int GetDeleteKind() override;
    void SetDeleteKind(int Kind) override;
    bool GetShowHiddenRecords() override;
    void SetShowHiddenRecords(bool Arg0) override;
    int GetMaxPatientsWithSearch() override;
    void SetMaxPatientsWithSearch(int Count) override;
    bool GetAllowDuplicateDeletedPatientID() override;
    void SetAllowDuplicateDeletedPatientID(bool Arg0) override;
    TRQError GetLastError() override;
    bool IsConnected() override;
    bool GetFlag1() override;
    TRQProgressEvent GetOnProgress() override;
    void SetOnProgress(TRQProgressEvent Handler) override;
    TRQNotifyEvent GetOnBusyStart() override;
    void SetOnBusyStart(TRQNotifyEvent Handler) override;
    TRQNotifyEvent GetOnBusyEnd() override;
    void SetOnBusyEnd(TRQNotifyEvent Handler) override;
    TRQErrorEvent GetOnError() override;
    void SetOnError(TRQErrorEvent Handler) override;
    bool GetFlag2() override;
    bool GetFlag3() override;
    bool GetFlag4() override;
    int GetNumber1() override;
    int GetNumber2() override;
    bool GetText1(std::string& Text) override;
    bool GetText2(std::string& Text) override;
    bool GetText3(std::string& Text) override;
    bool GetDatabaseFolder(std::string& Folder) override;
    bool GetDatabaseFreeSpace(std::int64_t& MegaBytes) override;
    bool GetDatabaseSpaceState(char& State) override;
    bool WriteTexts1(std::string Arg0, std::string Arg1, std::string Arg2) override;
    bool WriteTexts2(std::string Arg0, std::string Arg1) override;
    bool AddLogEntry(std::string ObjectGuid, std::string ObjectType, std::string Text) override;
    bool WriteTexts3(std::string Arg0, std::string Arg1, std::string Arg2, CSafePtr<CPatient> Arg3) override;
    bool IsDatabaseObject(CSafePtr<CFMSeries> Arg0) override;
    bool GetPatient(std::string PatientGuid, CSafePtr<CPatient>& Patient) override;
    bool GetPatientByID(std::string PatientId, CSafePtr<CPatient>& Arg1) override;
    bool GetPatientByDICOMID(std::string DicomPatientId, CSafePtr<CPatient>& Arg1) override;
    bool GetPatientByThirdPartyID(std::string Id, CSafePtr<CPatient>& Arg1) override;
    bool GetPatientBySocSec(std::string SocialSecurity, CSafePtr<CPatient>& Arg1) override;
    bool GetRecord1(std::string Key, CSafePtr<CXmlTreeNode>& Record) override;
    bool GetRecord2(std::string Key, CSafePtr<CXmlTreeNode>& Record) override;
    bool GetRecord3(std::string Key, CSafePtr<CXmlTreeNode>& Record) override;
    bool GetRecord4(std::string Key, CSafePtr<CXmlTreeNode>& Record) override;
    bool GetPatientList(std::list<CSafePtr<CPatient>>& Patients, bool& Flag, TRQPatientSearchCriteria Criteria) override;
    bool GetPatientList(std::list<CSafePtr<CPatient>>& Patients) override;
    bool LockPatient(CSafePtr<CPatient> Arg0) override;
    bool UnlockPatient(CSafePtr<CPatient> Arg0) override;
    bool RefreshPatient(CSafePtr<CPatient> Arg0) override;
    bool InsertPatient(CSafePtr<CPatient>& Arg0) override;
    bool UpdatePatient(CSafePtr<CPatient> Arg0) override;
    bool DeletePatient(CSafePtr<CPatient> Arg0) override;
    bool IsPatientArchived(CSafePtr<CPatient> Arg0) override;
    bool OpenPatient(CSafePtr<CPatient> Arg0) override;
    bool PatientHasImages(CSafePtr<CPatient> Arg0) override;
    bool PatientHasUnstoredImages(bool& Has, CSafePtr<CPatient> Arg1) override;
    bool GetSeriesList(std::list<CSafePtr<CImageSeries>>& Arg0, CSafePtr<CPatient> Arg1) override;
    bool CleanUpPatients(int& DeletedCount) override;
    bool AllowPatientSaveWithID(std::string PatientGuid, std::string PatientId) override;
    bool GetPatientTeethNumbers(std::vector<unsigned int>& Teeth, CSafePtr<CPatient> Arg1) override;
    bool GetSeriesByGuid(std::string SeriesGuid, CSafePtr<CImageSeries>& Arg1) override;
    bool GetSeries(std::list<CSafePtr<CImageSeries>>& Arg0, CSafePtr<CPatient> Arg1, bool Arg2) override;
    bool GetSeries(std::string ImageType, std::list<CSafePtr<CImageSeries>>& Arg1, CSafePtr<CPatient> Arg2) override;
    bool GetSeries(std::string SeriesGuid, CSafePtr<CImageSeries>& Arg1, CSafePtr<CPatient> Arg2) override;
    bool GetSeries(std::list<CSafePtr<CImageSeries>>& Arg0, CSafePtr<CStudy> Arg1, bool Arg2, bool Arg3) override;
    bool GetSeriesWithImage(std::string ImageGuid, CSafePtr<CImageSeries>& Arg1) override;
    bool GetCommittedSeries(std::list<CSafePtr<CImageSeries>>& Arg0) override;
    bool LockSeries(CSafePtr<CImageSeries> Arg0) override;
    bool UnlockSeries(CSafePtr<CImageSeries> Arg0) override;
    bool RefreshSeries(CSafePtr<CImageSeries> Arg0) override;
    bool InsertSeries(CSafePtr<CImageSeries>& Arg0, CSafePtr<CStudy> Arg1) override;
    bool UpdateSeries(CSafePtr<CImageSeries> Arg0) override;
    bool DeleteSeries(CSafePtr<CImageSeries> Arg0) override;
    bool GetSeriesOwner(CSafePtr<CStudy>& Owner, CSafePtr<CImageSeries> Arg1) override;
    bool TransferSeries(CSafePtr<CImageSeries> Arg0, CSafePtr<CStudy> Target) override;
    bool ReleaseImages(CSafePtr<CImageSeries> Arg0) override;
    bool GetImageIdentication(int Index, int& Identification, CSafePtr<CImageSeries> Arg2) override;
    bool GetImageIdentication(int Index, int& Identification, CSafePtr<CImageSeries> Arg2, std::string& Text) override;
    bool GetImageFormat(std::string& Format, CSafePtr<CImageSeries> Arg1, CSafePtr<CImage> Arg2) override;
    bool OpenSeries(CSafePtr<CImageSeries> Arg0) override;
    bool GetSeriesMediaInfoList(std::list<tMediaInfo>& Arg0, CSafePtr<CImageSeries> Arg1) override;
    bool RestoreSeries(std::string Arg0, CSafePtr<CImageSeries> Arg1, tMediaInfo Medium) override;
    bool IsSeriesArchived(CSafePtr<CImageSeries> Arg0) override;
    bool GetFMS(std::string FmsGuid, CSafePtr<CFMSeries>& Arg1) override;
    bool GetFMS(std::list<CSafePtr<CFMSeries>>& Arg0, CSafePtr<CPatient> Arg1) override;
    bool GetFMS(std::list<CSafePtr<CFMSeries>>& Arg0, CSafePtr<CStudy> Arg1) override;
    bool GetFMSWithSeries(std::string SeriesGuid, std::list<CSafePtr<CFMSeries>>& Arg1, CSafePtr<CPatient> Arg2) override;
    bool LockFMS(CSafePtr<CFMSeries> Arg0) override;
    bool UnlockFMS(CSafePtr<CFMSeries> Arg0) override;
    bool RefreshFMS(CSafePtr<CFMSeries> Arg0) override;
    bool InsertFMS(CSafePtr<CFMSeries>& Arg0, CSafePtr<CStudy> Arg1) override;
    bool UpdateFMS(CSafePtr<CFMSeries> Arg0) override;
    bool DeleteFMS(CSafePtr<CFMSeries> Arg0) override;
    bool TransferFMS(CSafePtr<CFMSeries> Arg0, CSafePtr<CStudy> Target) override;
    bool IsFMSArchived(CSafePtr<CPatient> Arg0, CSafePtr<CFMSeries> Arg1) override;
    bool FMSHasSeries(std::string SeriesGuid, CSafePtr<CFMSeries> Arg1) override;
    bool GetStudy(std::string StudyGuid, CSafePtr<CStudy>& Arg1) override;
    bool GetStudyByUID(std::string StudyInstanceUid, CSafePtr<CStudy>& Arg1) override;
    bool GetStudyByUID(std::string StudyInstanceUid, CSafePtr<CStudy>& Arg1, CSafePtr<CPatient> Arg2) override;
    bool GetStudies(std::list<CSafePtr<CStudy>>& Arg0, CSafePtr<CPatient> Arg1) override;
    bool LockStudy(CSafePtr<CStudy> Arg0) override;
    bool QueryStudyFlag(bool& Flag, CSafePtr<CStudy> Arg1) override;
    bool UnlockStudy(CSafePtr<CStudy> Arg0) override;
    bool RefreshStudy(CSafePtr<CStudy> Arg0) override;
    bool RefreshStudies(std::list<CSafePtr<CStudy>> Arg0) override;
    bool InsertStudy(CSafePtr<CStudy>& Arg0, CSafePtr<CPatient> Arg1) override;
    bool UpdateStudy(CSafePtr<CStudy> Arg0) override;
    bool DeleteStudy(CSafePtr<CStudy> Arg0) override;
    bool IsStudyArchived(CSafePtr<CStudy> Arg0) override;
    bool GetPatientDefaultStudy(CSafePtr<CStudy>& Arg0, CSafePtr<CPatient> Arg1) override;
    bool GetStudyOwner(CSafePtr<CPatient>& Owner, CSafePtr<CStudy> Arg1) override;
    bool AllowStudySaveWithUID(std::string StudyGuid, std::string StudyInstanceUid, CSafePtr<CPatient> Arg2) override;
    bool TransferStudy(CSafePtr<CStudy> Arg0, CSafePtr<CPatient> Target) override;
    bool UpdateStudyStatus(CSafePtr<CStudy> Arg0) override;
    bool GetTemplates(std::list<CSafePtr<CFMSTemplate>>& Arg0) override;
    bool LockTemplate(CSafePtr<CFMSTemplate> Arg0) override;
    bool UnlockTemplate(CSafePtr<CFMSTemplate> Arg0) override;
    bool RefreshTemplate(CSafePtr<CFMSTemplate> Arg0) override;
    bool SaveTemplate(CSafePtr<CFMSTemplate>& Arg0) override;
    bool DeleteTemplate(CSafePtr<CFMSTemplate> Arg0) override;
    bool GetVTStudy(std::string VTStudyGuid, CSafePtr<CVTStudy>& Arg1) override;
    bool GetVTStudiesForSeries(std::string SeriesGuid, std::list<CSafePtr<CVTStudy>>& Arg1) override;
    bool GetVTStudyForSeries(std::string SeriesGuid, CSafePtr<CVTStudy>& Arg1) override;
    bool GetVTStudyGuidsForSeries(std::string SeriesGuid, std::vector<CGuid>& Arg1) override;
    bool GetVTStudyGuidsForSeries(std::string SeriesGuid, std::vector<std::string>* Guids) override;
    bool GetVTStudyTaskCounts(std::string VTStudyGuid, TRQVTStudyTaskCounts& Counts) override;
    bool InsertVTStudy(CSafePtr<CVTStudy>& Arg0) override;
    bool UpdateVTStudy(CSafePtr<CVTStudy> Arg0) override;
    bool GetImplantLibrary(std::list<CSafePtr<CImplantLibrary>>& Arg0) override;
    bool GetImplantGroup(std::string GroupGuid, CSafePtr<CImplantLibrary>& Arg1) override;
    bool LockImplantGroup(CSafePtr<CImplantLibrary> Arg0) override;
    bool UnlockImplantGroup(CSafePtr<CImplantLibrary> Arg0) override;
    bool RefreshImplantGroup(CSafePtr<CImplantLibrary> Arg0) override;
    bool InsertImplantGroup(CSafePtr<CImplantLibrary>& Arg0) override;
    bool UpdateImplantGroup(CSafePtr<CImplantLibrary> Arg0) override;
    bool GetRecoProgram(std::string ProgramGuid, CSafePtr<CVTRecoProgram>& Arg1) override;
    bool GetRecoPrograms(std::list<CSafePtr<CVTRecoProgram>>& Arg0) override;
    bool RefreshRecoProgram(CSafePtr<CVTRecoProgram> Arg0) override;
    bool GetZuzaZerazu(std::string Guid, CSafePtr<CXmlTreeNode>& Arg1) override;
    bool GetZuzaZerazus(std::list<CSafePtr<CVTZuzaZerazu>>& Arg0) override;
    bool GetRecoTask(std::string Guid, CSafePtr<CXmlTreeNode>& Arg1) override;
    bool InsertRecoTask(CSafePtr<CVTRecoTask>& Arg0) override;
    bool WriteTexts4(std::string Arg0, std::string Arg1) override;
    bool GetSeriesRecoValidation(CSafePtr<CXmlTreeNode>& Validation) override;
    bool GetDeviceCheckData(std::string DeviceKey, CSafePtr<CDeviceCheckData>& Arg1) override;
    bool LockDeviceCheckData(CSafePtr<CDeviceCheckData> Arg0) override;
    bool UnlockDeviceCheckData(CSafePtr<CDeviceCheckData> Arg0) override;
    bool RefreshDeviceCheckData(CSafePtr<CDeviceCheckData> Arg0) override;
    bool InsertDeviceCheckData(CSafePtr<CDeviceCheckData>& Arg0) override;
    bool UpdateDeviceCheckData(CSafePtr<CDeviceCheckData> Arg0) override;
    bool GetFileServerInfo(TRQFileServerInfo& Info) override;
    int GetNumber3(int Value) override;
    bool WriteTexts5(std::string Arg0, std::string Arg1, std::string Arg2) override;
    bool UpdateLocalExtraFile(std::string Arg0, std::string Arg1) override;
    bool UpdateDBExtraFile(std::string Arg0, std::string Arg1) override;
    // Starts reading the image files of the series on worker threads; a
    // later read of the same images takes what was read. A new call ends the
    // read-ahead of the previous one.
    void ReadAheadSeries(const std::vector<std::string>& SeriesGuids) override;
    // Files a read-ahead reads at once on the program's workers; 0 (the
    // default) for as many as it has (the processors the process may use),
    // at most eight.
    void SetReadAheadThreads(unsigned threads) { ReadAheadThreads = threads; }

private:
    void MakeInitThread();
    void ArmTimerTick();
    void Refuse(const char* operation);
    template <class TWork>
    bool Guarded(const char* operation, TWork work);
    TRQLiteDBPatient* NodeOf(const CSafePtr<CPatient>& patient) const;
    TRQLiteDBStudy* NodeOf(const CSafePtr<CStudy>& study) const;

    TRQNotifyEvent OnBusyStart;
    TRQNotifyEvent OnBusyEnd;
    std::string DatabaseFolder;
    std::string FileMask = "*.*";
    bool Recursive = false;
    bool Initializing = false;
    bool Initialized = false;
    bool TimerEnabled = false;
    // InitThread runs ahead of StartInit; what it reported meanwhile.
    bool Ahead = false;
    int AheadProgress = -1;
    bool AheadFinished = false;
    std::unique_ptr<TRQLiteDBInitThread> InitThread;
    // The scan whose tree has been taken over, while it still frees what it
    // read (its run has not ended yet).
    std::unique_ptr<TRQLiteDBInitThread> EndingThread;
    std::unique_ptr<TRQLiteDBRoot> Root;
    TRQLiteScanProblemVector ScanProblems;
    unsigned ReadAheadThreads = 0;
    // Declared after Root: its workers read nodes of the tree and end first.
    std::unique_ptr<TRQLiteReadAhead> ReadAhead;
    TRQProgressEvent OnProgress;
    TRQErrorEvent OnError;
    // Tells deferred calls whether the database still exists.
    std::shared_ptr<bool> Alive = std::make_shared<bool>(true);
};
