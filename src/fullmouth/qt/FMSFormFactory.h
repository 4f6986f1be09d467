#pragma once
// What the program's document-form factory and the full-mouth thumbnail
// editor take from this component: a new full-mouth-series window, and a
// capture template that lays out slots.

#include <memory>

#include "documents/qt/ShellImageForm.h"
#include "view/TemplateSlotsPort.h"

#if defined(QL_DOCUMENTS_HAVE_SHELL_PORT)
// A full-mouth-series window in the global MDI area (its own top-level
// window when there is none), hidden until the form manager shows it.
IRQDocumentForm* MakeHiddenFMSForm();
#endif

// A template control, not shown, for laying out a series' slots.
std::unique_ptr<IRQTemplateSlots> MakeTemplateSlots();
