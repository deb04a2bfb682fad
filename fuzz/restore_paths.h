#pragma once
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

// Tuning paths a restored session may name that never read as a tuning file: missing, a
// folder, endless or unreadable devices, a pipe without a writer, a file above the size limit,
// garbage, a scale whose mapping is not there. A restore must pass over each at once: a
// blocking open of the pipe or a device hangs the fuzzer, which reports it. The files live in
// one folder of their own, made on first use and removed at exit.
inline const std::string& hostileRestoreFolder() {
    static std::string folder;
    if (folder.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/restore-fuzz-XXXXXX";
        if (mkdtemp(&pattern[0]) == nullptr) {
            return folder;
        }
        folder = pattern;
        mkfifo((folder + "/pipe.tun").c_str(), 0600);
        if (std::FILE* large = std::fopen((folder + "/large.tun").c_str(), "wb")) {
            std::fputs("[Tuning]\n", large);
            for (int i = 0; i < 2 * 1024; ++i) {
                std::fputs(std::string(1023, ';').c_str(), large);
                std::fputc('\n', large);
            }
            std::fclose(large);
        }
        if (std::FILE* garbage = std::fopen((folder + "/garbage.scl").c_str(), "wb")) {
            for (unsigned i = 0; i < 4096; ++i) {
                std::fputc(static_cast<int>((i * 7919u + 13u) % 251u), garbage);
            }
            std::fclose(garbage);
        }
        std::atexit([] { std::system(("rm -rf '" + hostileRestoreFolder() + "'").c_str()); });
    }
    return folder;
}

inline std::string hostileRestorePath(uint8_t choice) {
    const std::string& folder = hostileRestoreFolder();
    switch (choice % 8) {
    case 0:
        return folder + "/moved/away.tun";
    case 1:
        return folder;
    case 2:
        return "/dev/zero";
    case 3:
        return "/proc/self/mem";
    case 4:
        return folder + "/pipe.tun";
    case 5:
        return folder + "/large.tun";
    case 6:
        return folder + "/garbage.scl";
    default:
        return folder + "/garbage.scl\n" + folder + "/missing.kbm";
    }
}
