/*
 * Collects the circumstances of an error and turns them into log text through
 * BuildApplicationMessage. Log takes its text from the virtual GetReport, so a derived class
 * changes what is logged by overriding that method. In the stack class a new description becomes
 * the current error, drops the cached message and makes the exception loggable again. Log then
 * marks the descriptions as reported, which keeps them out of the next report.
 */
#include "coretal/Exceptions.h"

#include "coretal/TraceSink.h"

// ---- eExcptAny ----

eExcptAny::eExcptAny(const std::string& message)
    : Message(message), Time(std::time(nullptr)), ThreadId(platform::GetCurrentThreadId()), Logged(false),
      ExceptionId(static_cast<std::uint32_t>(std::clock()))
{
}

const char* eExcptAny::what() const noexcept
{
    // GetMessage may have to build the text and can throw while doing so. An exception leaving
    // this noexcept function would end the program, so the stored Message is the fallback.
    try {
        return GetMessage().c_str();
    } catch (...) {
        return Message.c_str();
    }
}

const std::string& eExcptAny::GetMessage() const { return Message; }

void eExcptAny::Log()
{
    if (Logged)
        return;
    std::string report = GetReport();
    TraceSinkOpen(-1, report.c_str());
    // Set after the sink has returned: if building or writing the report throws, a later Log call
    // tries again.
    Logged = true;
}

sExceptionDesc eExcptAny::MakeReportDesc() const
{
    sExceptionDesc desc;
    desc.Text = CParamStr(Message);
    desc.Time = Time;
    desc.ThreadId = ThreadId;
    desc.ExceptionId = ExceptionId;
    return desc;
}

std::string eExcptAny::GetReport() const { return BuildApplicationMessage(MakeReportDesc()); }

// ---- eExcptAnyWithMDesc ----

eExcptAnyWithMDesc::eExcptAnyWithMDesc() : eExcptAny(std::string()), ModuleDesc{0, nullptr, nullptr} {}

eExcptAnyWithMDesc::eExcptAnyWithMDesc(std::uint32_t errorNumber, std::uint32_t moduleId,
                                       const sModuleDesc& moduleDesc, const std::string& message)
    : eExcptAny(message), ErrorNumber(errorNumber), ModuleId(moduleId), ModuleDesc(moduleDesc)
{
}

std::string eExcptAnyWithMDesc::GetReport() const
{
    sExceptionDesc desc = MakeReportDesc();
    desc.ErrorNumber = ErrorNumber;
    desc.ModuleId = ModuleId;
    desc.ModuleDesc = ModuleDesc;
    return BuildApplicationMessage(desc);
}

// ---- eExcptAnyWithDescStack ----

eExcptAnyWithDescStack::eExcptAnyWithDescStack() {}

eExcptAnyWithDescStack::eExcptAnyWithDescStack(std::uint32_t errorNumber, std::uint32_t moduleId,
                                               const sModuleDesc& moduleDesc, const std::string& templ,
                                               const std::string& param1)
    : eExcptAnyWithMDesc(errorNumber, moduleId, moduleDesc, std::string())
{
    // A virtual call made here would not reach a derived class's override, because that part does
    // not exist yet. Derived classes that react to new descriptions must handle this first one in
    // their own constructor.
    AddDescriptionImpl(errorNumber, moduleId, moduleDesc, CParamStr(templ, param1));
}

eExcptAnyWithDescStack::eExcptAnyWithDescStack(const eExcptAnyWithDescStack& other)
    : eExcptAnyWithMDesc(other), Descriptions(other.Descriptions)
{
}

void eExcptAnyWithDescStack::AddDescription(std::uint32_t errorNumber, std::uint32_t moduleId,
                                            const sModuleDesc& moduleDesc, const std::string& templ,
                                            const std::string& param1)
{
    // Goes through the virtual text overload. In eAutoLogExcpt this already logs, and the Log call
    // that follows in its template overload finds Logged set and returns.
    AddDescription(errorNumber, moduleId, moduleDesc, CParamStr(templ, param1));
}

void eExcptAnyWithDescStack::AddDescription(std::uint32_t errorNumber, std::uint32_t moduleId,
                                            const sModuleDesc& moduleDesc, const CParamStr& text)
{
    AddDescriptionImpl(errorNumber, moduleId, moduleDesc, text);
}

void eExcptAnyWithDescStack::AddDescriptionImpl(std::uint32_t errorNumber, std::uint32_t moduleId,
                                                const sModuleDesc& moduleDesc, const CParamStr& text)
{
    ErrorNumber = errorNumber;
    ModuleId = moduleId;
    ModuleDesc = moduleDesc;
    Time = std::time(nullptr);
    ThreadId = platform::GetCurrentThreadId();
    // An empty Message tells GetMessage to build the text again, now from the new description.
    Message.clear();
    sDescription desc;
    desc.ErrorNumber = errorNumber;
    desc.ModuleId = moduleId;
    desc.ModuleDesc = moduleDesc;
    desc.Text = text;
    desc.Time = Time;
    desc.ThreadId = ThreadId;
    desc.Reported = false;
    // Without this reset, Log would return at once and the new description would never be written
    // after an earlier Log.
    Logged = false;
    Descriptions.push_back(desc);
}

const std::string& eExcptAnyWithDescStack::GetMessage() const
{
    if (Message.empty() && !Descriptions.empty())
        Message = Descriptions.back().Text.GetText(std::string());
    return Message;
}

void eExcptAnyWithDescStack::Log()
{
    if (Logged)
        return;
    // The base Log calls this class's GetReport, which skips reported entries. Marking them before
    // this call would log an empty report.
    eExcptAny::Log();
    for (auto& desc : Descriptions)
        desc.Reported = true;
}

std::string eExcptAnyWithDescStack::GetReport() const
{
    std::string report;
    for (auto it = Descriptions.begin(); it != Descriptions.end(); ++it) {
        if (!it->Reported)
            report += GetDescriptionReport(it);
    }
    return report;
}

const eExcptAnyWithDescStack::sDescription& eExcptAnyWithDescStack::GetDescription(unsigned index) const
{
    static const sDescription kEmpty;
    if (Descriptions.empty())
        return kEmpty;
    auto it = Descriptions.begin();
    // Stops on the last entry instead of running past the end: with two descriptions, index 5
    // takes one step and gives the second.
    for (unsigned i = 0; i < index && std::next(it) != Descriptions.end(); ++i)
        ++it;
    return *it;
}

std::string eExcptAnyWithDescStack::GetDescriptionReport(std::list<sDescription>::const_iterator pos) const
{
    sExceptionDesc desc;
    desc.ErrorNumber = pos->ErrorNumber;
    desc.ModuleId = pos->ModuleId;
    desc.ModuleDesc = pos->ModuleDesc;
    desc.Text = pos->Text;
    desc.Time = pos->Time;
    desc.ThreadId = pos->ThreadId;
    // The reports of one exception share this id, which links them in the log even when they were
    // written at different times; time and thread belong to the single description.
    desc.ExceptionId = ExceptionId;
    return BuildApplicationMessage(desc);
}

// ---- eAutoLogExcpt ----

eAutoLogExcpt::eAutoLogExcpt(std::uint32_t errorNumber, std::uint32_t moduleId, const sModuleDesc& moduleDesc,
                             const std::string& templ, const std::string& param1)
    : eExcptAnyWithDescStack(errorNumber, moduleId, moduleDesc, templ, param1)
{
    Log();
}

// The copy takes over Logged and the Reported marks, so copying an exception that is already
// logged writes nothing more.
eAutoLogExcpt::eAutoLogExcpt(const eAutoLogExcpt& other) : eExcptAnyWithDescStack(other) { Log(); }

void eAutoLogExcpt::AddDescription(std::uint32_t errorNumber, std::uint32_t moduleId, const sModuleDesc& moduleDesc,
                                   const std::string& templ, const std::string& param1)
{
    eExcptAnyWithDescStack::AddDescription(errorNumber, moduleId, moduleDesc, templ, param1);
    Log();
}

void eAutoLogExcpt::AddDescription(std::uint32_t errorNumber, std::uint32_t moduleId, const sModuleDesc& moduleDesc,
                                   const CParamStr& text)
{
    eExcptAnyWithDescStack::AddDescription(errorNumber, moduleId, moduleDesc, text);
    Log();
}
