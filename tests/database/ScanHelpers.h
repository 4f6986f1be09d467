#pragma once
// Scans a folder with the folder database and serves the main-thread hand-offs
// until the tree has been taken over.

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "database/LiteDatabaseRecords.h"
#include "database/Patient.h"
#include "database/Study.h"
#include "dicomconv/DcmDataUtils.h"
#include "image/Guid.h"
#include "image/ImageSeries.h"
#include "image/dicom/ImageDcm.h"
#include "metadata/ImageInfo.h"
#include "database/RQLiteDatabase.h"
#include "settings/MainThreadInvoker.h"

namespace dbtest {

class TempDir {
public:
    TempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "dbtest_XXXXXX").string();
        path = mkdtemp(pattern.data());
    }
    ~TempDir()
    {
        std::error_code error;
        std::filesystem::remove_all(path, error);
    }
    const std::string& Path() const { return path; }

private:
    std::string path;
};

// Serves the invoker until the condition holds (or three minutes pass: a
// loaded two-core machine under a sanitizer).
template <class TCondition>
bool ServeUntil(TCondition condition)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(3);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        if (GetMainThreadInvoker().ProcessPending() == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    return true;
}

inline std::unique_ptr<TRQLiteDatabase> Scan(const std::string& folder, bool recursive = false,
                                             const std::string& mask = "*.*")
{
    auto database = std::make_unique<TRQLiteDatabase>();
    database->SetDatabaseFolder(folder);
    database->SetFileMask(mask);
    database->SetRecursive(recursive);
    database->StartInit();
    ServeUntil([&] { return database->IsInitialized(); });
    return database;
}

// Writes a DICOM file as this program exports one: a 4 x 4 intraoral
// picture of the patient, its image XML in the program's private block.
// False when no file could be made of it; throws when it cannot be written.
inline bool WriteOwnDicomExport(const std::string& path, CPatient& patient)
{
    CStudy study(patient.GetGuid());
    CSafePtr<CImageSeries> series(new CImageSeries(CGuid(0)));
    CSafePtr<CImage> image(new CImage(4, 4, 8, 1, 1, CImage::TypeGrey));
    image->samplesPerPixel = 1;
    std::vector<unsigned char> pixels(16);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<unsigned char>(i * 15);
    image->WriteFramePixels(0, pixels.data(), 16, 0);
    image->info = CSafePtr<CXmlTreeNode>(new CXmlTreeNode("image"));
    SetNewImageGuid(image);
    SetImageModality(image->info, rqitIntra);
    SetImageDateTime(image->info, "2024-03-05", "10:11:12", "");
    std::vector<CSafePtr<CImage>> images;
    TDcmCreateImageFlags flags = 0;
    if (!GetDefaultDcmDataUtils()->CreateDicomImages(images, 0, image, series, &study, &patient, flags) ||
        images.empty())
        return false;
    SaveDicomImage(path.c_str(), images.front().Get(), "");
    return true;
}

// The named patient node whose last name is given.
inline TRQLiteDBPatient* FindPatient(TRQLiteDBRoot& root, const std::string& lastName)
{
    for (const auto& patient : root.GetPatients()) {
        if (patient->GetPatient()->GetLastName() == lastName) {
            return patient.get();
        }
    }
    return nullptr;
}

}  // namespace dbtest
