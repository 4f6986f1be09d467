#pragma once
// Database entries of the DICOMDIR dialog (a patient above its studies above
// their series) and the DICOMDIR browser XML written from them; the walk that
// finds the series a browser selection names.

#include <functional>
#include <list>
#include <string>
#include <vector>

#include "coretal/SafePtr.h"
#include "database/Patient.h"
#include "database/Study.h"
#include "image/ImageSeries.h"

class TDBEntry;
using TDBEntryPtr = CSafePtr<TDBEntry>;
using TPatientPtr = CSafePtr<CPatient>;
using TStudyPtr = CSafePtr<CStudy>;
using TSeriesPtr = CSafePtr<CImageSeries>;
// The DICOMDIR dialog's series list (the image dialog's list of the same
// name is a vector, hence the namespace).
namespace dcmdir {
using TSeriesList = std::list<TSeriesPtr>;
}

class TDBEntry {
public:
    explicit TDBEntry(bool checked) : Checked(checked) {}
    bool Checked = false;
    bool Archived = false;
    TPatientPtr Patient;
    TStudyPtr Study;
    TSeriesPtr Series;
    std::vector<TDBEntryPtr> Children;
};

// The data set XML with (0004,1430) (or (0008,0060)) set to the text.
std::string SetDicomDirRecordType(const std::string& dataSetXml, const std::string& type);
std::string SetDicomDirRecordModality(const std::string& dataSetXml, const std::string& modality);
// The dicom_item texts of the entry and everything below it (a series entry
// followed by one IMAGE item per image of its series).
std::string GetDBEntryXml(const TDBEntry& entry, bool withRecordType);
// The DICOMDIR browser XML document of the entries.
std::string GetDicomDirXml(const std::vector<TDBEntryPtr>& entries);
// Whether the GUID text equals one line of the list (both trimmed, exact).
bool IsGuidInList(const std::string& guid, const std::string& list);
using TCollectSeriesCallback =
    std::function<void(const TSeriesPtr& series, const TPatientPtr& patient, const TStudyPtr& study)>;
// The series below the entry whose GUID is in the selected GUIDs, depth first.
dcmdir::TSeriesList CollectSelectedSeries(const TDBEntryPtr& entry, const std::string& selectedGuids,
                                  const TPatientPtr& patient, const TStudyPtr& study,
                                  const TCollectSeriesCallback& callback, std::vector<TDBEntry*>* seriesEntries);
