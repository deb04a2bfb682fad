#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include "host/entry/plugin_entry.h"
#include "instrument/parameter_texts.h"
#include "instrument/program_record.h"
#include "lv2/presets/presets.h"
#include "tests/lv2/lv2_fixture.h"
#include "tests/tuning/hostile_tuning_files.h"

namespace {

namespace fs = std::filesystem;

intptr_t versionOnly(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
    return opcode == audioMasterVersion ? 2400 : 0;
}

const void* portValue(const char* symbol, void* data, uint32_t* size, uint32_t* type) {
    auto* context = static_cast<std::pair<CLv2TestHost*, CLv2TestHost::SInstance*>*>(data);
    LilvNode* name = lilv_new_string(context->first->world, symbol);
    const LilvPort* port = lilv_plugin_get_port_by_symbol(context->first->plugin, name);
    lilv_node_free(name);
    const uint32_t index = port ? lilv_port_get_index(context->first->plugin, port) : kNumPorts;
    if (index >= kNumParams) {
        return nullptr;
    }
    *size = sizeof(float);
    *type = context->first->map(LV2_ATOM__Float);
    return &context->second->controls[index];
}

void setPortValue(const char* symbol, void* data, const void* value, uint32_t size, uint32_t) {
    auto* context = static_cast<std::pair<CLv2TestHost*, CLv2TestHost::SInstance*>*>(data);
    LilvNode* name = lilv_new_string(context->first->world, symbol);
    const LilvPort* port = lilv_plugin_get_port_by_symbol(context->first->plugin, name);
    lilv_node_free(name);
    const uint32_t index = port ? lilv_port_get_index(context->first->plugin, port) : kNumPorts;
    if (index < kNumParams && size == sizeof(float)) {
        std::memcpy(&context->second->controls[index], value, sizeof(float));
    }
}

class Lv2PluginTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(host.plugin, nullptr) << "bundle " TALVIR_LV2_BUNDLE; }

    LilvState* savedState(CLv2TestHost::SInstance* i, const std::string& dir = "") {
        std::pair<CLv2TestHost*, CLv2TestHost::SInstance*> context{&host, i};
        const LV2_Feature* features[] = {&host.mapFeature, nullptr};
        const char* d = dir.empty() ? nullptr : dir.c_str();
        return lilv_state_new_from_instance(host.plugin, i->lilv, &host.mapData, nullptr, d, d, d,
                                            portValue, &context, 0, features);
    }

    void restore(LilvState* state, CLv2TestHost::SInstance* i) {
        std::pair<CLv2TestHost*, CLv2TestHost::SInstance*> context{&host, i};
        const LV2_Feature* features[] = {&host.mapFeature, nullptr};
        lilv_state_restore(state, i->lilv, setPortValue, &context, 0, features);
    }

    void applyPreset(int program, CLv2TestHost::SInstance* i) {
        const std::string uri = std::string(TALVIR_LV2_NS "preset") + std::to_string(program);
        LilvNode* node = lilv_new_uri(host.world, uri.c_str());
        lilv_world_load_resource(host.world, node);
        LilvState* state = lilv_state_new_from_world(host.world, &host.mapData, node);
        lilv_node_free(node);
        ASSERT_NE(state, nullptr) << uri;
        restore(state, i);
        lilv_state_free(state);
    }

    // Plays one note on a quiet instance and answers what it renders.
    std::vector<float> playNote(CLv2TestHost::SInstance* i) {
        host.render(*i, 1); // lands every smoothed value
        host.addMidi(*i, 17, {0x90, 60, 100});
        return host.render(*i, 16);
    }

    // The program record of the instance, through its state interface.
    ProgramRecord record(CLv2TestHost::SInstance* i) {
        auto* iface = static_cast<const LV2_State_Interface*>(
            lilv_instance_get_extension_data(i->lilv, LV2_STATE__interface));
        ProgramRecord out{};
        struct SSink {
            ProgramRecord* out;
            LV2_URID key;
        } sink{&out, host.map(TALVIR_LV2_STATE_PROGRAM)};
        iface->save(
            lilv_instance_get_handle(i->lilv),
            [](LV2_State_Handle h, uint32_t key, const void* value, size_t size, uint32_t,
               uint32_t) {
                auto* s = static_cast<SSink*>(h);
                if (key == s->key && size == sizeof(ProgramRecord)) {
                    std::memcpy(s->out, value, size);
                }
                return LV2_STATE_SUCCESS;
            },
            &sink, LV2_STATE_IS_POD, nullptr);
        return out;
    }

    // Whether the Turtle lists the value among the port's labelled values.
    bool isScalePoint(int port, float value) {
        const LilvPort* p = lilv_plugin_get_port_by_index(host.plugin, uint32_t(port));
        LilvScalePoints* points = lilv_port_get_scale_points(host.plugin, p);
        bool found = false;
        LILV_FOREACH(scale_points, it, points) {
            const LilvScalePoint* point = lilv_scale_points_get(points, it);
            found = found || lilv_node_as_float(lilv_scale_point_get_value(point)) == value;
        }
        lilv_scale_points_free(points);
        return found;
    }

    CLv2TestHost host;
};

// Each switch is an enumeration of its settings, named, the default among them, each one
// played as the setting it names.
TEST_F(Lv2PluginTest, SwitchesAreEnumerationsOfTheirSettings) {
    LilvNode* enumeration = lilv_new_uri(host.world, LV2_CORE__enumeration);
    for (int k = 0; k < kNumParams; ++k) {
        if (switchStepCount(k) == 0) {
            continue;
        }
        const LilvPort* port = lilv_plugin_get_port_by_index(host.plugin, uint32_t(k));
        EXPECT_TRUE(lilv_port_has_property(host.plugin, port, enumeration)) << k;
        LilvScalePoints* points = lilv_port_get_scale_points(host.plugin, port);
        EXPECT_EQ(lilv_scale_points_size(points), unsigned(switchStepCount(k) + 1)) << k;
        lilv_scale_points_free(points);
        LilvNode* init = nullptr;
        lilv_port_get_range(host.plugin, port, &init, nullptr, nullptr);
        ASSERT_NE(init, nullptr);
        EXPECT_TRUE(isScalePoint(k, lilv_node_as_float(init))) << k;
        lilv_node_free(init);
        for (int step = 0; step <= switchStepCount(k); ++step) {
            EXPECT_TRUE(isScalePoint(k, switchStepValue(k, step))) << k << " step " << step;
            EXPECT_EQ(switchStepOf(k, switchStepValue(k, step)), step) << k;
            EXPECT_NE(switchStepText(k, step), nullptr) << k;
        }
    }
    lilv_node_free(enumeration);
}

TEST_F(Lv2PluginTest, EachFactoryPresetGivesItsProgramsValuesAndName) {
    AEffect* vst = createPluginInstance(versionOnly);
    ASSERT_NE(vst, nullptr);
    for (int p = 0; p < 8; ++p) {
        vst->dispatcher(vst, effSetProgram, 0, p, nullptr, 0.0f);
        char name[kVstProgramNameSize + 1] = {};
        vst->dispatcher(vst, effGetProgramName, 0, 0, name, 0.0f);
        CLv2TestHost::SInstance* i = host.instantiate();
        applyPreset(p, i);
        for (int k = 0; k < kNumParams; ++k) {
            // A switch's port holds the setting the program's value plays as.
            EXPECT_EQ(i->controls[k], switchSettingValue(k, vst->getParameter(vst, k)))
                << "preset " << p << " port " << k;
            if (switchStepCount(k) > 0) {
                EXPECT_TRUE(isScalePoint(k, i->controls[k])) << "preset " << p << " port " << k;
            }
        }
        const std::string uri = std::string(TALVIR_LV2_NS "preset") + std::to_string(p);
        LilvNode* node = lilv_new_uri(host.world, uri.c_str());
        LilvState* state = lilv_state_new_from_world(host.world, &host.mapData, node);
        EXPECT_STREQ(lilv_state_get_label(state), name);
        lilv_state_free(state);
        lilv_node_free(node);
    }
    vst->dispatcher(vst, effClose, 0, 0, nullptr, 0.0f);
}

TEST_F(Lv2PluginTest, RestoredStateSoundsAsTheSavedOneAfterEverythingChanged) {
    CLv2TestHost::SInstance* a = host.instantiate();
    applyPreset(5, a);
    a->controls[kParamVolume] = 0.77f;
    host.render(*a, 1);
    LilvState* state = savedState(a);
    ASSERT_NE(state, nullptr);

    CLv2TestHost::SInstance* b = host.instantiate();
    for (int k = 0; k < kNumParams; ++k) {
        b->controls[k] = 0.37f;
    }
    host.render(*b, 2);
    restore(state, b);
    lilv_state_free(state);
    // Every value and the name come back (renders of two instances in one process differ:
    // their voices draw from one random sequence; the render test compares across processes).
    const ProgramRecord saved = record(a);
    const ProgramRecord restored = record(b);
    EXPECT_EQ(std::memcmp(saved.values, restored.values, sizeof saved.values), 0);
    EXPECT_STREQ(saved.name, restored.name);
    EXPECT_TRUE(CLv2TestHost::allFinite(playNote(b)));
}

// Tuning files a saved session names: one ".tun" file, or a Scala scale with its keyboard
// mapping stored as two paths on two lines.
struct STuningFilesCase {
    const char* name;
    std::vector<std::pair<const char*, std::string>> files; // file name, content ("" = copy)
};

class Lv2TuningStateTest : public Lv2PluginTest,
                           public ::testing::WithParamInterface<STuningFilesCase> {};

TEST_P(Lv2TuningStateTest, TuningFilesFollowAMovedSessionAndAMissingOneGivesStandardTuning) {
    const STuningFilesCase& tc = GetParam();
    const fs::path base = fs::path(TALVIR_TEST_OUTPUT_DIR) / (std::string("lv2_state_") + tc.name);
    fs::remove_all(base);
    const fs::path session = base / "session";
    fs::create_directories(session / "tunings");
    auto storedPath = [&tc](const fs::path& folder) {
        std::string stored;
        for (const auto& file : tc.files) {
            stored += (stored.empty() ? "" : "\n") + (folder / "tunings" / file.first).string();
        }
        return stored;
    };
    for (const auto& file : tc.files) {
        if (file.second.empty()) {
            fs::copy_file(fs::path(TALVIR_SOURCE_DIR) /
                              "tests/tuning/data/vaz2001_7-C-Al-Farabis.tun",
                          session / "tunings" / file.first);
        } else {
            std::ofstream(session / "tunings" / file.first) << file.second;
        }
    }

    // Give the instance the tuning files as a host restores a program record with its path.
    CLv2TestHost::SInstance* a = host.instantiate();
    ProgramRecord program = record(a);
    std::strcpy(program.tuningPath, storedPath(session).c_str());
    auto* iface = static_cast<const LV2_State_Interface*>(
        lilv_instance_get_extension_data(a->lilv, LV2_STATE__interface));
    struct SSource {
        ProgramRecord* program;
        LV2_URID key, chunk;
    } source{&program, host.map(TALVIR_LV2_STATE_PROGRAM), host.map(LV2_ATOM__Chunk)};
    ASSERT_EQ(iface->restore(
                  lilv_instance_get_handle(a->lilv),
                  [](LV2_State_Handle h, uint32_t key, size_t* size, uint32_t* type,
                     uint32_t* flags) -> const void* {
                      auto* s = static_cast<SSource*>(h);
                      if (key != s->key) {
                          return nullptr;
                      }
                      *size = sizeof(ProgramRecord);
                      *type = s->chunk;
                      *flags = LV2_STATE_IS_POD;
                      return s->program;
                  },
                  &source, 0, nullptr),
              LV2_STATE_SUCCESS);
    const std::string name = host.tuningName(*a);
    ASSERT_NE(name, "standard") << host.tuningText(*a, kTuningMessageRequest);

    LilvState* state = savedState(a, session.string());
    ASSERT_EQ(lilv_state_save(host.world, &host.mapData, &host.unmapData, state, nullptr,
                              session.c_str(), "state.ttl"),
              0);
    lilv_state_free(state);
    const fs::path moved = base / "moved";
    fs::rename(session, moved);

    LilvState* reopened =
        lilv_state_new_from_file(host.world, &host.mapData, nullptr, (moved / "state.ttl").c_str());
    ASSERT_NE(reopened, nullptr);
    CLv2TestHost::SInstance* b = host.instantiate();
    restore(reopened, b);
    EXPECT_EQ(host.tuningName(*b), name);
    EXPECT_EQ(record(b).tuningPath, storedPath(moved));

    fs::remove(moved / "tunings" / tc.files.back().first);
    CLv2TestHost::SInstance* c = host.instantiate();
    restore(reopened, c);
    lilv_state_free(reopened);
    // Standard tuning under its own name, the reader's message naming the missing file.
    EXPECT_EQ(host.tuningName(*c), "standard");
    EXPECT_NE(host.tuningText(*c, kTuningMessageRequest), "");
    EXPECT_EQ(record(c).tuningPath, storedPath(moved))
        << "the program keeps its files for when they are back";
    EXPECT_TRUE(CLv2TestHost::allFinite(playNote(c)));
}

INSTANTIATE_TEST_SUITE_P(
    Files, Lv2TuningStateTest,
    ::testing::Values(STuningFilesCase{"tun", {{"farabi.tun", ""}}},
                      STuningFilesCase{"scala_pair",
                                       {{"just.scl", "just\n 3\n 5/4\n 3/2\n 2/1\n"},
                                        {"map.kbm", "3\n0\n127\n60\n60\n261.6255653\n3\n"
                                                    "0\n1\n2\n"}}}),
    [](const ::testing::TestParamInfo<STuningFilesCase>& info) { return info.param.name; });

// A session whose tuning files do not read on this machine (moved away, or something else in
// their place): restore returns at once without a dialog, standard tuning plays under its own
// name with the reader's message, and the program keeps the paths for its next save.
TEST_F(Lv2PluginTest, UnreadableTuningFilesNeverAskAndKeepTheirPaths) {
    CHostileTuningFiles files;
    for (const CHostileTuningFiles::SCase& c : files.cases()) {
        SCOPED_TRACE(c.what);
        CLv2TestHost::SInstance* i = host.instantiate();
        ProgramRecord program = record(i);
        std::memset(program.tuningPath, 0, sizeof program.tuningPath);
        const size_t separator = c.path.find('\n');
        struct SSource {
            ProgramRecord* program;
            std::string files[2];
            LV2_URID keys[3], chunk, path;
        } source{&program,
                 {c.path.substr(0, separator),
                  separator == std::string::npos ? "" : c.path.substr(separator + 1)},
                 {host.map(TALVIR_LV2_STATE_PROGRAM), host.map(TALVIR_LV2_STATE_TUNING),
                  host.map(TALVIR_LV2_STATE_TUNING_MAPPING)},
                 host.map(LV2_ATOM__Chunk),
                 host.map(LV2_ATOM__Path)};
        auto* iface = static_cast<const LV2_State_Interface*>(
            lilv_instance_get_extension_data(i->lilv, LV2_STATE__interface));
        ASSERT_EQ(iface->restore(
                      lilv_instance_get_handle(i->lilv),
                      [](LV2_State_Handle h, uint32_t key, size_t* size, uint32_t* type,
                         uint32_t* flags) -> const void* {
                          auto* s = static_cast<SSource*>(h);
                          *flags = LV2_STATE_IS_POD;
                          if (key == s->keys[0]) {
                              *size = sizeof(ProgramRecord);
                              *type = s->chunk;
                              return s->program;
                          }
                          for (int which = 0; which < 2; ++which) {
                              if (key == s->keys[which + 1] && !s->files[which].empty()) {
                                  *size = s->files[which].size() + 1;
                                  *type = s->path;
                                  return s->files[which].c_str();
                              }
                          }
                          return nullptr;
                      },
                      &source, 0, nullptr),
                  LV2_STATE_SUCCESS);
        EXPECT_EQ(files.dialogCalls(), 0);
        EXPECT_EQ(host.tuningName(*i), "standard");
        EXPECT_NE(host.tuningText(*i, kTuningMessageRequest), "");
        EXPECT_EQ(record(i).tuningPath, c.path);
        EXPECT_TRUE(CLv2TestHost::allFinite(playNote(i)));
    }
}

// State the plug-in did not write: nothing changes, and the answer says why.
TEST_F(Lv2PluginTest, ForeignMissingOrTruncatedStateLeavesTheSoundAlone) {
    struct SCase {
        const char* name;
        const char* type; // null: no program property at all
        size_t size;
        LV2_State_Status expected;
    };
    const SCase cases[] = {
        {"missing", nullptr, 0, LV2_STATE_SUCCESS},
        {"foreign type", LV2_ATOM__String, sizeof(ProgramRecord), LV2_STATE_ERR_BAD_TYPE},
        {"truncated", LV2_ATOM__Chunk, 100, LV2_STATE_ERR_UNKNOWN},
        {"overlong", LV2_ATOM__Chunk, sizeof(ProgramRecord) + 4, LV2_STATE_ERR_UNKNOWN},
    };
    CLv2TestHost::SInstance* reference = host.instantiate();
    host.render(*reference, 1);
    const ProgramRecord expected = record(reference);
    for (const SCase& c : cases) {
        CLv2TestHost::SInstance* i = host.instantiate();
        std::vector<uint8_t> junk(c.size, 0x7F);
        struct SSource {
            const SCase* c;
            std::vector<uint8_t>* junk;
            CLv2TestHost* host;
        } source{&c, &junk, &host};
        auto* iface = static_cast<const LV2_State_Interface*>(
            lilv_instance_get_extension_data(i->lilv, LV2_STATE__interface));
        const LV2_State_Status status = iface->restore(
            lilv_instance_get_handle(i->lilv),
            [](LV2_State_Handle h, uint32_t, size_t* size, uint32_t* type,
               uint32_t* flags) -> const void* {
                auto* s = static_cast<SSource*>(h);
                if (!s->c->type) {
                    return nullptr;
                }
                *size = s->junk->size();
                *type = s->host->map(s->c->type);
                *flags = 0;
                return s->junk->data();
            },
            &source, 0, nullptr);
        EXPECT_EQ(status, c.expected) << c.name;
        host.render(*i, 1);
        const ProgramRecord now = record(i);
        EXPECT_EQ(std::memcmp(&now, &expected, sizeof expected), 0) << c.name;
    }
}

// A controller moves its parameter until the host writes that port a new value.
TEST_F(Lv2PluginTest, ControllerValueHoldsUntilThePortChanges) {
    CLv2TestHost::SInstance* i = host.instantiate();
    auto sustain = [&] {
        auto* texts = static_cast<const STalvirTextQueries*>(
            lilv_instance_get_extension_data(i->lilv, TALVIR_LV2_TEXT_QUERIES));
        char text[64] = {};
        texts->query(lilv_instance_get_handle(i->lilv), effGetParamDisplay, kParamFilterSustain, 0,
                     text, 0.0f);
        return std::string(text);
    };
    host.render(*i, 1);
    EXPECT_EQ(sustain(), "44.0000");
    host.addMidi(*i, 10, {0xB0, 1, 127}); // controller 1 moves Filter Sustain
    host.render(*i, 1);
    EXPECT_EQ(sustain(), "100.0000");
    host.render(*i, 2);
    EXPECT_EQ(sustain(), "100.0000") << "an unchanged port does not undo the controller";
    i->controls[kParamFilterSustain] = 0.2f;
    host.render(*i, 1);
    EXPECT_EQ(sustain(), "20.0000");
}

TEST_F(Lv2PluginTest, HostileHostGetsFiniteOutput) {
    // No features at all: no MIDI is understood, but the instance runs.
    CLv2TestHost::SInstance* bare = host.instantiate(false);
    ASSERT_NE(bare, nullptr);
    host.addMidi(*bare, 0, {0x90, 60, 100});
    EXPECT_TRUE(CLv2TestHost::allFinite(host.render(*bare, 4)));

    // Odd events: beyond the block, negative, out of order, not MIDI, too long, empty.
    CLv2TestHost::SInstance* i = host.instantiate();
    host.addMidi(*i, 200, {0x90, 64, 90});
    host.addMidi(*i, 3, {0x90, 67, 90});
    host.addMidi(*i, 100000, {0x90, 71, 90});
    host.addMidi(*i, -40, {0x90, 72, 90});
    host.addMidi(*i, 5, {0xF0, 1, 2, 3, 4, 0xF7});
    host.addMidi(*i, 6, {});
    host.addMidi(*i, 7, {0x90, 61, 90, 0}, LV2_ATOM__Int);
    // A last event whose size runs past the sequence.
    host.addMidi(*i, 8, {0x90, 50, 90});
    auto* seq = reinterpret_cast<LV2_Atom_Sequence*>(i->sequence.data());
    auto* last = reinterpret_cast<LV2_Atom_Event*>(reinterpret_cast<uint8_t*>(&seq->body) +
                                                   seq->atom.size - 24);
    last->body.size = 1u << 30;
    const std::vector<float> out = host.render(*i, 8);
    EXPECT_TRUE(CLv2TestHost::allFinite(out));
    float peak = 0.0f;
    for (float s : out) {
        peak = std::max(peak, std::fabs(s));
    }
    EXPECT_GT(peak, 0.0f) << "the well-formed notes sound";

    // Controls of any value, and ports left unconnected.
    const float odd[] = {NAN, INFINITY, -INFINITY, -3.0f, 7.5f, 1e-40f};
    for (int k = 0; k < kNumParams; ++k) {
        i->controls[k] = odd[k % 6];
    }
    host.addMidi(*i, 0, {0x90, 40, 127});
    EXPECT_TRUE(CLv2TestHost::allFinite(host.render(*i, 4)));
    for (uint32_t port = 0; port < kNumPorts; ++port) {
        if (port != kPortAudioOutLeft) {
            lilv_instance_connect_port(i->lilv, port, nullptr);
        }
    }
    lilv_instance_run(i->lilv, CLv2TestHost::kBlock);
    lilv_instance_run(i->lilv, 0);
    EXPECT_TRUE(CLv2TestHost::allFinite(i->out[0]));
    EXPECT_EQ(i->out[0][0], 0.0f);
}

} // namespace
