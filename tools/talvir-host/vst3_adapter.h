#pragma once
#include <string>

#include "host/aeffect.h"

// Our host's way into a VST3 plug-in: a .vst3 bundle (or the library inside it, or on Windows
// the single .vst3 file), its first audio processor class, presented as a host record so that
// every command drives it through the same requests as a VST 2 library. The record's
// dispatcher translates the requests into the plug-in's interfaces (component, processor, edit
// controller, MIDI mapping, unit information, view); notes go to its event input, controllers
// and pitch bend through its MIDI mapping to the parameters it names, as a host does. What
// the plug-in reports (edits, resize requests) reaches callback as a VST 2 plug-in's requests.

// True for a path that names a VST3 bundle, the library inside one, or a .vst3 file.
bool isVst3Path(const std::string& path);
// Opens the library, creates and initialises the first audio processor class; null with a
// reason in error. effClose terminates the plug-in and closes the library.
AEffect* openVst3Plugin(const std::string& path, audioMasterCallback callback, std::string& error);
