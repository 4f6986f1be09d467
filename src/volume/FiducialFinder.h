#pragma once
// The geometry calibration of a tomography projection series and the
// fiducial search on it. The calibration lives in the series XML under
// fiducials/calibration_file (as a child "calibration"), the one in force
// before the first update under fiducials/orig_calibration_file; every
// image keeps its search results under "fiducials" and in the overlay layer
// named "marker". The search runs through the fiducial-search processing
// program (the runner underneath).
//
// The program's result file, "FiducialFinderResult.xml" in the output
// folder, is ours:
//   <fiducial_search_result>
//     <image number="N"><fiducial_error>..</fiducial_error>
//       <fiducial_error_threshold>..</fiducial_error_threshold>
//       <marker x=".." y=".."/>...</image>
//   </fiducial_search_result>

#include <string>

#include "shell/TomographyPorts.h"
#include "volume/MatlabDllWrapper.h"

class TZQMFiducialFinder : public TZQMMatlabDllWrapper, public IRQFiducialFinder
{
public:
    explicit TZQMFiducialFinder(TZQMMatlabManager* manager = nullptr);

    std::string DriveTableFile;
    std::string CalibrationFile;

    bool InitializeCalibrationData(const CSafePtr<CImageSeries>& series) override;
    bool UpdateCalibrationData(const CSafePtr<CImageSeries>& series) override;
    bool ResetCalibrationData(const CSafePtr<CImageSeries>& series) override;
    // The form manager's request before a search: run it under the progress window.
    void SetRequestFlag(bool value) override { ShowProgressWindow = value; }
    bool FindFiducials(bool& changed, const CSafePtr<CImageSeries>& series) override;

    static constexpr const char* kCalibrationFileName = "FiducialFinderCalibration.xml";
    static constexpr const char* kImageFilePrefix = "FiducialFinderImage_";
    static constexpr const char* kResultFileName = "FiducialFinderResult.xml";

protected:
    void GetFilePrefix(std::string& prefix) override { prefix = "FiducialFinder"; }
    void GetProgressTexts(std::string& initText, std::string& executeText) override;
    void GetInitializationFunctionNames(std::string& initName, std::string& terminateName) override;
    void GetExecutionFunctionNames(std::vector<std::string>& names) override;
    void GetDescription(std::string& description) override;
    void GetExecutionArguments(std::vector<std::string>& arguments, std::string& functionName) override;
    bool PrepareExecution() override;
    bool HandleExecutionFailure(bool& handled) override;
    bool ProcessResults() override;
    TRQError MakeError(const std::string& message, const std::string& function, const std::string& details) override;

private:
    enum class Operation { Initialize, Update, Reset };
    void CalibrationError(Operation operation, const std::string& specific, const std::string& context, bool silent);
    bool ReadCalibrationFile(Operation operation, CSafePtr<CXmlTreeNode>& calibration);
    // Fetches every image first, so that a failure changes nothing; then
    // applies the change to the series XML and clears the images' results.
    bool CommitCalibration(Operation operation, const CSafePtr<CImageSeries>& series,
                           const std::function<void(CXmlTreeNode& fiducials)>& change);
    void HookError(const std::string& message, const std::string& details);
    std::string Argument(const std::string& name) { return OutputDirectory + name; }

    bool searchFlag = false;
    CSafePtr<CImageSeries> searchSeries;
    bool changedField = false;
    int seriesModality = 0;
    std::string searchText = "0";
    int searchIndex = -1;
    int searchX = -1;
    int searchY = -1;
};
