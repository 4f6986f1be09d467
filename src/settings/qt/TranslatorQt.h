#pragma once
// Gives a form the reading order of the translator's current language.

class QWidget;
class TRQTranslator;

// Right to left when the translator's RightToLeft is set, else left to right;
// nothing for a null form. Qt chooses glyphs by Unicode, so the Windows font
// character set has nothing to set here.
void ApplyFontSettings(QWidget* form);
void ApplyFontSettings(const TRQTranslator& translator, QWidget* form);
