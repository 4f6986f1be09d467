#pragma once
// What the form manager's answers to the tomography forms' requests reach:
// the fiducial tools, the slice-scout generator, the reconstruction queue,
// the database, the options of the automatic reconstruction and the
// tomography study manager. This edition creates none of the tools: their
// pointers stay null and the requests answer false without calling them.

#include <functional>
#include <string>

#include "coretal/SafePtr.h"
#include "coretal/XmlTreeNode.h"
#include "database/VTStudy.h"
#include "image/Guid.h"
#include "shell/ShellPorts.h"

class CImage;
class CImageSeries;
class TRQDatabaseInterface;

// The fiducial search and the calibration data of a projection series.
class IRQFiducialFinder {
public:
    virtual ~IRQFiducialFinder() = default;
    virtual bool InitializeCalibrationData(const CSafePtr<CImageSeries>& series) = 0;
    virtual bool UpdateCalibrationData(const CSafePtr<CImageSeries>& series) = 0;
    virtual bool ResetCalibrationData(const CSafePtr<CImageSeries>& series) = 0;
    // Set before a search on request of a form.
    virtual void SetRequestFlag(bool value) = 0;
    virtual bool FindFiducials(bool& found, const CSafePtr<CImageSeries>& series) = 0;
};

// The manual fiducial finder and the fiducial editor: modal on a series.
class IRQFiducialDialog {
public:
    virtual ~IRQFiducialDialog() = default;
    virtual void SetSeries(const CSafePtr<CImageSeries>& series) = 0;
    // The manual finder's mode; the editor has none.
    virtual void SetMode(int mode) { (void)mode; }
    virtual bool Execute() = 0;
    virtual void ReleaseSeries() = 0;
};

// Computes a slice-scout image from a panorama series and two geometry nodes.
class IRQSliceScoutGenerator {
public:
    virtual ~IRQSliceScoutGenerator() = default;
    virtual bool Generate(const CSafePtr<CImageSeries>& panorama, const CSafePtr<CXmlTreeNode>& first,
                          const CSafePtr<CXmlTreeNode>& second, CSafePtr<CImage>& image) = 0;
};

// The outside reconstruction queue.
class IRQRecoQueue {
public:
    virtual ~IRQRecoQueue() = default;
    // True when the reconstruction was queued (the queue reports its own
    // errors).
    virtual bool StartReconstruction(const std::string& patientGuid, const std::string& studyGuid,
                                     const std::string& projectionSeriesGuid) = 0;
    // The queue's task list: 0 not installed, 1 installed but unusable, 2 usable.
    virtual int GetControlState() { return 0; }
    virtual void ShowTaskList() {}
    // The interface language changed.
    virtual void ApplyLanguage(const std::string& language) { (void)language; }
};

struct TRQTomographyServices {
    IRQFiducialFinder* FiducialFinder = nullptr;
    IRQFiducialDialog* ManualFiducialFinder = nullptr;
    IRQFiducialDialog* FiducialEditor = nullptr;
    IRQSliceScoutGenerator* SliceScoutGenerator = nullptr;
    IRQRecoQueue* RecoQueue = nullptr;
    IRQMessageDialogs* Messages = nullptr;
    std::function<TRQDatabaseInterface*()> GetDatabase;
    // The options AutoStartRecoAfterFiducialSearch and AutoRecoProgramGuid.
    std::function<bool()> AutoStartRecoAfterFiducialSearch;
    std::function<std::string()> AutoRecoProgramGuid;
    // The panorama GUID of a tomography study; empty when none.
    std::function<std::string(const std::string& vtStudyGuid)> GetPanoramaGuid;
    // The owner written into new tasks; unset: the computer name.
    std::function<std::string()> ComputerName;
};
