#pragma once
// Functions over study records: the creator with the repair of a missing or
// unknown one, the default-study test, the checks before a study is stored,
// the merge of one study into another and the study's worklist items.

#include <string>

#include "database/Study.h"

std::string GetStudyCreator(const CSafePtr<CStudy>& study);
bool IsDefaultStudy(const CSafePtr<CStudy>& study);
// First broken rule of the instance UID, description and accession number.
bool ValidateStudyData(bool showMessage, const CSafePtr<CStudy>& study);
// The instance UID must be there; over-long values are cut.
bool CheckStudyData(bool showMessage, const CSafePtr<CStudy>& study);
bool MergeStudyData(bool withWorklistItems, const CSafePtr<CStudy>& destination, const CSafePtr<CStudy>& source);
// Appends the item unless an item with the same data set is already there.
bool AddWorklistItem(const std::string& itemXml, const CSafePtr<CStudy>& study);
