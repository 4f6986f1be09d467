#pragma once
// The template editor's rules that need no window: the template's name in
// its XML, the size the template control takes in the editor's scroll area,
// and the default size a slot takes when its type is set.

#include <string>

#include "fullmouth/RelativeRect.h"

// The template_name of the XML; the translated "Unnamed" when it has none or
// is no XML.
std::string GetTemplateNameOf(const std::string& xml);
// The XML with template_name set to the name (added when missing, written
// only when it differs); the text unchanged when it is no XML.
std::string SetTemplateNameIn(const std::string& xml, const std::string& name);
// The template keeps 1.6 : 1 and fills the scroll area in one direction.
void EditorTemplateSize(int areaWidth, int areaHeight, int& width, int& height);
// The slot's rectangle after its type was set: left and top kept, the
// type's default width and height, exchanged when the orientation has no
// axes swap (codes 0..3).
TRQRelativeRect DefaultSizedSlot(const TRQRelativeRect& slot, unsigned long orientation, int type);
