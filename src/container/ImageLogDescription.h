#pragma once
// The one-line description of an image event-log entry.

#include <string>

// The fields of an entry; empty fields are left out of the description.
struct TRQImageLogFields {
    std::string Name;
    std::string PatientId;
    std::string Modality;
    std::string Source;
    std::string KV;
    std::string MA;
    std::string Time;
    std::string Program;
    std::string Dose;
    std::string ImageGuid;
};

// Escapes a backslash before every double quote and every backslash.
std::string EscapeLogValue(const std::string& value);

// Key="value" fields separated by one blank (PNa, PID, Mod, Src, Exp, Prg,
// Dos, IGu); kV, mA and time joined by backslashes into Exp. The text stays
// within 255 characters: the name is cut by characters (a UTF-8 sequence is
// never split), and a cut that leaves an odd run of trailing backslashes
// loses its last one, so no escape is split either. Empty when no field has
// a value.
std::string BuildImageLogDescription(const TRQImageLogFields& fields);
