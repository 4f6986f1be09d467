#pragma once
// The monitor quality tests of the workstation: runs them through the device
// check front end, tells the user their outcome and keeps the result file in
// the database, one record per workstation keyed by an adapter's hardware
// address. A workstation whose local result file is gone gets it back from
// the database before the next run. Without a front end nothing happens.

#include "container/DeviceCheckResults.h"
#include "database/DatabaseInterface.h"
#include "database/FMSeries.h"
#include "settings/RQError.h"
#include "shell/DeviceCheckPort.h"
#include "shell/ShellPorts.h"

#include <functional>
#include <string>

class TRQState;

// The database's device-check records.
class IRQDeviceCheckStore {
public:
    virtual ~IRQDeviceCheckStore() = default;
    virtual bool GetDeviceCheckData(const std::string& key, TDeviceCheckDataPtr& record) = 0;
    virtual bool RefreshDeviceCheckData(TDeviceCheckDataPtr record) = 0;
    virtual bool LockDeviceCheckData(TDeviceCheckDataPtr record) = 0;
    virtual bool UnlockDeviceCheckData(TDeviceCheckDataPtr record) = 0;
    virtual bool UpdateDeviceCheckData(TDeviceCheckDataPtr record) = 0;
    virtual bool InsertDeviceCheckData(TDeviceCheckDataPtr& record) = 0;
};

// The device-check records of the database interface; every answer is false
// without a database.
class TRQDeviceCheckDatabaseStore : public IRQDeviceCheckStore {
public:
    explicit TRQDeviceCheckDatabaseStore(TRQDatabaseInterface* database) : Database(database) {}
    bool GetDeviceCheckData(const std::string& key, TDeviceCheckDataPtr& record) override
    {
        return Database && Database->GetDeviceCheckData(key, record);
    }
    bool RefreshDeviceCheckData(TDeviceCheckDataPtr record) override
    {
        return Database && Database->RefreshDeviceCheckData(record);
    }
    bool LockDeviceCheckData(TDeviceCheckDataPtr record) override
    {
        return Database && Database->LockDeviceCheckData(record);
    }
    bool UnlockDeviceCheckData(TDeviceCheckDataPtr record) override
    {
        return Database && Database->UnlockDeviceCheckData(record);
    }
    bool UpdateDeviceCheckData(TDeviceCheckDataPtr record) override
    {
        return Database && Database->UpdateDeviceCheckData(record);
    }
    bool InsertDeviceCheckData(TDeviceCheckDataPtr& record) override
    {
        return Database && Database->InsertDeviceCheckData(record);
    }

private:
    TRQDatabaseInterface* Database;
};

struct TRQDeviceCheckContext {
    IRQDeviceCheck* FrontEnd = nullptr;  // null: the routine returns at once
    IRQDeviceCheckStore* Store = nullptr;
    IRQMessageDialogs* Messages = nullptr;
    TRQState* State = nullptr;
    // The device-check address, read and overwritten with the one used.
    std::string* DeviceCheckAddress = nullptr;
    std::function<bool(TRQNetworkAdapterInfoVector&)> GetAdapters;
    std::function<std::string(const std::string&)> Translate;  // empty: texts as they are
    std::function<void(TRQError&)> DoError;
};

// ask: offer the tests when none are due; force and the second flag go to the
// front end unchanged.
void PerformDeviceCheck(const TRQDeviceCheckContext& context, bool ask, bool force, bool secondFlag);
// Tells the user the outcome of a run.
void ShowDeviceCheckResult(const TRQDeviceCheckContext& context, int result);
