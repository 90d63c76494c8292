// The keys of the main settings INI that the 3D view's windows keep (kept apart so that the view's
// own types never meet core's of the same names).
#pragma once

#include <string>

// Through the program's main INI store; the default when there is none.
bool ReadMainIniBool(const std::string& section, const std::string& key, bool def);
// Writes "1" or "0" and saves the main INI; nothing when there is no store.
void WriteMainIniBool(const std::string& section, const std::string& key, bool value);
