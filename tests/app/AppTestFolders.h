#pragma once
// What the main-window tests share: fresh temporary folders of this test
// process, the program folder with the dictionary the build writes, and the
// first series of the database a started window scanned.

#include <filesystem>
#include <functional>
#include <list>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "container/RQComponentContainer.h"
#include "database/Patient.h"
#include "image/ImageSeries.h"
#include "tools/MldWriter.h"

namespace apptest {

// The folders this test process made, removed with everything in them when
// the process ends (ctest runs one test a process), so that no run leaves
// its images behind in the temporary folder.
class CMadeFolders {
public:
    ~CMadeFolders()
    {
        for (const std::filesystem::path& folder : Folders) {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        }
    }
    void Add(const std::filesystem::path& folder) { Folders.push_back(folder); }

private:
    std::vector<std::filesystem::path> Folders;
};

inline CMadeFolders& MadeFolders()
{
    static CMadeFolders folders;
    return folders;
}

// An empty folder "<prefix><name>-<pid>" under the temporary folder.
inline std::filesystem::path FreshFolder(const std::string& prefix, const std::string& name)
{
    namespace fs = std::filesystem;
    fs::path folder = fs::temp_directory_path() / (prefix + name + "-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    MadeFolders().Add(folder);
    return folder;
}

// A fresh program folder holding "Translations.mld".
inline std::filesystem::path ProgramFolder(const std::string& prefix)
{
    std::filesystem::path folder = FreshFolder(prefix, "program");
    CMldWriter writer;
    EXPECT_TRUE(CMldWriter::WriteFile((folder / "Translations.mld").string(), writer.Build()));
    return folder;
}

// The first series, in patient, study and series order, that accept takes
// (any series when accept is empty); empty when none does.
inline CSafePtr<CImageSeries> FirstSeries(TRQComponentContainer* container,
                                          const std::function<bool(const CSafePtr<CImageSeries>&)>& accept = {})
{
    std::list<CSafePtr<CPatient>> patients;
    container->GetDatabase()->GetPatientList(patients);
    for (const auto& patient : patients) {
        std::list<CSafePtr<CStudy>> studies;
        container->GetDatabase()->GetStudies(studies, patient);
        for (const auto& study : studies) {
            std::list<CSafePtr<CImageSeries>> series;
            container->GetDatabase()->GetSeries(series, study, false, false);
            for (const auto& one : series) {
                if (!accept || accept(one)) {
                    return one;
                }
            }
        }
    }
    return {};
}

}  // namespace apptest
