/*
 * Builds trace lines from inserted values and sends each one on once an inserted text contains a
 * newline. The insertion operators only append to Line; the virtual WriteLine and BeginLine decide
 * where it goes and how the next one starts. Enabling works through FlagWord, which points at the
 * object's own flags until CLogTrace redirects it to the word supplied by the sink.
 */
#include "coretal/Trace.h"

#include "coretal/TextConversions.h"
#include "coretal/TraceSink.h"

std::string IntToRadixText(long long value, int radix)
{
    if (radix < 2 || radix > 36)
        radix = 10;
    bool bNegative = radix == 10 && value < 0;
    // Negating in unsigned arithmetic also works for the smallest long long, whose positive value
    // does not fit the signed type.
    unsigned long long u = bNegative ? 0ULL - static_cast<unsigned long long>(value)
                                     : static_cast<unsigned long long>(value);
    // Negative values show their low 32 bits in other radixes: -1 in radix 16 gives "ffffffff",
    // not sixteen digits.
    if (radix != 10 && value < 0)
        u = static_cast<unsigned long long>(static_cast<std::uint32_t>(value));
    static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string out;
    do {
        out.insert(out.begin(), kDigits[u % static_cast<unsigned>(radix)]);
        u /= static_cast<unsigned>(radix);
    } while (u);
    if (bNegative)
        out.insert(out.begin(), '-');
    return out;
}

CSimpleTrace::CSimpleTrace(const char* pszModule, const char* pszSubsystem, bool bEnabled)
{
    SetEnabled(bEnabled);
    if (pszModule)
        ModuleName = pszModule;
    if (pszSubsystem)
        SubsystemName = pszSubsystem;
    BeginLine();
}

// Switching on sets bit 8; switching off clears bits 8 to 15 and keeps the others, which IsEnabled
// still counts.
void CSimpleTrace::SetEnabled(bool bEnabled)
{
    if (bEnabled)
        *FlagWord |= 0x100u;
    else
        *FlagWord &= ~0xFF00u;
}

void CSimpleTrace::WriteLine()
{
    if (*FlagWord != 0)
        platform::OutputDebugString(Line);
    BeginLine();
    ResetFormat();
}

// The subsystem name appears only behind a module name; without a module the prefix is "Trace: ".
void CSimpleTrace::BeginLine()
{
    Line.clear();
    if (!ModuleName.empty())
        Line = ModuleName;
    if (!Line.empty()) {
        Line += " - ";
        Line += SubsystemName;
    }
    if (Line.empty())
        Line += "Trace";
    Line += ": ";
}

void CSimpleTrace::ResetFormat()
{
    SignedRadix = 10;
    UnsignedRadix = 16;
}

CSimpleTrace& CSimpleTrace::operator<<(const std::string& text)
{
    Line += text;
    // The newline may stand anywhere in the text; what follows it goes out with the same line.
    if (text.find('\n') != std::string::npos)
        WriteLine();
    return *this;
}

CSimpleTrace& CSimpleTrace::operator<<(int value)
{
    Line += IntToRadixText(value, SignedRadix);
    return *this;
}

CSimpleTrace& CSimpleTrace::operator<<(unsigned short value)
{
    Line += IntToRadixText(value, UnsignedRadix);
    return *this;
}

CSimpleTrace& CSimpleTrace::operator<<(unsigned int value)
{
    Line += IntToRadixText(value, UnsignedRadix);
    return *this;
}

CSimpleTrace& CSimpleTrace::operator<<(unsigned long value)
{
    // The workstation's unsigned long is 32 bits wide.
    Line += IntToRadixText(static_cast<std::uint32_t>(value), UnsignedRadix);
    return *this;
}

CSimpleTrace& CSimpleTrace::operator<<(double value)
{
    Line += DoubleToTextG(value, 6);
    return *this;
}

CLogTrace::CLogTrace(const char* pszModule, const char* pszSubsystem, bool bEnabled)
    : CSimpleTrace(pszModule, pszSubsystem, bEnabled)
{
    SinkHandle = TraceSinkInit(ModuleName.c_str(), SubsystemName.c_str(), 0, *FlagWord != 0 ? 1 : 0);
    TraceSinkGetConfig(SinkHandle, &FlagWord);
    // The base constructor ran its own BeginLine and left a prefix in Line; this call removes it.
    BeginLine();
}

void CLogTrace::WriteLine()
{
    TraceSinkWrite(SinkHandle, Line.c_str());
    BeginLine();
    ResetFormat();
}

void CLogTrace::BeginLine() { Line.clear(); }
