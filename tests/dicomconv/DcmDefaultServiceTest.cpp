// The process-wide conversion service and its first use from several threads.

#include <gtest/gtest.h>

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

}  // namespace
