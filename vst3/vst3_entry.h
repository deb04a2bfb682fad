#pragma once

// The plug-in factory every platform's GetPluginFactory hands out (vst3_entry.cpp).
void* vst3Factory();
