#pragma once
#include "host/aeffect.h"

// Creates one instance for a host: asks the host's version, builds the instrument and answers
// its host record, or null when the host answers no version or construction failed.
AEffect* createPluginInstance(audioMasterCallback audioMaster);
