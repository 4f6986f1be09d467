#pragma once
// The pictures of the shared actions: for each action that has one, the
// symbol of the installed icon theme that shows it (a path below the theme's
// folder without the ".svg", e.g. "actions/22/document-open"). Families of
// actions share one picture; actions without an entry are text-only.
// The build copies exactly these symbols into the program's resources.

#include <string>
#include <vector>

struct TRQActionIconInfo {
    const char* Action;
    const char* Icon;
};

const std::vector<TRQActionIconInfo>& GetActionIconTable();
// The icon of the action; "" when the action has none.
std::string GetActionIconName(const std::string& action);
// The program's own icon (main window, document windows, task bar).
const char* GetProgramIconName();
