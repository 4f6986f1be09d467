#pragma once
// Scans a folder with the folder database and serves the main-thread hand-offs
// until the tree has been taken over.

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "database/LiteDatabaseRecords.h"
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
