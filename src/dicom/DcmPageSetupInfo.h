#pragma once
// The film settings of a DICOM print job: what the page set-up hands to the
// print front end when a job starts.

#include <string>

struct TDcmPageSetupInfo {
    bool ColorPrinting = false;
    int NumberOfCopies = 1;
    std::string PrintPriority;
    std::string MediumType;
    std::string FilmDestination;
    std::string FilmSessionLabel;
    std::string FilmOrientation = "PORTRAIT";
    std::string FilmSizeID = "A4";
    std::string BorderDensity;
    std::string EmptyImageDensity;
    bool operator==(const TDcmPageSetupInfo&) const = default;
};
