#pragma once
#include "vst3/vst3_interfaces.h"

class CVst3Plugin;

// The tables of calls of the plug-in's interfaces, each defined beside the calls it translates.
extern const v3_component_cpp kVst3ComponentTable;                  // vst3_component.cpp
extern const v3_audio_processor_cpp kVst3ProcessorTable;            // vst3_component.cpp
extern const v3_process_context_requirements_cpp kVst3ContextTable; // vst3_component.cpp
extern const v3_edit_controller_cpp kVst3ControllerTable;           // vst3_params.cpp
extern const v3_midi_mapping_cpp kVst3MappingTable;                 // vst3_params.cpp
extern const v3_unit_information_cpp kVst3UnitTable;                // vst3_params.cpp

// The object behind any of its interface records (their second word).
CVst3Plugin* vst3OwnerOf(void* self);

// The reference-counting calls every interface of the plug-in shares.
v3_result V3_API vst3Query(void* self, const v3_tuid iid, void** object);
uint32_t V3_API vst3Reference(void* self);
uint32_t V3_API vst3Release(void* self);
#define VST3_UNKNOWN_CALLS vst3Query, vst3Reference, vst3Release
