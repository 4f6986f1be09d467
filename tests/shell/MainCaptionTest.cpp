/*
 * Checks the caption MakeMainCaption builds from product name, version, patient and translator.
 * Each table row fills a fresh CPatient, so no value carries over from one row to the next. A row
 * without a patient passes a null pointer and expects the product and version alone.
 */
#include "shell/MainCaption.h"

#include "database/Patient.h"
#include "database/PatientFunctions.h"

#include <gtest/gtest.h>

namespace {

// Changes this one text and returns every other unchanged, so the German words in a caption prove
// that it went through the translator.
std::string German(const std::string& text) { return text == "Unknown patient" ? "Unbekannter Patient" : text; }

}  // namespace

TEST(MainCaption, ProductVersionPatientAndPracticeId)
{
    struct Row {
        const char* name;
        bool patient, unknown;
        const char *first, *last, *thirdParty;
        std::string expected;
    };
    const Row rows[] = {
        {"no active patient", false, false, "", "", "", "QuentarLite 2.1"},
        {"named patient", true, false, "Anna", "Berg", "", "QuentarLite 2.1 - Berg, Anna"},
        {"with practice id", true, false, "Anna", "Berg", "PM-17", "QuentarLite 2.1 - Berg, Anna (PM-17)"},
        {"unknown patient, translated", true, true, "Anna", "Berg", "", "QuentarLite 2.1 - Unbekannter Patient"},
        {"no name, only the id", true, false, "", "", "PM-3", "QuentarLite 2.1 (PM-3)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CPatient patient;
        patient.SetValue("first_name", row.first);
        patient.SetValue("last_name", row.last);
        patient.SetValue("third_party_sw_id", row.thirdParty);
        // Written for every row: the fourth one still has the name Anna Berg, and the flag must
        // win over it.
        SetUnknownPatient(patient.GetXmlNode(), row.unknown);
        EXPECT_EQ(MakeMainCaption("QuentarLite", "2.1", row.patient ? &patient : nullptr, German), row.expected);
    }
}
