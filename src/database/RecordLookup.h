#pragma once
// Finding the records a series belongs to among the database's own patients
// and their studies. The folder database answers no owner questions
// (GetStudy and the like), but lists its patients and their studies, so the
// study with a GUID is found by walking them.

#include <string>

#include "coretal/SafePtr.h"

class CPatient;
class CStudy;
class TRQDatabaseInterface;

// The study with the GUID text (any letter case) and its patient; false (both
// left empty) when no patient of the database has it. The patient given as a
// hint is searched first.
bool FindStudyRecords(TRQDatabaseInterface& database, const std::string& studyGuid, CSafePtr<CPatient>& patient,
                      CSafePtr<CStudy>& study, const CSafePtr<CPatient>& hint = CSafePtr<CPatient>());
