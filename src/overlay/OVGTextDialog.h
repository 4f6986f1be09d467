// The text dialog of the overlay graphics: words, font, size and style of a
// text annotation, with a sample at 1:1 zoom. This is the dialog's model and
// its verbs; a platform subclass shows it (ShowModal) and binds its controls
// to the fields, calling the verbs on the controls' changes.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "graphics/Graphic.h"
#include "graphics/GraphicsCanvas.h"

class TOVGTextDialog
{
public:
    TOVGTextDialog();
    virtual ~TOVGTextDialog() = default;
    TOVGTextDialog(const TOVGTextDialog&) = delete;
    TOVGTextDialog& operator=(const TOVGTextDialog&) = delete;

    // The screen's font families in the system's order and the default
    // family (taken when neither "Arial" nor "Liberation Sans" is there).
    void SetFontFamilies(std::vector<std::string> families, const std::string& defaultFamily);

    // A new text: caption "Add new text", the words editable, sizes and
    // font from the start of the list. True when accepted.
    bool ExecuteNew();
    // Changes the selected text graphic: false without showing for no
    // graphic, one not selected, or one that is not a text.
    bool EditText(const TOVGGraphPtr& graphic);
    void SetTextColor(TColor color);
    void SetSizeFactor(double factor);
    double GetSizeFactor() const { return SizeFactor; }
    // The factor x 8, truncated toward zero (the first size of the list).
    static int FontSizeFromFactor(double factor);
    void RefreshFontSizes();

    // ---- Verbs of the controls ----
    void FontNameChanged(const std::string& name);
    // A size text that is not an integer keeps the former size.
    void FontSizeChanged(const std::string& text);
    void StyleChanged(TFontStyle style, bool on);
    void InsertTextChanged(const std::string& text);
    void OkClick();
    void CancelClick();

    // ---- What the controls show ----
    std::vector<std::string> FontNames;
    std::string FontNameText;
    std::vector<std::string> FontSizes;
    std::string FontSizeText;
    std::string InsertText;
    bool InsertTextEnabled = true;
    bool OkEnabled = false;
    std::string Caption = "Text";
    // The dialog font (name, size in points, colour, style); the sample uses it.
    TFont Font;

    bool Accepted = false;
    std::string Text;

    // Fired when the dialog closes (OK, Cancel or the window's close).
    std::function<void()> OnClose;

protected:
    // Shows the dialog modally; returns when it closed.
    virtual void ShowModal() = 0;
    // Closes the shown dialog (after OK or Cancel).
    virtual void CloseDialog() = 0;
    // The fields changed outside the controls' own edits; refresh them.
    virtual void FieldsChanged() {}

private:
    void SelectStartFont();
    void Show();

    std::string DefaultFamily;
    double SizeFactor = 1.0;
};

// Reads a whole decimal integer (optional sign, digits, nothing else); false
// for anything else or a value out of int's range.
bool ParseWholeInt(const std::string& text, int& value);
