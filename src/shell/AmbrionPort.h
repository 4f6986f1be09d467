#pragma once
// What the shell and the container use of the connection to the outside 3D
// program Ambrion: the active patient is sent to it, and the patient's images
// are fetched from it into a study. The connection keeps no series and knows
// no database: its owner answers which series the patient already has,
// stores every series the connection imports, receives its errors and shows
// its information boxes. Only the full workstation has a connection; the
// viewer edition leaves the slot null and both actions do nothing.

#include <functional>
#include <list>
#include <string>

#include "coretal/SafePtr.h"
#include "settings/RQError.h"

class CImageSeries;
class CPatient;
class CStudy;

class IRQAmbrionConnection {
public:
    virtual ~IRQAmbrionConnection() = default;

    // True when the 3D program took the patient.
    virtual bool SendPatientInfo(const CSafePtr<CPatient>& patient) = 0;
    // Fetches the patient's images that are not imported yet into the study;
    // the outcome is shown in information boxes and error reports.
    virtual void GetPatientImages(const CSafePtr<CPatient>& patient, const CSafePtr<CStudy>& study) = 0;

    // ---- Set by the owner ----
    // Every series of the patient that the program holds; ok when they could
    // be read.
    std::function<void(void* sender, std::list<CSafePtr<CImageSeries>>& series, const CSafePtr<CPatient>& patient,
                       bool& ok)>
        OnGetImageSeries;
    // One newly imported series for the study; ok tells whether it was
    // stored. Without a handler nothing is imported.
    std::function<void(void* sender, bool& ok, const CSafePtr<CPatient>& patient, const CSafePtr<CStudy>& study,
                       const CSafePtr<CImageSeries>& series)>
        OnSeriesImported;
    TRQErrorEvent OnError;
    // The program's information box with an OK button (the text is
    // translated already).
    std::function<void(const std::string& text)> ShowInformation;
};
