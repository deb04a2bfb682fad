#pragma once
#include <string>

#include "instrument/preset_file.h"

class CPluginHost;

// Program and bank files through a loaded plug-in of any format, by the requests a host makes:
// the chunk calls carry the records, a program request applies them. An LV2 instance keeps one
// program only: a bank gives it the bank's selected program.

// Loads the file into the plug-in; false with the reason (the file's fault or the refusal).
bool loadPresetIntoPlugin(CPluginHost& host, const std::string& path, std::string& error);
// Writes the current program (kProgram) or the plug-in's bank to path.
bool exportPresetFromPlugin(CPluginHost& host, EPresetKind kind, const std::string& path,
                            std::string& error);
// Prints a file's kind, its programs' names and their values; false with the fault.
bool printPresetFile(const std::string& path, std::string& error);
