#pragma once
// The full-mouth thumbnail wipe of the container: when a series leaves a
// patient, its slots in the thumbnails of the full-mouth series holding it
// are painted white by the thumbnail editor, laid out by the series'
// capture template.

#include <functional>
#include <memory>

class IRQTemplateSlots;
class TRQComponentContainer;

// Makes the capture template that lays out a thumbnail's slots; unset (or
// answering null) while the program has no template component, and the
// editor then finds no slot to wipe.
using TRQTemplateSlotsFactory = std::function<std::unique_ptr<IRQTemplateSlots>()>;

// Binds the container's thumbnail wipe to the thumbnail editor.
void BindFMSThumbnailEditor(TRQComponentContainer& container, TRQTemplateSlotsFactory templates);
