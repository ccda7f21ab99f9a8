// torvalune-launch [--sample FILE [--also PID]] PROGRAM [ARGS...]
//
// Notes CLOCK_MONOTONIC in TORVALUNE_PROBE_EXEC_NS and becomes PROGRAM (same
// process id), so that start-up can be timed from the very exec. With
// --sample, a child process first forks off and, every 250 ms until the
// program ends, writes one line per thread of the program (and of the
// --also process, e.g. the X server):
//   t_ns pid tid utime_ticks stime_ticks rss_bytes name
#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

long long Now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

bool ReadFile(const std::string& path, char* buf, size_t size) {
    std::FILE* f = std::fopen(path.c_str(), "r");
    if (!f) return false;
    const size_t n = std::fread(buf, 1, size - 1, f);
    std::fclose(f);
    buf[n] = 0;
    return n > 0;
}

// One process: a line per thread. False once it is gone.
bool SampleProcess(std::FILE* out, long long t, int pid) {
    char buf[4096];
    const std::string base = "/proc/" + std::to_string(pid);
    // A process that has ended but not been reaped yet counts as gone.
    if (!ReadFile(base + "/stat", buf, sizeof buf)) return false;
    const char* state = std::strrchr(buf, ')');
    if (!state || state[1] == 0 || state[2] == 'Z' || state[2] == 'X') return false;
    if (!ReadFile(base + "/statm", buf, sizeof buf)) return false;
    long pages = 0, resident = 0;
    if (std::sscanf(buf, "%ld %ld", &pages, &resident) != 2) return false;
    const long long rss = static_cast<long long>(resident) * sysconf(_SC_PAGESIZE);
    DIR* dir = opendir((base + "/task").c_str());
    if (!dir) return false;
    while (dirent* e = readdir(dir)) {
        if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
        if (!ReadFile(base + "/task/" + e->d_name + "/stat", buf, sizeof buf)) continue;
        // "tid (name) state ..." where the name may hold spaces or parentheses.
        char* open = std::strchr(buf, '(');
        char* close = std::strrchr(buf, ')');
        if (!open || !close) continue;
        *close = 0;
        std::string name = open + 1;
        for (char& c : name)
            if (c == ' ') c = '_';
        unsigned long utime = 0, stime = 0;
        // After ") ": state, then fields 4..13, then utime (14) and stime (15).
        const char* rest = close + 2;
        if (std::sscanf(rest, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &utime,
                        &stime) != 2)
            continue;
        std::fprintf(out, "%lld %d %s %lu %lu %lld %s\n", t, pid, e->d_name, utime, stime, rss,
                     name.c_str());
    }
    closedir(dir);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    int arg = 1;
    const char* sampleFile = nullptr;
    int also = 0;
    while (arg + 1 < argc && argv[arg][0] == '-') {
        if (std::strcmp(argv[arg], "--sample") == 0)
            sampleFile = argv[arg + 1];
        else if (std::strcmp(argv[arg], "--also") == 0)
            also = std::atoi(argv[arg + 1]);
        else
            break;
        arg += 2;
    }
    if (arg >= argc) {
        std::fprintf(stderr,
                     "usage: torvalune-launch [--sample FILE [--also PID]] PROGRAM [ARGS...]\n");
        return 2;
    }
    if (sampleFile) {
        const int program = getpid();
        std::FILE* out = std::fopen(sampleFile, "w");
        if (!out) {
            std::perror(sampleFile);
            return 2;
        }
        const pid_t child = fork();
        if (child == 0) {
            // Ends by itself once the program has gone.
            for (;;) {
                const long long t = Now();
                if (!SampleProcess(out, t, program)) break;
                if (also > 0) SampleProcess(out, t, also);
                std::fflush(out);
                usleep(250000);
            }
            std::fclose(out);
            _exit(0);
        }
        std::fclose(out);
        if (child < 0) std::perror("fork");
    }
    const std::string ns = std::to_string(Now());
    setenv("TORVALUNE_PROBE_EXEC_NS", ns.c_str(), 1);
    execv(argv[arg], argv + arg);
    std::perror(argv[arg]);
    return 127;
}
