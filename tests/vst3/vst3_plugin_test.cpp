/*
 * Loads the built VST3 module through CVst3TestHost and checks what a host sees: the factory and
 * class information against the module-info JSON, the bus layout and speaker arrangements,
 * parameter information, display text and conversions, the MIDI controller mapping, and the
 * program list. Where both formats should agree, the VST 2 library is loaded alongside through
 * CPluginHost, and its parameter texts, values and program names serve as the expected results.
 * Each test gets a freshly loaded instance, because gtest builds a new fixture for each test and
 * SetUp asserts that load() succeeded.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "instrument/program_record.h"
#include "talvir_version.h"
#include "tools/talvir-host/plugin_host.h"
#include "vst3/vst3_identity.h"
#include "vst3_fixture.h"

// Talvir.vst3 driven in-process as a VST3 host drives it, side by side with the VST 2 library.
namespace {

using vst3test::text;

// The only speaker layout accepted on either audio bus.
constexpr v3_speaker_arrangement kStereo = V3_SPEAKER_L | V3_SPEAKER_R;
// Id of the program-change parameter, listed after the 38 ordinary ones.
constexpr uint32_t kProgramId = 1000;

// Strips spaces at both ends only: two spaces, Gain and one space give Gain, and an empty or
// all-space text gives the empty string.
std::string trimmed(const std::string& value) {
    const size_t first = value.find_first_not_of(' ');
    return first == std::string::npos
               ? ""
               : value.substr(first, value.find_last_not_of(' ') - first + 1);
}

class Vst3Plugin : public ::testing::Test {
protected:
    // ASSERT in SetUp stops the test when the module cannot load, so test bodies can rely on every
    // interface pointer being set.
    void SetUp() override { ASSERT_TRUE(vst3.load()); }
    CVst3TestHost vst3;
};

TEST_F(Vst3Plugin, FactoryClassAndModuleInfoTellOneIdentity) {
    // The version 3 factory interface is needed for the UTF-16 class information.
    v3_plugin_factory_3** factory3 = nullptr;
    ASSERT_EQ(v3_cpp_obj_query_interface(vst3.factory, v3_plugin_factory_3_iid, &factory3), V3_OK);
    v3_factory_info factoryInfo{};
    ASSERT_EQ(v3_cpp_obj(vst3.factory)->get_factory_info(vst3.factory, &factoryInfo), V3_OK);
    EXPECT_STREQ(factoryInfo.vendor, "Orvedal Sound Works");
    EXPECT_EQ(factoryInfo.flags, 0x10);
    EXPECT_EQ(v3_cpp_obj(vst3.factory)->num_classes(vst3.factory), 1);
    v3_class_info_3 info{};
    ASSERT_EQ(v3_cpp_obj(factory3)->get_class_info_utf16(factory3, 0, &info), V3_OK);
    EXPECT_EQ(text(info.name), "Talvir");
    EXPECT_EQ(text(info.vendor), "Orvedal Sound Works");
    EXPECT_EQ(text(info.version), TALVIR_VERSION);
    EXPECT_STREQ(info.category, "Audio Module Class");
    EXPECT_STREQ(info.sub_categories, "Fx|Instrument");
    // There is one class, so index 1 is refused.
    EXPECT_EQ(v3_cpp_obj(factory3)->get_class_info_utf16(factory3, 1, &info), V3_INVALID_ARG);
    // The class id is the four words, first byte first.
    const v3_tuid expected =
        V3_ID(kVst3ClassWords[0], kVst3ClassWords[1], kVst3ClassWords[2], kVst3ClassWords[3]);
    EXPECT_EQ(std::memcmp(info.class_id, expected, 16), 0);
    // An id that is not the plug-in's class must fail and leave the object null.
    const v3_tuid other = {1};
    void* object = nullptr;
    EXPECT_NE(
        v3_cpp_obj(vst3.factory)->create_instance(vst3.factory, other, v3_component_iid, &object),
        V3_OK);
    EXPECT_EQ(object, nullptr);

    // Each expected line is searched for as an exact substring of the JSON, so spacing within a
    // line matters.
    std::ifstream file(TALVIR_VST3_MODULEINFO);
    ASSERT_TRUE(file) << TALVIR_VST3_MODULEINFO;
    std::stringstream contents;
    contents << file.rdbuf();
    const std::string json = contents.str();
    char classId[33];
    vst3ClassIdText(classId);
    for (const std::string& line :
         {"\"CID\": \"" + std::string(classId) + "\"", std::string("\"Name\": \"Talvir\""),
          std::string("\"Vendor\": \"Orvedal Sound Works\""),
          std::string("\"Version\": \"" TALVIR_VERSION "\""),
          std::string("\"Category\": \"Audio Module Class\""),
          std::string("\"Sub Categories\": [\"Fx\", \"Instrument\"]")}) {
        EXPECT_NE(json.find(line), std::string::npos) << line;
    }
    // Writes each of the 16 id bytes as two uppercase hex digits, giving 32 characters plus a
    // terminator, for comparison with the text form.
    char bytes[33];
    for (int i = 0; i < 16; ++i) {
        std::snprintf(bytes + 2 * i, 3, "%02X", expected[i]);
    }
    EXPECT_STREQ(bytes, classId) << "the text is the id's bytes in order (on Linux)";
}

TEST_F(Vst3Plugin, BusesAndArrangements) {
    v3_component* c = vst3.comp();
    // One audio bus each way and one event input, but no event output.
    EXPECT_EQ(c->get_bus_count(vst3.component, V3_AUDIO, V3_INPUT), 1);
    EXPECT_EQ(c->get_bus_count(vst3.component, V3_AUDIO, V3_OUTPUT), 1);
    EXPECT_EQ(c->get_bus_count(vst3.component, V3_EVENT, V3_INPUT), 1);
    EXPECT_EQ(c->get_bus_count(vst3.component, V3_EVENT, V3_OUTPUT), 0);
    struct SBus {
        int32_t type, direction, channels;
        const char* name;
    } buses[] = {{V3_AUDIO, V3_INPUT, 2, "Excitation"},
                 {V3_AUDIO, V3_OUTPUT, 2, "Output"},
                 {V3_EVENT, V3_INPUT, 16, "MIDI In"}};
    for (const SBus& bus : buses) {
        v3_bus_info info{};
        ASSERT_EQ(c->get_bus_info(vst3.component, bus.type, bus.direction, 0, &info), V3_OK);
        EXPECT_EQ(info.channel_count, bus.channels);
        EXPECT_EQ(text(info.bus_name), bus.name);
        EXPECT_EQ(info.bus_type, V3_MAIN);
        EXPECT_EQ(info.flags, uint32_t(V3_DEFAULT_ACTIVE));
        // Each kind has a single bus, so index 1 is refused, while activating bus 0 is accepted.
        EXPECT_EQ(c->get_bus_info(vst3.component, bus.type, bus.direction, 1, &info),
                  V3_INVALID_ARG);
        EXPECT_EQ(c->activate_bus(vst3.component, bus.type, bus.direction, 0, true), V3_OK);
    }
    v3_bus_info info{};
    EXPECT_EQ(c->get_bus_info(vst3.component, V3_EVENT, V3_OUTPUT, 0, &info), V3_INVALID_ARG);
    // An unknown bus kind is refused, even with a null info pointer.
    EXPECT_EQ(c->get_bus_info(vst3.component, 7, V3_INPUT, 0, nullptr), V3_INVALID_ARG);

    // Only stereo in and stereo out.
    const v3_speaker_arrangement mono = V3_SPEAKER_M;
    const v3_speaker_arrangement surround =
        kStereo | V3_SPEAKER_C | V3_SPEAKER_LFE | V3_SPEAKER_LS | V3_SPEAKER_RS;
    struct SCase {
        std::vector<v3_speaker_arrangement> in, out;
        v3_result expected;
    } cases[] = {{{kStereo}, {kStereo}, V3_OK},
                 {{mono}, {kStereo}, V3_FALSE},
                 {{kStereo}, {mono}, V3_FALSE},
                 {{kStereo}, {surround}, V3_FALSE},
                 {{}, {kStereo}, V3_FALSE},
                 {{kStereo}, {}, V3_FALSE},
                 {{kStereo, kStereo}, {kStereo}, V3_FALSE},
                 {{0}, {0}, V3_FALSE}};
    // After every request, accepted or refused, the output bus must still report stereo, so a
    // refused request changes nothing.
    for (SCase& test : cases) {
        EXPECT_EQ(vst3.proc()->set_bus_arrangements(vst3.processor, test.in.data(),
                                                    int32_t(test.in.size()), test.out.data(),
                                                    int32_t(test.out.size())),
                  test.expected);
        v3_speaker_arrangement now = 0;
        ASSERT_EQ(vst3.proc()->get_bus_arrangement(vst3.processor, V3_OUTPUT, 0, &now), V3_OK);
        EXPECT_EQ(now, kStereo);
    }
    // Null arrays with nonzero counts are refused.
    EXPECT_EQ(vst3.proc()->set_bus_arrangements(vst3.processor, nullptr, 1, nullptr, 1), V3_FALSE);
    EXPECT_EQ(vst3.proc()->can_process_sample_size(vst3.processor, V3_SAMPLE_32), V3_OK);
    EXPECT_EQ(vst3.proc()->can_process_sample_size(vst3.processor, V3_SAMPLE_64), V3_FALSE);
    EXPECT_EQ(vst3.proc()->get_latency_samples(vst3.processor), 0u);
    v3_process_context_requirements** requirements =
        vst3.query<v3_process_context_requirements>(v3_process_context_requirements_iid);
    ASSERT_NE(requirements, nullptr);
    EXPECT_EQ(v3_cpp_obj(requirements)->get_process_context_requirements(requirements), 0u);
    // query handed over a reference, and it is released here.
    v3_cpp_obj_unref(requirements);
}

TEST_F(Vst3Plugin, ParametersMatchTheVst2Library) {
    CPluginHost vst;
    ASSERT_TRUE(vst.load(TALVIR_PLUGIN_LIBRARY)) << vst.error();
    v3_edit_controller* c = vst3.ctrl();
    const int32_t count = c->get_parameter_count(vst3.controller);
    // 38 ordinary parameters, one program parameter, and 16 channels of 13 MIDI controller
    // proxies: 38 + 1 + 208 = 247.
    ASSERT_EQ(count, 38 + 1 + 16 * 13);
    for (int32_t i = 0; i < 38; ++i) {
        v3_param_info info{};
        ASSERT_EQ(c->get_parameter_info(vst3.controller, i, &info), V3_OK);
        EXPECT_EQ(info.param_id, uint32_t(i));
        // Names that hold for every value: Quantize/Noise names both.
        EXPECT_EQ(text(info.title),
                  i == 9 ? "Quantize / Noise" : trimmed(vst.text(effGetParamName, i)));
        const std::string label = trimmed(vst.text(effGetParamLabel, i));
        EXPECT_EQ(text(info.units), label);
        // Switches: Line B Polarity and Quality have two settings, Filter Pos three; each
        // reports the setting its value plays as.
        const int steps = i == 11 || i == 37 ? 1 : (i == 19 ? 2 : 0);
        EXPECT_EQ(info.step_count, steps) << i;
        EXPECT_EQ(info.flags, V3_PARAM_CAN_AUTOMATE) << i;
        EXPECT_EQ(info.unit_id, 0);
        const float vstValue = vst.getParameter(i);
        double expectedValue = vstValue;
        // A switch's value is snapped to the setting it plays as: with one step 0.6 gives 1.0, and
        // with two steps 0.6 gives 0.5, since it is above 1/3 but below 2/3.
        if (steps == 1) {
            expectedValue = vstValue > 0.5f ? 1.0 : 0.0;
        } else if (steps == 2) {
            expectedValue = vstValue >= 2.0f / 3.0f ? 1.0 : (vstValue > 1.0f / 3.0f ? 0.5 : 0.0);
        }
        EXPECT_EQ(vst3.value(uint32_t(i)), expectedValue) << i;
        // The expected text is the VST 2 display followed by a space and the unit label when there
        // is one, so a display of 4 with label s gives 4 s.
        std::string expected = trimmed(vst.text(effGetParamDisplay, i));
        if (!label.empty()) {
            expected += " " + label;
        }
        v3_str_128 shown = {};
        // The raw VST 2 value is passed, so the text must match what the VST 2 library shows for
        // that same value.
        ASSERT_EQ(c->get_parameter_string_for_value(vst3.controller, uint32_t(i), double(vstValue),
                                                    shown),
                  V3_OK);
        EXPECT_EQ(text(shown), expected) << "parameter " << i;
    }
    v3_param_info info{};
    // Index 38 is the program parameter; 32 programs give 31 steps.
    ASSERT_EQ(c->get_parameter_info(vst3.controller, 38, &info), V3_OK);
    EXPECT_EQ(info.param_id, kProgramId);
    EXPECT_EQ(info.step_count, 31);
    EXPECT_TRUE(info.flags & V3_PARAM_PROGRAM_CHANGE);
    // Indexes from 39 onward are the hidden MIDI proxies.
    for (int32_t i = 39; i < count; ++i) {
        ASSERT_EQ(c->get_parameter_info(vst3.controller, i, &info), V3_OK);
        EXPECT_EQ(info.flags, V3_PARAM_IS_HIDDEN) << "proxies are hidden, not automated";
    }
    EXPECT_EQ(c->get_parameter_info(vst3.controller, count, &info), V3_INVALID_ARG);
    EXPECT_EQ(c->get_parameter_info(vst3.controller, -1, &info), V3_INVALID_ARG);

    // Typed plain numbers are read back; texts a parameter cannot read are refused.
    struct SCase {
        uint32_t id;
        const char* typed;
        v3_result result;
        double value;
    } cases[] = {
        {35, "x", V3_FALSE, 0.0},       {0, "0.25", V3_OK, 0.25}, {1, "4 s", V3_OK, 0.5},
        {12, "6", V3_OK, 0.5},          {29, "50 %", V3_OK, 0.5}, {0, "7", V3_OK, 1.0},
        {0, "0.5 apples", V3_FALSE, 0}, {37, "1", V3_FALSE, 0.0}, {kProgramId, "3", V3_FALSE, 0}};
    // Each case gives the typed text, the expected result and, on success, the normalised value: 7
    // on id 0 reads as 1.0, an unknown unit is refused, and switch 37 and the program parameter
    // refuse typed text.
    for (const SCase& test : cases) {
        // Copies the ASCII text into a zero-terminated UTF-16 buffer; every text here is shorter
        // than 32 characters.
        int16_t typed[32] = {};
        for (int k = 0; test.typed[k]; ++k) {
            typed[k] = test.typed[k];
        }
        // Starts at -1 so an unwritten value cannot pass, and it is checked only when V3_OK is
        // expected.
        double value = -1.0;
        EXPECT_EQ(c->get_parameter_value_for_string(vst3.controller, test.id, typed, &value),
                  test.result)
            << test.typed;
        if (test.result == V3_OK) {
            EXPECT_DOUBLE_EQ(value, test.value) << test.typed;
        }
    }
    // The program parameter maps normalised p/31 to plain p, so 5/31 gives 5 and plain 31 gives
    // 1.0; switches map to their step, so 0.7 on id 37 is plain 1, and on id 19 0.5 is plain 1
    // while plain 2 is 1.0.
    EXPECT_EQ(c->normalised_parameter_to_plain(vst3.controller, kProgramId, 5.0 / 31.0), 5.0);
    EXPECT_EQ(c->plain_parameter_to_normalised(vst3.controller, kProgramId, 31.0), 1.0);
    EXPECT_EQ(c->normalised_parameter_to_plain(vst3.controller, 37, 0.7), 1.0);
    EXPECT_EQ(c->normalised_parameter_to_plain(vst3.controller, 19, 0.5), 1.0);
    EXPECT_EQ(c->plain_parameter_to_normalised(vst3.controller, 19, 2.0), 1.0);
}

TEST_F(Vst3Plugin, MidiMappingNamesHiddenParametersForEveryChannel) {
    std::vector<uint32_t> ids;
    v3_edit_controller* c = vst3.ctrl();
    // Collects every listed parameter id, so each mapped id can be checked against the list.
    for (int32_t i = 0; i < c->get_parameter_count(vst3.controller); ++i) {
        v3_param_info info{};
        c->get_parameter_info(vst3.controller, i, &info);
        ids.push_back(info.param_id);
    }
    v3_midi_mapping* mapping = v3_cpp_obj(vst3.mapping);
    // The 13 controllers, including 129, that every channel maps; 16 channels times 13 gives 208
    // pairs, the number of hidden proxies.
    const int answered[] = {1, 64, 105, 106, 107, 120, 121, 123, 124, 125, 126, 127, 129};
    std::vector<uint32_t> seen;
    for (int16_t channel = 0; channel < 16; ++channel) {
        for (int cc : answered) {
            v3_param_id id = 0;
            ASSERT_EQ(
                mapping->get_midi_controller_assignment(vst3.mapping, 0, channel, int16_t(cc), &id),
                V3_OK);
            EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end()) << cc;
            // seen spans all channels, so each channel and controller pair must map to an id that
            // no other pair uses.
            EXPECT_EQ(std::find(seen.begin(), seen.end(), id), seen.end()) << "one per pair";
            seen.push_back(id);
        }
        // Other controller numbers, including neighbours of mapped ones and -1, have no
        // assignment.
        for (int cc : {0, 7, 10, 122, 128, 130, -1}) {
            v3_param_id id = 0;
            EXPECT_EQ(
                mapping->get_midi_controller_assignment(vst3.mapping, 0, channel, int16_t(cc), &id),
                V3_FALSE)
                << cc;
        }
    }
    v3_param_id id = 0;
    // Only event bus 0 and channels 0 to 15 are mapped.
    EXPECT_EQ(mapping->get_midi_controller_assignment(vst3.mapping, 1, 0, 1, &id), V3_FALSE);
    EXPECT_EQ(mapping->get_midi_controller_assignment(vst3.mapping, 0, 16, 1, &id), V3_FALSE);
}

TEST_F(Vst3Plugin, ProgramsAreTheRootUnitsList) {
    CPluginHost vst;
    ASSERT_TRUE(vst.load(TALVIR_PLUGIN_LIBRARY)) << vst.error();
    // The VST 2 instance is opened before its program names are read.
    vst.dispatch(effOpen);
    v3_unit_information* u = v3_cpp_obj(vst3.units);
    ASSERT_EQ(u->get_unit_count(vst3.units), 1);
    v3_unit_info unit{};
    ASSERT_EQ(u->get_unit_info(vst3.units, 0, &unit), V3_OK);
    EXPECT_EQ(unit.id, 0);
    EXPECT_EQ(unit.parent_unit_id, -1);
    ASSERT_EQ(u->get_program_list_count(vst3.units), 1);
    v3_program_list_info list{};
    ASSERT_EQ(u->get_program_list_info(vst3.units, 0, &list), V3_OK);
    // The root unit refers to the one program list.
    EXPECT_EQ(list.id, unit.program_list_id);
    ASSERT_EQ(list.programCount, 32);
    for (int32_t p = 0; p < 32; ++p) {
        v3_str_128 name = {};
        ASSERT_EQ(u->get_program_name(vst3.units, list.id, p, name), V3_OK);
        EXPECT_EQ(text(name), vst.text(effGetProgramNameIndexed, p, 64)) << p;
        v3_str_128 shown = {};
        // Normalised p/31 on the program parameter must show program p's name, so 5/31 shows the
        // name of program 5.
        ASSERT_EQ(vst3.ctrl()->get_parameter_string_for_value(vst3.controller, kProgramId, p / 31.0,
                                                              shown),
                  V3_OK);
        EXPECT_EQ(text(shown), text(name));
    }
    v3_str_128 name = {};
    // Index 32 is past the 32 programs and list id 5 is expected to be unknown, so both calls must
    // fail.
    EXPECT_NE(u->get_program_name(vst3.units, list.id, 32, name), V3_OK);
    EXPECT_NE(u->get_program_name(vst3.units, 5, 0, name), V3_OK);
}

} // namespace
