#pragma once
// The built-in documents: the default settings (two brand variants), the
// default main menu and the default toolbars. Each call returns a new text.

#include <string>

// The Quentar variant when quentar is true, else the Requant variant.
std::string DefaultSettingsXml(bool quentar);
std::string DefaultMenuXml();
std::string DefaultToolbarXml();
