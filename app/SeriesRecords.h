#pragma once
// The patient and study of a database series as a document window needs
// them. The folder database answers no owner questions, so its patients and
// their studies are walked for the study the series names.

#include "coretal/SafePtr.h"

class CImageSeries;
class CPatient;
class CStudy;
class TRQDatabaseInterface;

// False (both left empty) when no study of the database is the series' own.
bool FindSeriesRecords(TRQDatabaseInterface& database, const CSafePtr<CImageSeries>& series,
                       CSafePtr<CPatient>& patient, CSafePtr<CStudy>& study);
