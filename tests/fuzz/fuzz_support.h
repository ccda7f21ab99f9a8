// Shared pieces of the fuzz targets: a check that stops the run loudly (the
// fuzzer keeps the input that broke it) and a private working directory for
// the readers that open files by a relative name.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>

#define FUZZ_CHECK(cond)                                                                  \
    do {                                                                                  \
        if (!(cond)) {                                                                    \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
            std::abort();                                                                 \
        }                                                                                 \
    } while (0)

// Enters a fresh temporary directory once per process; the readers then
// find their files there by the game's relative names.
inline void EnterScratchDirectory(const char* tag) {
    static bool entered = false;
    if (entered) return;
    std::string templ = std::string("/tmp/torvalune-fuzz-") + tag + "-XXXXXX";
    if (!mkdtemp(templ.data()) || chdir(templ.c_str()) != 0) {
        std::perror("torvalune fuzz: scratch directory");
        std::abort();
    }
    static const std::string dir = templ;
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    });
    entered = true;
}

inline void WriteFileOrDie(const char* name, std::span<const uint8_t> bytes) {
    std::FILE* f = std::fopen(name, "wb");
    FUZZ_CHECK(f != nullptr);
    if (!bytes.empty()) FUZZ_CHECK(std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size());
    FUZZ_CHECK(std::fclose(f) == 0);
}
