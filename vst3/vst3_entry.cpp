/*
 * Gives hosts the plug-in factory and the single class it offers. gFactory's first word points at
 * kFactoryTable, so hosts call through that table with self set to &gFactory. Reference counting
 * does nothing because the factory is static. Every class-info variant describes class index 0
 * from vst3Identity(). createInstance builds a CVst3Plugin and hands back the requested interface,
 * and that interface then holds the object's only reference.
 */
#include <cstring>
#include <new>

#include "vst3/vst3_entry.h"
#include "vst3/vst3_identity.h"
#include "vst3/vst3_plugin.h"
#include "vst3/vst3_text.h"

// The plug-in factory (its third version, with UTF-16 names) and its one class, Talvir.
namespace {

// Cardinality written into every class record: the largest int32_t, so the class sets no limit on
// instances.
constexpr int32_t kManyInstances = 0x7FFFFFFF;
// The only flag factoryInfo sets in the factory record.
constexpr int32_t kUnicodeFactory = 0x10;

// Built from the four words in vst3_identity.h; every class-info call copies this id, and
// createInstance compares against it.
const v3_tuid kClassId =
    V3_ID(kVst3ClassWords[0], kVst3ClassWords[1], kVst3ClassWords[2], kVst3ClassWords[3]);

// The host's interface pointer is &gFactory, and its first word is the call table, the layout
// every C++-style VST3 interface has.
struct SFactory {
    const v3_plugin_factory_cpp* table;
};

// The factory is one static object: counting references to it has nothing to free.
v3_result V3_API factoryQuery(void* self, const v3_tuid iid, void** object) {
    // A null out-pointer is rejected before anything is written.
    if (!object) {
        return V3_INVALID_ARG;
    }
    // A null iid or an unknown iid falls through to V3_NO_INTERFACE. Each factory version, and
    // FUnknown, resolves to the same object, because kFactoryTable lays out each version's calls
    // after the previous version's calls.
    if (iid && (v3_tuid_match(iid, v3_funknown_iid) || v3_tuid_match(iid, v3_plugin_factory_iid) ||
                v3_tuid_match(iid, v3_plugin_factory_2_iid) ||
                v3_tuid_match(iid, v3_plugin_factory_3_iid))) {
        *object = self;
        return V3_OK;
    }
    *object = nullptr;
    return V3_NO_INTERFACE;
}

// Serves as both add-reference and release; it returns a constant 1 and frees nothing.
uint32_t V3_API factoryReference(void*) {
    return 1;
}

v3_result V3_API factoryInfo(void*, v3_factory_info* info) {
    if (!info) {
        return V3_INVALID_ARG;
    }
    // Zeroing first leaves the fields it never fills empty, and the size - 1 bound on strncpy then
    // keeps a terminator in place.
    std::memset(info, 0, sizeof *info);
    std::strncpy(info->vendor, vst3Identity().vendor, sizeof info->vendor - 1);
    info->flags = kUnicodeFactory;
    return V3_OK;
}

int32_t V3_API classCount(void*) {
    return 1;
}

// Any index but 0 is rejected, because classCount reports a single class.
v3_result V3_API classInfo(void*, int32_t index, v3_class_info* info) {
    if (index != 0 || !info) {
        return V3_INVALID_ARG;
    }
    std::memset(info, 0, sizeof *info);
    std::memcpy(info->class_id, kClassId, sizeof(v3_tuid));
    info->cardinality = kManyInstances;
    std::strncpy(info->category, vst3Identity().category, sizeof info->category - 1);
    std::strncpy(info->name, vst3Identity().name, sizeof info->name - 1);
    return V3_OK;
}

v3_result V3_API classInfo2(void*, int32_t index, v3_class_info_2* info) {
    if (index != 0 || !info) {
        return V3_INVALID_ARG;
    }
    const SVst3Identity& identity = vst3Identity();
    std::memset(info, 0, sizeof *info);
    std::memcpy(info->class_id, kClassId, sizeof(v3_tuid));
    info->cardinality = kManyInstances;
    std::strncpy(info->category, identity.category, sizeof info->category - 1);
    std::strncpy(info->name, identity.name, sizeof info->name - 1);
    std::strncpy(info->sub_categories, identity.subCategories, sizeof info->sub_categories - 1);
    std::strncpy(info->vendor, identity.vendor, sizeof info->vendor - 1);
    std::strncpy(info->version, identity.version, sizeof info->version - 1);
    std::strncpy(info->sdk_version, identity.sdkVersion, sizeof info->sdk_version - 1);
    return V3_OK;
}

v3_result V3_API classInfoUtf16(void*, int32_t index, v3_class_info_3* info) {
    if (index != 0 || !info) {
        return V3_INVALID_ARG;
    }
    const SVst3Identity& identity = vst3Identity();
    std::memset(info, 0, sizeof *info);
    std::memcpy(info->class_id, kClassId, sizeof(v3_tuid));
    info->cardinality = kManyInstances;
    std::strncpy(info->category, identity.category, sizeof info->category - 1);
    // Category and sub_categories stay 8-bit in this record; name, vendor, version and sdk_version
    // are converted to UTF-16.
    copyToUtf16(info->name, identity.name, 64);
    std::strncpy(info->sub_categories, identity.subCategories, sizeof info->sub_categories - 1);
    copyToUtf16(info->vendor, identity.vendor, 64);
    copyToUtf16(info->version, identity.version, 64);
    copyToUtf16(info->sdk_version, identity.sdkVersion, 64);
    return V3_OK;
}

v3_result V3_API createInstance(void*, const v3_tuid classId, const v3_tuid iid, void** object) {
    if (!object) {
        return V3_INVALID_ARG;
    }
    *object = nullptr;
    // *object is already null here, so an unknown class leaves the caller with nothing to release.
    if (!classId || !iid || !v3_tuid_match(classId, kClassId)) {
        return V3_NO_INTERFACE;
    }
    CVst3Plugin* plugin = new (std::nothrow) CVst3Plugin();
    if (!plugin) {
        return V3_NOMEM;
    }
    // A plugin whose instrument could not be made is freed by releasing the single reference it
    // was born with.
    if (!plugin->instrument) {
        plugin->release();
        return V3_NOMEM;
    }
    *object = plugin->queryInterface(iid);
    // queryInterface adds one reference and release drops the initial one. If iid is unknown,
    // queryInterface returns null and this release frees the plugin.
    plugin->release(); // the interface handed out holds the object now
    return *object ? V3_OK : V3_NO_INTERFACE;
}

// The host context is accepted and not kept.
v3_result V3_API setHostContext(void*, v3_funknown**) {
    return V3_OK;
}

// Groups follow the interface versions in order (FUnknown, factory, factory 2, factory 3), so one
// table answers all four iids.
const v3_plugin_factory_cpp kFactoryTable = {
    {factoryQuery, factoryReference, factoryReference},
    {factoryInfo, classCount, classInfo, createInstance},
    {classInfo2},
    {classInfoUtf16, setHostContext},
};

SFactory gFactory = {&kFactoryTable};

} // namespace

// The static factory outlives every call, so hosts can keep this pointer without counting
// references to it.
void* vst3Factory() {
    return &gFactory;
}
