#pragma once
// Our storage-commitment side for the tests: it listens on the settings'
// commitment port, acts on a report at once (no delay before the delete) and
// records the series it is told to delete.

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "dicomnet/DcmStorageCommitment.h"

namespace peertest {

struct TestCommitmentListener {
    explicit TestCommitmentListener(const TDcmNetSettings& config) : commitment([config] { return config; }) {}

    bool Start(std::string& details)
    {
        if (!commitment.StartListener(details))
            return false;
        commitment.OnDeleteSeries = [this](const std::string& uid) {
            std::lock_guard<std::mutex> guard(lock);
            deleted.push_back(uid);
        };
        commitment.SetDeleteDelay(std::chrono::milliseconds(0));
        commitment.SetEnabled(true);
        commitment.SetSecondSwitch(true);
        return true;
    }

    std::vector<std::string> Deleted()
    {
        std::lock_guard<std::mutex> guard(lock);
        return deleted;
    }

    TDcmStorageCommitment commitment;

private:
    std::mutex lock;
    std::vector<std::string> deleted;
};

}  // namespace peertest
