/*
 * Runs a CLAP plugin with an audio thread that calls process in a loop while the main thread acts
 * as the editor and host. Each block carries one controller-1 message whose value changes per
 * block. Meanwhile the main thread makes 300 begin, automate and end gestures on parameter 35 and
 * reads values and texts. Gestures queued by the editor leave as output events on the audio
 * thread, and the counts are atomics because both threads write them.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include <clap/plugin-factory.h>

#include "clap/clap_plugin.h"

// The editor's edits cross to the audio thread through the boundary's queue while the audio
// thread processes events that change parameters (controllers) and reports them: every shared
// access must be race-free.
namespace {

// Written by the audio thread's output callback and by the host's flush callback.
struct SCounts {
    std::atomic<int> begins{0};
    std::atomic<int> ends{0};
    std::atomic<int> values{0};
    std::atomic<int> flushRequests{0};
};

TEST(ClapEditorAudioThreads, EditsCrossWhileTheAudioThreadProcesses) {
    SCounts counts;
    clap_host_t host{};
    host.clap_version = CLAP_VERSION;
    host.host_data = &counts;
    host.name = "test";
    host.vendor = "";
    host.url = "";
    host.version = "1";
    // Only the params extension is offered; every other id gets null.
    host.get_extension = [](const clap_host_t*, const char* id) -> const void* {
        static const clap_host_params_t params = {
            [](const clap_host_t*, clap_param_rescan_flags) {},
            [](const clap_host_t*, clap_id, clap_param_clear_flags) {},
            [](const clap_host_t* h) { ++static_cast<SCounts*>(h->host_data)->flushRequests; }};
        return std::strcmp(id, CLAP_EXT_PARAMS) == 0 ? &params : nullptr;
    };
    host.request_restart = [](const clap_host_t*) {};
    host.request_process = [](const clap_host_t*) {};
    host.request_callback = [](const clap_host_t*) {};

    CClapPlugin plugin(&host);
    ASSERT_TRUE(plugin.init());
    ASSERT_TRUE(plugin.activate(44100.0, 128));
    ASSERT_TRUE(plugin.startProcessing());
    std::atomic<bool> done{false};

    std::thread audio([&] {
        std::vector<float> in(128, 0.01f), left(128), right(128);
        float* inputs[2] = {in.data(), in.data()};
        float* outputs[2] = {left.data(), right.data()};
        clap_audio_buffer_t inPort{inputs, nullptr, 2, 0, 0};
        clap_audio_buffer_t outPort{outputs, nullptr, 2, 0, 0};
        clap_event_midi_t controller{};
        // Size, a time of frame 5, the core space, MIDI type and no flags.
        controller.header = {sizeof controller, 5, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_MIDI, 0};
        controller.data[0] = 0xB0;
        controller.data[1] = 1;
        // The input list always holds one event, the controller, returned through ctx.
        const clap_input_events_t events{&controller, [](const clap_input_events_t*) { return 1u; },
                                         [](const clap_input_events_t* l, uint32_t) {
                                             return static_cast<const clap_event_header_t*>(l->ctx);
                                         }};
        const clap_output_events_t out{
            &counts, [](const clap_output_events_t* l, const clap_event_header_t* e) {
                auto* c = static_cast<SCounts*>(l->ctx);
                c->begins += e->type == CLAP_EVENT_PARAM_GESTURE_BEGIN;
                c->ends += e->type == CLAP_EVENT_PARAM_GESTURE_END;
                c->values += e->type == CLAP_EVENT_PARAM_VALUE;
                return true;
            }};
        clap_process_t call{};
        call.frames_count = 128;
        call.audio_inputs = &inPort;
        call.audio_outputs = &outPort;
        call.audio_inputs_count = 1;
        call.audio_outputs_count = 1;
        call.in_events = &events;
        call.out_events = &out;
        // At least 50 blocks, and more until the editor thread sets done.
        for (int b = 0; !done || b < 50; ++b) {
            controller.data[2] = static_cast<uint8_t>(b % 128);
            plugin.process(&call);
        }
        // The gestures the editor queued after the last block go out in the next ones: process
        // until a block sends nothing more (a hundred blocks at most).
        for (int b = 0; b < 100; ++b) {
            const int sent = counts.begins + counts.ends + counts.values;
            plugin.process(&call);
            if (counts.begins + counts.ends + counts.values == sent) {
                break;
            }
        }
    });

    // The editor's thread: dial gestures, and the host reading values and texts.
    for (int i = 0; i < 300; ++i) {
        plugin.answerInstrument(audioMasterBeginEdit, 35, 0, nullptr, 0.0f);
        plugin.answerInstrument(audioMasterAutomate, 35, 0, nullptr,
                                static_cast<float>(i % 10) / 10.0f);
        plugin.answerInstrument(audioMasterEndEdit, 35, 0, nullptr, 0.0f);
        double value = 0.0;
        char text[64];
        plugin.parameterValue(1, &value);
        plugin.valueToText(35, value, text, sizeof text);
    }
    done = true;
    audio.join();
    EXPECT_GT(counts.begins.load(), 0);
    // Every gesture begun must also be ended, once the queue is drained.
    EXPECT_EQ(counts.begins.load(), counts.ends.load());
    EXPECT_GT(counts.values.load(), 0);
    // 900 is 300 passes times three answerInstrument calls, so each begin, automate and end asks
    // the host for one flush.
    EXPECT_EQ(counts.flushRequests.load(), 900);
}

} // namespace
