#include "database/PatientFunctions.h"

#include <chrono>
#include <cstdio>
#include <ctime>

#include "database/RecordXml.h"
#include "image/Guid.h"

void SetUnknownPatient(CXmlTreeNode& node, bool unknown) { WriteValueChild(node, "is_unknown", unknown ? "1" : "0"); }

bool IsUnknownPatient(const CXmlTreeNode& node) { return node.GetAttributeChildValue("is_unknown") == "1"; }

std::string MakeTimeStampPatientId()
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const long millis = static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
    std::tm local{};
    localtime_r(&seconds, &local);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04d%02d%02d%02d%02d%02d%03ld", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, millis);
    return buffer;
}

void EnsurePatientId(const CSafePtr<CPatient>& patient)
{
    if (patient.Get() && patient->GetPatientId().empty()) {
        patient->SetValue("patient_id", MakeTimeStampPatientId());
    }
}

std::string CreateUuidDicomUid()
{
    const tGuidBytes b = CGuid(0).GetUuid();
    unsigned char bytes[16] = {
        static_cast<unsigned char>(b.data1 >> 24), static_cast<unsigned char>(b.data1 >> 16),
        static_cast<unsigned char>(b.data1 >> 8),  static_cast<unsigned char>(b.data1),
        static_cast<unsigned char>(b.data2 >> 8),  static_cast<unsigned char>(b.data2),
        static_cast<unsigned char>(b.data3 >> 8),  static_cast<unsigned char>(b.data3)};
    for (int i = 0; i < 8; ++i) {
        bytes[8 + i] = b.data4[i];
    }
    // Long division of the 128-bit big-endian number by 10.
    std::string digits;
    bool nonZero = true;
    while (nonZero) {
        unsigned remainder = 0;
        nonZero = false;
        for (unsigned char& byte : bytes) {
            const unsigned value = remainder * 256 + byte;
            byte = static_cast<unsigned char>(value / 10);
            remainder = value % 10;
            nonZero = nonZero || byte != 0;
        }
        digits.insert(digits.begin(), static_cast<char>('0' + remainder));
    }
    return "2.25." + digits;
}

std::string CreateStudyInstanceUid() { return CreateUuidDicomUid(); }
std::string CreateSeriesInstanceUid() { return CreateUuidDicomUid(); }
