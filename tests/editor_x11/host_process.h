#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

// talvir-host running as a child process, its standard output read line by line.
class CHostProcess {
public:
    CHostProcess() = default;
    ~CHostProcess() { stop(); }
    CHostProcess(const CHostProcess&) = delete;
    CHostProcess& operator=(const CHostProcess&) = delete;

    // environment: NAME=VALUE settings added to the child's environment.
    bool start(const std::vector<std::string>& args,
               const std::vector<std::string>& environment = {}) {
        int fds[2];
        if (pipe(fds) != 0) {
            return false;
        }
        pid = fork();
        if (pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            dup2(fds[1], 1);
            close(fds[0]);
            close(fds[1]);
            // The leak checker trips over the loaded library's thread-local block at exit
            // (a sanitizer fault, not a leak): leaks are checked in-process elsewhere.
            setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
            for (const std::string& setting : environment) {
                const size_t equals = setting.find('=');
                if (equals != std::string::npos) {
                    setenv(setting.substr(0, equals).c_str(), setting.substr(equals + 1).c_str(),
                           1);
                }
            }
            std::vector<char*> argv;
            for (const std::string& arg : args) {
                argv.push_back(const_cast<char*>(arg.c_str()));
            }
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(fds[1]);
        output = fds[0];
        return pid > 0;
    }

    // Waits for a line the predicate accepts (lines already read count too, from the first not
    // yet matched); false on timeout or end of output.
    bool waitForLine(const std::function<bool(const std::string&)>& accept, int milliseconds,
                     std::string* found = nullptr) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        for (;;) {
            while (next < lines.size()) {
                const std::string& line = lines[next++];
                if (accept(line)) {
                    if (found) {
                        *found = line;
                    }
                    return true;
                }
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                end - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !readMore(static_cast<int>(left.count()))) {
                return false;
            }
        }
    }
    bool waitForPrefix(const std::string& prefix, int milliseconds, std::string* found = nullptr) {
        return waitForLine([&](const std::string& line) { return line.rfind(prefix, 0) == 0; },
                           milliseconds, found);
    }
    // Reads whatever arrives within the time.
    void drain(int milliseconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                end - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !readMore(static_cast<int>(left.count()))) {
                return;
            }
        }
    }
    // Lines from the given one on.
    std::vector<std::string> linesFrom(size_t first) const {
        return std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(first),
                                        lines.end());
    }
    size_t lineCount() const { return lines.size(); }

    void signal(int number) {
        if (pid > 0) {
            kill(pid, number);
        }
    }
    // Waits for the process to end; its exit code, or -1 after a signal or the timeout.
    int wait(int milliseconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (pid > 0) {
            int status = 0;
            const pid_t done = waitpid(pid, &status, WNOHANG);
            if (done == pid) {
                pid = -1;
                // The rest of the output, up to its end (ten seconds at most).
                drain(10000);
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            if (std::chrono::steady_clock::now() >= end) {
                return -1;
            }
            readMore(20);
        }
        return -1;
    }
    void stop() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            pid = -1;
        }
        if (output >= 0) {
            close(output);
            output = -1;
        }
    }

private:
    // Reads what is there into lines; false at the end of the output or on timeout.
    bool readMore(int milliseconds) {
        if (output < 0) {
            return false;
        }
        pollfd fd{output, POLLIN, 0};
        if (poll(&fd, 1, milliseconds) <= 0) {
            return false;
        }
        char buffer[4096];
        const ssize_t n = read(output, buffer, sizeof buffer);
        if (n <= 0) {
            close(output);
            output = -1;
            return false;
        }
        partial.append(buffer, static_cast<size_t>(n));
        size_t newline;
        while ((newline = partial.find('\n')) != std::string::npos) {
            lines.push_back(partial.substr(0, newline));
            partial.erase(0, newline + 1);
        }
        return true;
    }

    pid_t pid = -1;
    int output = -1;
    std::string partial;
    std::vector<std::string> lines;
    size_t next = 0;
};
