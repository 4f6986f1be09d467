// The process-wide conversion service and its first use from several threads.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "dicom/DcmXmlInfo.h"
#include "dicomconv/DcmDataUtils.h"
#include "dicomconv/TestRecord.h"

namespace {

TEST(DcmDefaultService, FirstUseFromSeveralThreadsGivesOneReadyService)
{
    TDcmXmlInfo dataSet;
    dataSet.SetTagValue("Doe^Jane", TDicomTag(0x0010, 0x0010));
    dataSet.SetTagValue("19991231", TDicomTag(0x0010, 0x0030));
    const std::string xml = dataSet.GetXml();

    constexpr int kThreads = 4;
    std::vector<TDcmDataUtils*> services(kThreads, nullptr);
    std::vector<std::string> names(kThreads);
    std::vector<std::string> dates(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            TDcmDataUtils* utils = GetDefaultDcmDataUtils();
            services[i] = utils;
            TTestRecord patient("patient");
            utils->SetPatientDicomData(xml, &patient);
            utils->DicomDataToPatient(&patient);
            names[i] = patient.GetValue("last_name") + "," + patient.GetValue("first_name");
            dates[i] = patient.GetValue("date_of_birth");
        });
    for (std::thread& thread : threads)
        thread.join();
    for (int i = 0; i < kThreads; ++i) {
        EXPECT_EQ(services[i], GetDefaultDcmDataUtils());
        EXPECT_EQ(names[i], "Doe,Jane");
        EXPECT_EQ(dates[i], "1999-12-31");
    }
}

// The folder scan reads the image type of each DICOM file's export type from
// the service on its own thread, from the program's first moment on, while the
// start applies the options and with them sets the mappings again: every read
// answers the fixed pair, before the first setting and during each.
TEST(DcmDefaultService, AnswersTheFixedImageTypesFromTheStartWhileTheMappingsAreSetAgain)
{
    const TRQImageType fixed[] = {rqitCephalo, rqitCephalo, rqitPanorama,   rqitPanorama,   rqitIntra,
                                  rqitIntra,   rqitPhoto,   rqitCBCTVolume, rqitCBCTVolume, rqitPhoto,
                                  rqitPhoto,   rqitPhoto,   rqitPhoto,      rqitPhoto};
    std::atomic<bool> stop{false};
    std::atomic<int> reads{0};
    std::atomic<int> wrong{0};
    std::atomic<int> firstWrong{0};
    std::thread scan([&] {
        while (!stop || reads.load() < 1000) {
            for (TDcmExportType type = 1; type <= 14; ++type) {
                if (GetDefaultDcmDataUtils()->GetImageTypeForExportType(type) != fixed[type - 1]) {
                    int none = 0;
                    firstWrong.compare_exchange_strong(none, type);
                    ++wrong;
                }
            }
            ++reads;
        }
    });
    for (int i = 0; i < 2000; ++i)
        GetDefaultDcmDataUtils()->SetDefaultExportTypeMappings();
    stop = true;
    scan.join();
    EXPECT_EQ(wrong.load(), 0) << "of " << reads.load() * 14 << " reads; the first wrong one of export type "
                               << firstWrong.load();
}

}  // namespace
