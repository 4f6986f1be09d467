/*
 * Holds the state behind the text dialog: ExecuteNew and EditText fill the fields, Show runs the
 * window, and the control verbs keep the shown texts and Font in step until OkClick or CancelClick
 * ends the run. EditText works on an existing text graphic and writes back to it only when
 * accepted, while a new text is left in Text and Font for the caller. RefreshFontSizes resets the
 * font name and size as well as the list, so anything specific has to be set after it.
 */
#include "overlay/OVGTextDialog.h"

#include <charconv>
#include <cmath>

#include "coretal/TranslationHook.h"
#include "graphics/GraphicText.h"

bool ParseWholeInt(const std::string& text, int& value)
{
    const char* first = text.data();
    const char* last = first + text.size();
    // from_chars takes a minus sign but no plus, so a leading plus is skipped by hand; "12a" fails
    // because reading stops before the end.
    if (first != last && *first == '+')
        ++first;
    int parsed = 0;
    auto [end, ec] = std::from_chars(first, last, parsed);
    if (ec != std::errc() || end != last || first == last)
        return false;
    value = parsed;
    return true;
}

TOVGTextDialog::TOVGTextDialog()
{
    Font.name = "Arial";
    RefreshFontSizes();
}

void TOVGTextDialog::SetFontFamilies(std::vector<std::string> families, const std::string& defaultFamily)
{
    FontNames = std::move(families);
    DefaultFamily = defaultFamily;
    RefreshFontSizes();
}

int TOVGTextDialog::FontSizeFromFactor(double factor)
{
    const double size = factor * 8.0;
    // Casting a double outside int's range is undefined, so such sizes and NaN give 0; a factor of
    // 1.3 gives 10.4 and so 10.
    if (!std::isfinite(size) || size > 1e6 || size < -1e6)
        return 0;
    return static_cast<int>(size);
}

void TOVGTextDialog::SelectStartFont()
{
    // "Arial" by exact name; where the screen has none, its metric twin
    // "Liberation Sans", else the default family.
    for (const char* wanted : {"Arial", "Liberation Sans"})
        for (const std::string& name : FontNames)
            if (name == wanted) {
                FontNameText = name;
                return;
            }
    FontNameText = DefaultFamily;
}

void TOVGTextDialog::RefreshFontSizes()
{
    FontSizes.clear();
    // A factor of 1.5 turns 8, 9 and 10 into 12, 13 and 15, as fractions are cut off.
    for (int i = 8; i <= 79; ++i) {
        const double size = i * SizeFactor;
        FontSizes.push_back(std::to_string(std::isfinite(size) && std::fabs(size) < 1e6 ? static_cast<int>(size) : 0));
    }
    SelectStartFont();
    FontSizeText = FontSizes.front();
    Font.name = FontNameText;
    int size = 0;
    if (ParseWholeInt(FontSizeText, size))
        Font.size = size;
    FieldsChanged();
}

void TOVGTextDialog::SetTextColor(TColor color)
{
    Font.color = color;
    FieldsChanged();
}

void TOVGTextDialog::SetSizeFactor(double factor)
{
    SizeFactor = factor;
    RefreshFontSizes();
}

bool TOVGTextDialog::ExecuteNew()
{
    Caption = TranslateByHook("Add new text");
    InsertTextEnabled = true;
    RefreshFontSizes();
    Show();
    return Accepted;
}

void TOVGTextDialog::Show()
{
    ShowModal();
    // Runs before the caller reads Accepted, so for EditText the graphic still has its old text at
    // this point.
    if (OnClose)
        OnClose();
}

bool TOVGTextDialog::EditText(const TOVGGraphPtr& graphic)
{
    if (!graphic.IsValid() || !graphic->IsSelected())
        return false;
    auto* text = dynamic_cast<CGraphicText*>(graphic.Get());
    if (!text) {
        Accepted = false;
        return false;
    }
    Font.styles.Clear();
    // Selects the start font and the first size, hence it comes before the graphic's own values
    // are copied in.
    RefreshFontSizes();
    InsertText = text->GetText();
    OkEnabled = !InsertText.empty();
    FontNameText = text->GetFontName();
    Font.styles = text->GetFontStyles();
    Font.color = text->GetPenColor();
    InsertTextEnabled = text->IsTextEditable();
    const double size = text->GetFontSize();
    const int n = std::isfinite(size) && std::fabs(size) < 1e6 ? static_cast<int>(size) : 0;
    FontSizeText = std::to_string(n);
    Font.name = FontNameText;
    Font.size = n;
    Caption = TranslateByHook("Selected text properties");
    FieldsChanged();
    Show();
    if (Accepted) {
        text->SetFontName(Font.name);
        text->SetFontSize(Font.size);
        text->SetFontStyles(Font.styles);
        text->SetText(Text);
    }
    return Accepted;
}

void TOVGTextDialog::FontNameChanged(const std::string& name)
{
    FontNameText = name;
    Font.name = name;
}

void TOVGTextDialog::FontSizeChanged(const std::string& text)
{
    FontSizeText = text;
    int size = 0;
    // The edit keeps showing what was typed, while Font.size keeps the last whole number read.
    if (ParseWholeInt(text, size))
        Font.size = size;
}

void TOVGTextDialog::StyleChanged(TFontStyle style, bool on)
{
    if (on)
        Font.styles.Include(style);
    else
        Font.styles.Exclude(style);
}

void TOVGTextDialog::InsertTextChanged(const std::string& text)
{
    InsertText = text;
    OkEnabled = !text.empty();
}

void TOVGTextDialog::OkClick()
{
    Accepted = true;
    // Taken over before InsertText is cleared, and before CloseDialog lets the caller go on to
    // read it.
    Text = InsertText;
    InsertText.clear();
    OkEnabled = false;
    CloseDialog();
}

void TOVGTextDialog::CancelClick()
{
    Accepted = false;
    Text.clear();
    InsertText.clear();
    OkEnabled = false;
    CloseDialog();
}
