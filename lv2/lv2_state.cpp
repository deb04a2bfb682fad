#include <cstdlib>
#include <cstring>
#include <string>

#include "instrument/program_record.h"
#include "lv2/lv2_features.h"
#include "lv2/lv2_plugin.h"
#include "tuning/tuning_kind.h"

namespace {

void freePath(const LV2_Feature* const* features, char* path) {
    const auto* release =
        static_cast<const LV2_State_Free_Path*>(findLv2Feature(features, LV2_STATE__freePath));
    if (release) {
        release->free_path(release->handle, path);
    } else {
        std::free(path);
    }
}

// A stored tuning path is one file, or a scale and its keyboard mapping on two lines. Each
// file is saved as a path property of its own, so that the host maps, copies and moves them
// as the files they are. Runs outside the audio thread.
std::string storedFile(const char* stored, int which) {
    const char* end = std::strchr(stored, kTuningPairSeparator);
    if (which == 0) {
        return end ? std::string(stored, end) : std::string(stored);
    }
    return end ? std::string(end + 1) : std::string();
}

} // namespace

// Saves the current program record and, beside it, its tuning file as a path the host may
// map into the session.
LV2_State_Status CLv2Plugin::save(LV2_State_Store_Function store, LV2_State_Handle handle,
                                  const LV2_Feature* const* features) {
    if (!store || programKey == 0) {
        return LV2_STATE_ERR_NO_FEATURE;
    }
    void* data = nullptr;
    const intptr_t size = effect->dispatcher(effect, effGetChunk, 1, 0, &data, 0.0f);
    if (size != kProgramChunkSize || !data) {
        return LV2_STATE_ERR_UNKNOWN;
    }
    ProgramRecord program;
    std::memcpy(&program, data, sizeof program);
    terminateTexts(program);
    LV2_State_Status status =
        store(handle, programKey, &program, sizeof program, chunkType, LV2_STATE_IS_POD);
    if (status != LV2_STATE_SUCCESS || program.tuningPath[0] == 0) {
        return status;
    }
    const auto* mapPath =
        static_cast<const LV2_State_Map_Path*>(findLv2Feature(features, LV2_STATE__mapPath));
    const LV2_URID keys[2] = {tuningKey, tuningMappingKey};
    for (int which = 0; which < 2 && status == LV2_STATE_SUCCESS; ++which) {
        const std::string file = storedFile(program.tuningPath, which);
        if (file.empty()) {
            continue;
        }
        char* abstract = mapPath ? mapPath->abstract_path(mapPath->handle, file.c_str()) : nullptr;
        const char* path = abstract ? abstract : file.c_str();
        status = store(handle, keys[which], path, std::strlen(path) + 1, pathType,
                       LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
        if (abstract) {
            freePath(features, abstract);
        }
    }
    return status;
}

// Restores a saved program record; without one (or with one of the wrong type or size) the
// sound stays as it is. The tuning file is read here, and one that is missing or does not
// read leaves standard tuning with the reader's message.
LV2_State_Status CLv2Plugin::restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle,
                                     const LV2_Feature* const* features) {
    if (!retrieve || programKey == 0) {
        return LV2_STATE_ERR_NO_FEATURE;
    }
    size_t size = 0;
    uint32_t type = 0;
    uint32_t flags = 0;
    const void* value = retrieve(handle, programKey, &size, &type, &flags);
    if (!value) {
        return LV2_STATE_SUCCESS; // nothing of ours saved: a preset of port values only
    }
    if (type != chunkType) {
        return LV2_STATE_ERR_BAD_TYPE;
    }
    if (size != sizeof(ProgramRecord)) {
        return LV2_STATE_ERR_UNKNOWN;
    }
    ProgramRecord program;
    std::memcpy(&program, value, sizeof program);
    terminateTexts(program);

    const auto* mapPath =
        static_cast<const LV2_State_Map_Path*>(findLv2Feature(features, LV2_STATE__mapPath));
    const LV2_URID keys[2] = {tuningKey, tuningMappingKey};
    std::string files[2];
    for (int which = 0; which < 2; ++which) {
        const char* path =
            static_cast<const char*>(retrieve(handle, keys[which], &size, &type, &flags));
        if (!path || type != pathType || size == 0 || !std::memchr(path, 0, size)) {
            continue;
        }
        char* absolute = mapPath ? mapPath->absolute_path(mapPath->handle, path) : nullptr;
        files[which] = absolute ? absolute : path;
        if (absolute) {
            freePath(features, absolute);
        }
    }
    // A mapping without its scale means nothing; a pair that does not fit keeps the record's.
    if (!files[0].empty()) {
        const std::string full =
            files[1].empty() ? files[0] : files[0] + kTuningPairSeparator + files[1];
        if (full.size() < sizeof program.tuningPath) {
            std::memset(program.tuningPath, 0, sizeof program.tuningPath);
            std::memcpy(program.tuningPath, full.c_str(), full.size());
        }
    }
    if (effect->dispatcher(effect, effSetChunk, 1, sizeof program, &program, 0.0f) != 1) {
        return LV2_STATE_ERR_UNKNOWN;
    }
    // Selecting the program applies every value and reads its tuning file, which never asks
    // nor waits: a file that cannot be read plays standard tuning and keeps its path.
    const intptr_t current = effect->dispatcher(effect, effGetProgram, 0, 0, nullptr, 0.0f);
    effect->dispatcher(effect, effSetProgram, 0, current, nullptr, 0.0f);
    // The restored values count as applied: a port is applied again only when the host
    // writes it a different value.
    for (int32_t k = 0; k < kNumParams; ++k) {
        const float value = effect->getParameter(effect, k);
        std::memcpy(&applied[k], &value, sizeof value);
        appliedValid[k] = true;
    }
    return LV2_STATE_SUCCESS;
}
