#pragma once
// TDcmDirProcessor: the worker thread that keeps the candidate files that the
// DICOM probe accepts and writes their DICOMDIR, reporting progress and the
// end of each stage on the main thread (through the main-thread invoker).
// LoadDicomDirXml reads an existing DICOMDIR into data set XML.
//
// One run at a time: Start answers false while a run is under way, also a
// run that Stop has marked unwanted (it still ends its stages, without end
// events). Destruction ends the thread: a run under way stops filing files
// at the next one, and the main thread keeps serving the worker's events
// while it waits.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <thread>
#include <vector>

#include "coretal/XmlTreeNode.h"
#include "dicomdir/DcmDirTree.h"
#include "dicomdir/DcmDirWriter.h"
#include "settings/MainThreadInvoker.h"

class TDcmDirProcessor {
public:
    explicit TDcmDirProcessor(std::shared_ptr<IRQMainThreadInvoker> invoker = GetMainThreadInvokerPtr());
    ~TDcmDirProcessor();
    TDcmDirProcessor(const TDcmDirProcessor&) = delete;
    TDcmDirProcessor& operator=(const TDcmDirProcessor&) = delete;

    // Set before Start.
    void SetSourceFiles(const std::string& text);
    void SetDicomDirFileName(const std::string& fileName);
    void SetImagesOnly(bool imagesOnly) { ImagesOnly = imagesOnly; }
    void SetIdCounters(TDcmDirIdCounters* counters) { Counters = counters; }

    bool Start();
    void Stop();
    bool IsIdle() const { return Idle.load(); }
    bool IsRunning() const { return Running.load(); }

    std::string GetErrorText() const;
    std::string GetCurrentFile() const;
    double GetProgress() const;
    bool IsFiltering() const { return Filtering.load(); }
    std::vector<std::string> GetFiles() const;

    // Keeps the lines whose files the probe accepts; false when none is left.
    bool FilterFiles(const std::string& fileListText, std::vector<std::string>& files);
    // Writes the DICOMDIR (the create stage).
    void CreateDicomDir(const std::string& dicomDirFileName, const std::string& fileListText, std::string& errorText);

    // Main-thread events.
    std::function<void(TDcmDirProcessor* sender)> OnCreateEnd;
    std::function<void(TDcmDirProcessor* sender)> OnFilterEnd;
    std::function<void(TDcmDirProcessor* sender, const std::string& fileName, bool filtering, double progress)>
        OnProgress;

private:
    void Loop();
    void Execute();
    void NotifyProgress();
    void SetCurrent(const std::string& fileName, double progress);

    std::shared_ptr<IRQMainThreadInvoker> Invoker;
    mutable std::shared_mutex Lock;
    std::string SourceFiles;
    std::string DicomDirFileName;
    std::string ErrorText;
    std::string CurrentFile;
    double Progress = 0.0;
    std::vector<std::string> Files;
    std::atomic<bool> Filtering{false};
    std::atomic<bool> ImagesOnly{false};
    std::atomic<bool> Idle{true};
    std::atomic<bool> Running{false};
    std::atomic<bool> Terminated{false};
    std::atomic<bool> Finished{false};
    TDcmDirIdCounters* Counters = nullptr;

    std::mutex WakeMutex;
    std::condition_variable Wake;
    bool WakeRequested = false;
    std::thread Thread;
};

// Reads a DICOMDIR file (at most 256 MiB) into data set XML. progress, when
// set, is called with a growing count while the records are converted.
// False with one message in errorText when the dictionary is not loaded, the
// file is missing, too large or unreadable. mayHaveInactiveRecords, when set,
// tells whether any record's in-use flag is 0 or unreadable: when false,
// removing the inactive records would keep every record.
bool LoadDicomDirXml(const std::string& fileName, std::string& xml, std::string& errorText,
                     const std::function<void(double)>& progress = nullptr, bool* mayHaveInactiveRecords = nullptr);

// LoadDicomDirXml's DICOMDIR as read, its records in document order, for
// FillPatientList without the data set's XML. progress is called as often as
// LoadDicomDirXml calls it.
bool LoadDicomDirRecords(const std::string& fileName, TDicomDirRecordsPtr& records, std::string& errorText,
                         const std::function<void(double)>& progress = nullptr,
                         bool* mayHaveInactiveRecords = nullptr);

// LoadDicomDirXml's data set as the tree its text is written from.
bool LoadDicomDirTree(const std::string& fileName, CSafePtr<CXmlTreeNode>& tree, std::string& errorText,
                      const std::function<void(double)>& progress = nullptr, bool* mayHaveInactiveRecords = nullptr);

inline constexpr std::uintmax_t kMaxDicomDirFileSize = 256ull * 1024 * 1024;
