#pragma once
// The toolbar container's language events reach the component container: a
// new user-interface language goes through the language change's steps, the
// scanner control's own language change runs its action, and a moved toolbar
// repaints the document windows.

#include <cstdint>

class TRQComponentContainer;
class TRQMDIParent;
class TRQMultiSelectActionContainer;
class TRQToolbarContainer;

// The character-set byte of a Windows code page (0, the Western set, for any
// code page without a set of its own).
std::uint8_t CharsetOfCodePage(int codePage);

// Binds the events; any pointer but the toolbar container may be null.
void BindLanguageEvents(TRQToolbarContainer* toolbars, TRQComponentContainer* container, TRQMDIParent* mdiParent,
                        TRQMultiSelectActionContainer* multiSelects);
void UnbindLanguageEvents(TRQToolbarContainer* toolbars);
