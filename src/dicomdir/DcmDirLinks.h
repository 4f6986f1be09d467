#pragma once
// The records of a DICOMDIR in the order its links give them. A directory
// links its records by byte offsets (the root's first record, each record's
// next record on its level and its first record of the level below), so a
// valid file may store them in any order; the browser reads them in document
// order (a record, the records below it, then its next one).

#include <cstdint>
#include <string>

class DcmDataset;

// Reorders the Directory Record Sequence of a DICOMDIR read from a file of
// fileSize bytes into document order by following its links, and leaves out
// records no link reaches. Every link must point inside the file at the start
// of a record of the sequence, no record may be reached twice and the levels
// may nest at most kMaxDirectoryDepth deep; when the links break one of these
// rules, or the file has no root link, the stored order is kept and false is
// returned with the reason. True when the links were followed (also when the
// order did not change).
bool OrderDirectoryRecordsByLinks(DcmDataset& data, std::uint64_t fileSize, std::string* reason = nullptr);

inline constexpr int kMaxDirectoryDepth = 8;
