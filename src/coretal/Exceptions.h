/*
 * Layers the classes so that a handler can catch as broadly or as narrowly as it needs and still
 * get the full output through virtual calls. A thrown error starts with one description; each
 * handler on the way up may add another, and the inherited number fields then follow the newest
 * one. Logging is either requested by a handler or, in the auto-logging branch, done as part of
 * throwing and adding. The module classes at the end bring no data of their own, just a separate
 * type to catch.
 */
#pragma once
// The exception family of the base library: a message with the circumstances
// of its creation, module numbers and descriptor, and a stack of descriptions
// that catching layers may extend before they rethrow.
//
// Throwing: throw eModuleExcpt(errorNumber, moduleId, moduleDesc,
//                              "Template with %1%", parameter);
// Catching: catch (eExcptAnyWithDescStack& e) { e.AddDescription(...); throw; }

#include <cstdint>
#include <ctime>
#include <exception>
#include <list>
#include <string>

#include "coretal/AppMessage.h"
#include "coretal/ModuleDesc.h"
#include "coretal/ParamStr.h"

// Generic error numbers thrown from catch-all handlers (with module ID 0).
constexpr std::uint32_t kErrorOutOfMemory = 0x20FFFE;
constexpr std::uint32_t kErrorUnexpected = 0x20FFFF;

// Module descriptors of the modules that throw.
inline constexpr sModuleDesc kDcmFileModuleDesc{0x12312E25, "CImage DICOM import/export",
                                                "..\\Coretal\\Image\\FileFormats\\Dcm\\CImageDcm"};
// These descriptors are inline, so all source files that include the header share one object for
// each.
inline constexpr sModuleDesc kD32FileModuleDesc{0x2B580EC7, "CImage D32 import/export",
                                                "..\\Coretal\\Image\\FileFormats\\D32\\CImageD32"};
inline constexpr sModuleDesc kDibFileModuleDesc{0x09DC715E, "CImage dib import/export",
                                                "..\\Coretal\\Image\\FileFormats\\DIB\\CImageDIB"};
inline constexpr sModuleDesc kImageFormatContainerModuleDesc{
    0x3F14081B, "Image format container", "..\\Coretal\\Image\\FileFormats\\FormatContainer\\FormatContainer"};
inline constexpr sModuleDesc kJpeg2000FileModuleDesc{0x74702AED, "CImage JPEG 2000 import/export",
                                                     "..\\Coretal\\Image\\FileFormats\\Jpeg2000\\CImageJpeg2000"};
inline constexpr sModuleDesc kJpgFileModuleDesc{0x79F771B1, "CImage JPEG import/export",
                                                "..\\Coretal\\Image\\FileFormats\\Jpg\\CImageJpg"};
inline constexpr sModuleDesc kMngFileModuleDesc{0x52530A0A, "CImage mng import/export",
                                                "..\\Coretal\\Image\\FileFormats\\Mng\\CImageMng"};
inline constexpr sModuleDesc kPngFileModuleDesc{0x276D2FC8, "CImage png import/export",
                                                "..\\Coretal\\Image\\FileFormats\\Png\\CImagePng"};
inline constexpr sModuleDesc kTiffFileModuleDesc{0x073342C8, "CImage Tiff import/export",
                                                 "..\\Coretal\\Image\\FileFormats\\Tiff\\CImageTiff"};
inline constexpr sModuleDesc kFileAccessModuleDesc{0xE154ECD0, "Check file access",
                                                   "..\\Coretal\\File\\CheckFileAccess\\CheckFileAccess"};
inline constexpr sModuleDesc kOverlayGraphicsModuleDesc{
    0x2E11111D, "OverlayGraphics", "..\\Coretal\\Graphics\\OverlayGraphics\\Bcb\\RQOverlayComponent\\uOverlayGraphics"};
inline constexpr sModuleDesc kTwainControlModuleDesc{0x6CFA0C3D, "Twain Control", "..\\..\\control\\twaincontrol"};

// Catch this family by reference. A copy made by catching a base class by value loses the derived
// part, and with it the module numbers and the description stack.
class eExcptAny : public std::exception
{
public:
    explicit eExcptAny(const std::string& message = std::string());
    eExcptAny(const eExcptAny& other) = default;
    eExcptAny& operator=(const eExcptAny& other) = default;
    ~eExcptAny() override {}

    // The pointer refers to Message, so it must not be used after a description has been added or
    // the exception is gone.
    const char* what() const noexcept override;
    virtual const std::string& GetMessage() const;
    // Hands the report to the log back-end once.
    virtual void Log();
    virtual std::string GetReport() const;

    // Mutable because the stack class fills it from the const GetMessage on first request; there
    // it is a cache, here it is the text itself.
    mutable std::string Message;
    // Creation time at first; the stack class overwrites it, like ThreadId, with each description
    // added.
    std::time_t Time = 0;
    std::uint32_t ThreadId = 0;
    bool Logged = false;
    // Taken from std::clock and cut to 32 bits, so two exceptions made within one clock tick can
    // have the same id. Copies keep the id of their source.
    std::uint32_t ExceptionId = 0;

protected:
    // The report record with Message, Time, ThreadId and ExceptionId.
    sExceptionDesc MakeReportDesc() const;
};

// Adds which error occurred in which module, with a single message. Its GetReport extends the base
// record with these numbers.
class eExcptAnyWithMDesc : public eExcptAny
{
public:
    // Leaves both texts of the descriptor null, so code that reads them must allow for that.
    eExcptAnyWithMDesc();
    eExcptAnyWithMDesc(std::uint32_t errorNumber, std::uint32_t moduleId, const sModuleDesc& moduleDesc,
                       const std::string& message);
    eExcptAnyWithMDesc(const eExcptAnyWithMDesc& other) = default;
    eExcptAnyWithMDesc& operator=(const eExcptAnyWithMDesc& other) = default;
    ~eExcptAnyWithMDesc() override {}

    std::string GetReport() const override;
    virtual const sModuleDesc& GetModuleDesc() const { return ModuleDesc; }
    // ErrorNumber in the low 32 bits, ModuleId in the high 32 bits.
    virtual std::uint64_t GetErrorIds() const
    {
        // The cast must come before the shift, since shifting a 32-bit value by 32 is undefined.
        // Module 2 with error 5 gives 0x0000000200000005.
        return (static_cast<std::uint64_t>(ModuleId) << 32) | ErrorNumber;
    }

    std::uint32_t ErrorNumber = 0;
    std::uint32_t ModuleId = 0;
    sModuleDesc ModuleDesc;
};

// Keeps the descriptions from oldest to newest. If a low layer throws "A" and a handler adds "B"
// before any logging, GetMessage gives "B" while GetReport lists A and then B.
class eExcptAnyWithDescStack : public eExcptAnyWithMDesc
{
public:
    // A full record of one description. The numbers are stored here as well because the inherited
    // fields are overwritten by the next description.
    struct sDescription
    {
        std::uint32_t ErrorNumber = 0;
        std::uint32_t ModuleId = 0;
        sModuleDesc ModuleDesc;
        CParamStr Text;
        std::time_t Time = 0;
        std::uint32_t ThreadId = 0;
        // Set by Log once the entry has been written; GetReport leaves such entries out.
        bool Reported = false;
    };

    // Starts without descriptions: message and report stay empty until AddDescription is called.
    eExcptAnyWithDescStack();
    eExcptAnyWithDescStack(std::uint32_t errorNumber, std::uint32_t moduleId, const sModuleDesc& moduleDesc,
                           const std::string& templ, const std::string& param1);
    eExcptAnyWithDescStack(const eExcptAnyWithDescStack& other);
    eExcptAnyWithDescStack& operator=(const eExcptAnyWithDescStack& other) = default;
    ~eExcptAnyWithDescStack() override {}

    const std::string& GetMessage() const override;
    void Log() override;
    // Covers unreported descriptions only, so the result is empty once everything has been logged.
    // To get the text of a logged entry, use GetDescriptionReport.
    std::string GetReport() const override;

    virtual void AddDescription(std::uint32_t errorNumber, std::uint32_t moduleId, const sModuleDesc& moduleDesc,
                                const std::string& templ, const std::string& param1);
    // Additions made with a template arrive here too, so overriding this overload is enough to see
    // both kinds.
    virtual void AddDescription(std::uint32_t errorNumber, std::uint32_t moduleId, const sModuleDesc& moduleDesc,
                                const CParamStr& text);
    // Counted from the oldest (0); an index at or past the end gives the
    // newest; an empty stack gives an empty description.
    virtual const sDescription& GetDescription(unsigned index) const;
    // pos must point to an entry of this object's Descriptions and must not be end(), as it is
    // dereferenced unchecked.
    virtual std::string GetDescriptionReport(std::list<sDescription>::const_iterator pos) const;

    // Adding to a std::list does not move its elements, so a reference from GetDescription stays
    // valid when further descriptions follow.
    std::list<sDescription> Descriptions;

private:
    // Updates the inherited fields and the list together, so that the fields match the newest
    // entry. Both the constructor and AddDescription go through it.
    void AddDescriptionImpl(std::uint32_t errorNumber, std::uint32_t moduleId, const sModuleDesc& moduleDesc,
                            const CParamStr& text);
};

// Logs itself when it is built and whenever a description is added.
class eAutoLogExcpt : public eExcptAnyWithDescStack
{
public:
    // Writes nothing to the log, as there is no description yet; the first AddDescription does.
    eAutoLogExcpt() {}
    // Logs while the base part is being built, so a GetReport override in a class derived from
    // this one is not used for the first report.
    eAutoLogExcpt(std::uint32_t errorNumber, std::uint32_t moduleId, const sModuleDesc& moduleDesc,
                  const std::string& templ, const std::string& param1);
    eAutoLogExcpt(const eAutoLogExcpt& other);
    // Unlike copy construction, assignment does not log; it just takes over the source's state,
    // including whether it was logged.
    eAutoLogExcpt& operator=(const eAutoLogExcpt& other) = default;

    using eExcptAnyWithDescStack::AddDescription;
    void AddDescription(std::uint32_t errorNumber, std::uint32_t moduleId, const sModuleDesc& moduleDesc,
                        const std::string& templ, const std::string& param1) override;
    void AddDescription(std::uint32_t errorNumber, std::uint32_t moduleId, const sModuleDesc& moduleDesc,
                        const CParamStr& text) override;
};

// One class per throwing module, so that callers can catch one module's errors.
#define QL_DECLARE_MODULE_EXCEPTION(Name, BaseClass)                                                      \
    class Name : public BaseClass                                                                         \
    {                                                                                                     \
    public:                                                                                               \
        Name(std::uint32_t errorNumber, std::uint32_t moduleId, const sModuleDesc& moduleDesc,            \
             const std::string& templ, const std::string& param1)                                         \
            : BaseClass(errorNumber, moduleId, moduleDesc, templ, param1)                                 \
        {                                                                                                 \
        }                                                                                                 \
        Name(const Name& other) = default;                                                                \
        Name& operator=(const Name& other) = default;                                                     \
    }

// The macro gives these classes no default constructor, so a new one starts with a description. A
// handler for one of them must stand before a handler for its base class, because the first match
// wins.
QL_DECLARE_MODULE_EXCEPTION(eDcmFileExcpt, eExcptAnyWithDescStack);
QL_DECLARE_MODULE_EXCEPTION(eD32FileExcpt, eExcptAnyWithDescStack);
QL_DECLARE_MODULE_EXCEPTION(eDibFileExcpt, eExcptAnyWithDescStack);
QL_DECLARE_MODULE_EXCEPTION(eImageFormatContainerExcpt, eExcptAnyWithDescStack);
QL_DECLARE_MODULE_EXCEPTION(eJpeg2000FileExcpt, eExcptAnyWithDescStack);
QL_DECLARE_MODULE_EXCEPTION(eJpgFileExcpt, eExcptAnyWithDescStack);
QL_DECLARE_MODULE_EXCEPTION(eMngFileExcpt, eExcptAnyWithDescStack);
QL_DECLARE_MODULE_EXCEPTION(ePngFileExcpt, eExcptAnyWithDescStack);
QL_DECLARE_MODULE_EXCEPTION(eTiffFileExcpt, eExcptAnyWithDescStack);
QL_DECLARE_MODULE_EXCEPTION(eFileAccessExcpt, eExcptAnyWithDescStack);
// Has the auto-logging base, so the error is in the log even when a handler swallows it.
QL_DECLARE_MODULE_EXCEPTION(eOverlayGraphics, eAutoLogExcpt);

// Written out because, unlike the classes made by the macro, it can also be created empty and
// described later.
class eTwainControl : public eAutoLogExcpt
{
public:
    eTwainControl() {}
    eTwainControl(std::uint32_t errorNumber, std::uint32_t moduleId, const sModuleDesc& moduleDesc,
                  const std::string& templ, const std::string& param1)
        : eAutoLogExcpt(errorNumber, moduleId, moduleDesc, templ, param1)
    {
    }
    eTwainControl(const eTwainControl& other) = default;
    eTwainControl& operator=(const eTwainControl& other) = default;
};
