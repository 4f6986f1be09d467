#pragma once
// The folder database of an exported-images folder, scanned to the end, as
// the end-to-end tests read back what the program wrote.

#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "database/RQLiteDatabase.h"
#include "settings/MainThreadInvoker.h"

namespace apptest {

inline std::unique_ptr<TRQLiteDatabase> ScanFolder(const std::filesystem::path& folder)
{
    auto database = std::make_unique<TRQLiteDatabase>();
    database->SetDatabaseFolder(folder.string());
    EXPECT_TRUE(database->StartInit());
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            GetMainThreadInvoker().ProcessPending();
            return database->IsInitialized();
        },
        20000));
    GetMainThreadInvoker().ProcessPending();
    return database;
}

}  // namespace apptest
