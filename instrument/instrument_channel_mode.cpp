#include "engine/envelope.h"
#include "engine/voice.h"
#include "instrument/instrument.h"

// The sustain pedal and the channel-mode messages, on every channel alike. Releases act where
// a note-off acts: a sounding note at once (from the start of the block about to render), a
// pending note at the message's own offset counted from the note's start.
namespace {
constexpr int kControllerSustain = 64;
constexpr int kControllerAllSoundOff = 120;
constexpr int kControllerResetAll = 121;
constexpr int kControllerAllNotesOff = 123;
constexpr int kControllerOmniOff = 124;
constexpr int kControllerOmniOn = 125;
constexpr int kControllerVoicesOff = 126; // mono mode on: every voice silenced
constexpr int kControllerPolyOn = 127;
constexpr int kPedalDownFrom = 64;

bool hasPendingNote(const CVoice& voice) {
    return voice.pendingStamp != 0 && voice.pendingCountdown >= 0;
}

// The pending note is released deltaFrames into the block, counted from its start; at once
// when that lies before.
void schedulePendingRelease(CVoice& voice, int32_t deltaFrames) {
    const int64_t after = static_cast<int64_t>(deltaFrames) - voice.pendingCountdown;
    voice.pendingRelease = after > 0 ? static_cast<int32_t>(after) : 0;
}

// Forgets the voice's pending note and what was scheduled for it.
void dropPendingNote(CVoice& voice) {
    voice.pendingStamp = voice.pendingNote = voice.pendingDetune = voice.pendingVelocity = 0;
    voice.pendingCountdown = -1;
    voice.pendingRelease = -1;
    voice.pendingHeld = false;
}

// A voice's pending note and what was scheduled for it, kept across a clear.
struct SPendingNote {
    int32_t stamp, note, detune, velocity, countdown, release;
    bool held;
};

SPendingNote pendingNoteOf(const CVoice& voice) {
    return {voice.pendingStamp,    voice.pendingNote,      voice.pendingDetune,
            voice.pendingVelocity, voice.pendingCountdown, voice.pendingRelease,
            voice.pendingHeld};
}

void restorePendingNote(CVoice& voice, const SPendingNote& kept) {
    voice.pendingStamp = kept.stamp;
    voice.pendingNote = kept.note;
    voice.pendingDetune = kept.detune;
    voice.pendingVelocity = kept.velocity;
    voice.pendingCountdown = kept.countdown;
    voice.pendingRelease = kept.release;
    voice.pendingHeld = kept.held;
}

void releaseEnvelopes(CVoice& voice) {
    voice.ampEnv->release();
    voice.morphEnv->release();
}
} // namespace

bool CInstrument::channelModeMessage(int32_t controller, int32_t value, int32_t deltaFrames) {
    switch (controller) {
    case kControllerSustain:
        if ((value & 0x7F) >= kPedalDownFrom) {
            pedalDown = true;
        } else {
            liftPedal(deltaFrames);
        }
        return true;
    case kControllerAllSoundOff:
        // Silence at once, whatever the pedal does; the pedal itself stays as it is.
        for (CVoice* voice : voices) {
            if (voice) {
                voice->clear();
            }
        }
        return true;
    case kControllerResetAll:
        bendTarget = 1.0f;
        liftPedal(deltaFrames);
        return true;
    case kControllerAllNotesOff:
    case kControllerOmniOff:
    case kControllerOmniOn:
    case kControllerPolyOn:
        // As a note-off of every note: a pedal that is down keeps holding them.
        for (CVoice* voice : voices) {
            if (voice) {
                releaseVoice(*voice, deltaFrames, voice->state() != kVoiceFree, true);
            }
        }
        return true;
    case kControllerVoicesOff:
        for (CVoice* voice : voices) {
            if (voice) {
                voice->silence();
            }
        }
        pedalDown = false;
        return true;
    default:
        return false;
    }
}

void CInstrument::releaseVoice(CVoice& voice, int32_t deltaFrames, bool sounding, bool pending) {
    if (sounding) {
        if (pedalDown) {
            voice.held = true;
        } else {
            releaseEnvelopes(voice);
        }
    }
    // A note still waiting to start (in this block or beyond its end) is released where the
    // note-off falls; the pedal holds it unless an earlier note-off already scheduled that.
    if (pending && hasPendingNote(voice)) {
        if (pedalDown) {
            voice.pendingHeld = voice.pendingRelease < 0;
        } else {
            schedulePendingRelease(voice, deltaFrames);
        }
    }
}

void CInstrument::liftPedal(int32_t deltaFrames) {
    pedalDown = false;
    for (CVoice* voice : voices) {
        if (!voice) {
            continue;
        }
        if (voice->held) {
            voice->held = false;
            releaseEnvelopes(*voice);
        }
        if (voice->pendingHeld) {
            voice->pendingHeld = false;
            if (hasPendingNote(*voice)) {
                schedulePendingRelease(*voice, deltaFrames);
            }
        }
    }
}

void CInstrument::liftPedalAfterProgramLoad() {
    if (pedalLiftPending) {
        pedalLiftPending = false;
        liftPedal(0);
    }
}

void CInstrument::chokeNote(int32_t note) {
    for (CVoice* voice : voices) {
        if (!voice) {
            continue;
        }
        const bool sounding = voice->state() != kVoiceFree && (note < 0 || voice->note == note);
        const bool pending = hasPendingNote(*voice) && (note < 0 || voice->pendingNote == note);
        if (!sounding) {
            if (pending) {
                dropPendingNote(*voice);
            }
            continue;
        }
        // As All Sound Off for this voice; a pending note of another key still starts.
        const SPendingNote kept = pendingNoteOf(*voice);
        voice->clear();
        if (!pending) {
            restorePendingNote(*voice, kept);
        }
    }
}
