#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "instrument/program_record.h"
#include "tests/instrument/instrument_fixture.h"
#include "tests/tuning/hostile_tuning_files.h"

// A session restored through the VST 2 requests (a bank chunk, then the program change hosts
// send after it) whose program names a tuning file this machine cannot read: no dialog, no
// wait, standard tuning, the path kept for the machine that has the file; the editor's entry
// then locates it.
namespace {

class HostRestore : public InstrumentTest {
protected:
    // Restores a bank whose program 3 names path, as a host reopening a session does.
    static void restoreSession(CInstrument& target, const std::string& path) {
        std::vector<ProgramRecord> bank(kNumPrograms);
        std::memcpy(bank.data(), target.programs, kBankChunkSize);
        std::memset(bank[3].tuningPath, 0, sizeof bank[3].tuningPath);
        std::memcpy(bank[3].tuningPath, path.c_str(), path.size());
        ASSERT_EQ(target.dispatcher(effSetChunk, 0, kBankChunkSize, bank.data(), 0.0f), 1);
        target.dispatcher(effSetProgram, 0, 3, nullptr, 0.0f);
    }

    static std::string savedPath(CInstrument& target, int program) {
        void* bank = nullptr;
        EXPECT_EQ(target.dispatcher(effGetChunk, 0, 0, &bank, 0.0f), kBankChunkSize);
        return bank ? static_cast<ProgramRecord*>(bank)[program].tuningPath : "";
    }

    CHostileTuningFiles files;
};

TEST_F(HostRestore, UnreadableTuningNeverAsksAndKeepsThePathThroughASave) {
    const CInstrument standard(nullptr);
    for (const CHostileTuningFiles::SCase& c : files.cases()) {
        SCOPED_TRACE(c.what);
        CInstrument target(nullptr);
        restoreSession(target, c.path);
        EXPECT_EQ(files.dialogCalls(), 0);
        EXPECT_STREQ(target.getTuningName(), "standard");
        EXPECT_STRNE(target.tuningMap.getMessage(), "");
        for (int note = 0; note < 128; ++note) {
            ASSERT_EQ(target.tuningMap.frequency(note), standard.tuningMap.frequency(note)) << note;
        }
        EXPECT_EQ(savedPath(target, 3), c.path);
        // Program changes back and forth read the file again, and still never ask.
        target.dispatcher(effSetProgram, 0, 0, nullptr, 0.0f);
        target.dispatcher(effSetProgram, 0, 3, nullptr, 0.0f);
        EXPECT_EQ(files.dialogCalls(), 0);
        EXPECT_EQ(savedPath(target, 3), c.path);
        char name[64];
        EXPECT_TRUE(target.getMissingTuningFile(name, sizeof name));
    }
}

TEST_F(HostRestore, MissingFileNamesItselfForTheEditorsLocateEntry) {
    const std::string scale = files.dir + "/garbage.scl";
    const struct {
        std::string stored;
        const char* name;
    } cases[] = {
        {files.dir + "/moved/away.tun", "away.tun"},
        {"C:\\tunings\\windows.tun", "windows.tun"},
        // Of a pair, the file that is not there; the scale when both are and one does not read.
        {scale + "\n" + files.dir + "/gone.kbm", "gone.kbm"},
        {files.dir + "/gone.scl\n" + files.dir + "/gone.kbm", "gone.scl"},
        {scale + "\n" + scale, "garbage.scl"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        CInstrument target(nullptr);
        restoreSession(target, c.stored);
        char name[64] = {};
        EXPECT_TRUE(target.getMissingTuningFile(name, sizeof name));
        EXPECT_STREQ(name, c.name);
    }
    // A tuning that reads, and none at all, leave nothing to locate.
    char name[64] = {};
    restoreSession(*instrument, files.located);
    EXPECT_FALSE(instrument->getMissingTuningFile(name, sizeof name));
    restoreSession(*instrument, "");
    EXPECT_FALSE(instrument->getMissingTuningFile(name, sizeof name));
    EXPECT_EQ(files.dialogCalls(), 0);
}

// The user's own choice (the editor's entry) is the one place the dialog opens: the chosen file
// plays and goes into the program; a cancel keeps the missing file's path.
TEST_F(HostRestore, LocatingTheFileAsksOnceAndStoresTheChoice) {
    const std::string missing = files.dir + "/moved/away.tun";
    restoreSession(*instrument, missing);
    ASSERT_EQ(files.dialogCalls(), 0);
    instrument->setParameter(kParamTuningCommand, 1.0f);
    EXPECT_EQ(files.dialogCalls(), 1);
    EXPECT_STREQ(instrument->getTuningName(), "located");
    EXPECT_EQ(savedPath(*instrument, 3), files.located);
    char name[64];
    EXPECT_FALSE(instrument->getMissingTuningFile(name, sizeof name));
}

} // namespace
