#pragma once
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

// Tuning paths a session from another machine (or a hostile one) may name, none of which
// reads as a tuning: each must leave standard tuning at once, without a dialog and without a
// wait. Beside them, a desktop dialog of the test's own first on PATH (zenity and kdialog) that
// records every call and answers with `located` after a delay, as a person at a display would.
// Made in a fresh folder, removed with it; PATH and DISPLAY are put back afterwards.
class CHostileTuningFiles {
public:
    struct SCase {
        const char* what;
        std::string path;
    };

    CHostileTuningFiles() {
        char pattern[] = "/tmp/talvir-hostile-XXXXXX";
        if (mkdtemp(pattern) == nullptr) {
            ADD_FAILURE() << "no temporary folder";
            return;
        }
        dir = pattern;
        for (const char* name : {"PATH", "DISPLAY", "WAYLAND_DISPLAY"}) {
            const char* value = std::getenv(name);
            saved.push_back({name, value != nullptr, value ? value : ""});
        }
        write("located.tun", "[Tuning]\nnote 69=6900\n");
        located = dir + "/located.tun";
        for (const char* program : {"zenity", "kdialog"}) {
            write(program, "#!/bin/sh\necho \"$0\" >> '" + dir +
                               "/calls'\nsleep 0.5\nprintf '%s\\n' '" + located + "'\n");
            chmod((dir + "/" + program).c_str(), 0755);
        }
        const std::string path = saved[0].set ? dir + ":" + saved[0].value : dir;
        setenv("PATH", path.c_str(), 1);
        setenv("DISPLAY", ":97", 1);
        unsetenv("WAYLAND_DISPLAY");

        mkdir((dir + "/folder.tun").c_str(), 0755);
        mkfifo((dir + "/fifo.tun").c_str(), 0644);
        write("large.tun", "[Tuning]\n" + std::string(2 * 1024 * 1024, ';') + "\n");
        std::string garbage;
        for (unsigned i = 0; i < 4096; ++i) {
            garbage += static_cast<char>((i * 7919u + 13u) % 251u);
        }
        write("garbage.tun", garbage);
        write("garbage.scl", garbage);
    }

    ~CHostileTuningFiles() {
        for (const SSaved& s : saved) {
            if (s.set) {
                setenv(s.name, s.value.c_str(), 1);
            } else {
                unsetenv(s.name);
            }
        }
        if (!dir.empty()) {
            std::system(("rm -rf '" + dir + "'").c_str());
        }
    }

    std::vector<SCase> cases() const {
        return {
            {"missing", dir + "/moved/away.tun"},
            {"folder", dir + "/folder.tun"},
            {"endless device", "/dev/zero"},
            {"process memory", "/proc/self/mem"},
            {"pipe without writer", dir + "/fifo.tun"},
            {"2 MB file", dir + "/large.tun"},
            {"garbage tun", dir + "/garbage.tun"},
            {"garbage scale", dir + "/garbage.scl"},
            {"scale and missing mapping", dir + "/garbage.scl\n" + dir + "/missing.kbm"},
        };
    }

    // How many times a dialog program was started.
    int dialogCalls() const {
        std::ifstream in(dir + "/calls");
        int lines = 0;
        std::string line;
        while (std::getline(in, line)) {
            ++lines;
        }
        return lines;
    }

    std::string dir;
    // The file the stand-in dialog answers with: a tuning that reads.
    std::string located;

private:
    void write(const std::string& name, const std::string& bytes) {
        std::ofstream(dir + "/" + name, std::ios::binary) << bytes;
    }

    struct SSaved {
        const char* name;
        bool set;
        std::string value;
    };
    std::vector<SSaved> saved;
};
