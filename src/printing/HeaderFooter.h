#pragma once
// The texts of the page header and footer: each of the six positions holds
// a choice (patient data, the image date, the clinic name, the print date,
// the logo) or a free text; patient and image data come from the images
// chosen for printing.

#include <string>
#include <vector>

struct TRQBitmap;

// What the texts are made of.
struct THeaderFooterSource {
    // The images chosen for printing.
    int ChosenCount = 0;
    // Whether all chosen images carry one patient ID.
    bool SamePatient = false;
    // The record the patient data come from: the one chosen image, or the
    // selected one of several of one patient; null when none applies.
    const TRQBitmap* Image = nullptr;
    std::string PracticeName;
    // Today's date as the page shows it.
    std::string Today;
};

// The ten choices, untranslated, in the page setup's order.
const std::vector<std::string>& HeaderFooterChoices();

// The text of one position for the stored value; "Logo" for the logo
// (which the caller loads and shows instead of the text).
std::string GetHeaderFooterText(const std::string& value, const THeaderFooterSource& source);

// The six stored values (header_left .. footer_right) of the settings text.
std::vector<std::string> HeaderFooterValues(const std::string& settingsXml);
