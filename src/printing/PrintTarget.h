#pragma once
// A printer as the page printing sees it: its resolution, the physical paper
// in device pixels, the offset of the printable area, the job's steps and a
// canvas for the page. The GUI provides printers and a PDF writer behind it.

#include <string>

class IPrintCanvas;

class IRQPrintTarget {
public:
    virtual ~IRQPrintTarget() = default;
    // Device pixels per inch across; 0 when unknown.
    virtual int ResolutionX() const = 0;
    // The whole sheet in device pixels.
    virtual int PhysicalWidth() const = 0;
    virtual int PhysicalHeight() const = 0;
    // How many device pixels the page may exceed the sheet before the paper
    // counts as too small.
    virtual int SizeTolerance() const { return 2; }
    // Where the printable area starts on the sheet, in device pixels.
    virtual int OffsetX() const = 0;
    virtual int OffsetY() const = 0;
    // Starts the job and its first page; false when it could not start.
    virtual bool BeginDocument(const std::string& name) = 0;
    // The canvas of the current page (valid between begin and end); its
    // origin is the printable area's top-left corner.
    virtual IPrintCanvas* Canvas() = 0;
    // Fills the whole sheet (the printable-area offset undone).
    virtual void FillSheet(unsigned color) = 0;
    // Ends the page painted on the canvas; false when the printer could not
    // take it.
    virtual bool EndPage() = 0;
    // Ends the job; false when the job failed.
    virtual bool EndDocument() = 0;
    // Abandons a started job.
    virtual void AbortDocument() = 0;
};
