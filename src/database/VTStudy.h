#pragma once
// The tomography study as the folder database hands it out: its identity and
// the series that belong to it, by role. The tomography layer builds on it.

#include <string>
#include <vector>

#include "coretal/SafePtr.h"
#include "image/Guid.h"

class CVTStudy {
public:
    explicit CVTStudy(const CGuid& guid);
    virtual ~CVTStudy();

    const CGuid& GetGuid() const { return guid; }
    void SetPanoramaSeries(const CGuid& series);
    void SetProjectionSeries(const CGuid& series);
    void AddSingleProjectionSeries(const CGuid& series);
    void AddReconstructionSeries(const CGuid& series);
    void AddSingleReconstructionSeries(const CGuid& series);

    const std::string& GetPanoramaSeries() const { return panorama; }
    const std::string& GetProjectionSeries() const { return projection; }
    const std::vector<std::string>& GetSingleProjectionSeries() const { return singleProjections; }
    const std::vector<std::string>& GetReconstructionSeries() const { return reconstructions; }
    const std::vector<std::string>& GetSingleReconstructionSeries() const { return singleReconstructions; }

private:
    CGuid guid;
    std::string panorama;
    std::string projection;
    std::vector<std::string> singleProjections;
    std::vector<std::string> reconstructions;
    std::vector<std::string> singleReconstructions;
};

// Records of the reconstruction queue that cross the database interface; the
// folder database never makes them.
class CVTRecoProgram {
public:
    virtual ~CVTRecoProgram() = default;
};
class CVTZuzaZerazu {
public:
    virtual ~CVTZuzaZerazu() = default;
};
class CVTRecoTask {
public:
    virtual ~CVTRecoTask() = default;
};

using TVTStudyPtr = CSafePtr<CVTStudy>;
