// The soundfont's file as FluidSynth reads it: served from a descriptor the
// program opened itself, whole or cut (ServedFont), through the loader's
// file callbacks.
#include <fluidsynth.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "desktop/sound/sound_sdl.h"
#include "posix/file_read.h"

namespace desktop_sound {

// Whether a regular file is there to be tried as a soundfont; errno says
// why not.
bool Readable(const char* path) {
    uint8_t first;
    const FileRead r = ReadFilePrefix(path, &first, 1, UINT64_MAX);
    // A path that is not a regular file gets EINVAL in place of the reader's own error number.
    errno = r.error == FileError::NotRegular ? EINVAL : r.sysError;
    return r.error == FileError::None;
}

ServedFont g_font;

// The positions of FluidSynth's open handles on it (it opens it again to
// load each preset's samples).
struct FontHandle {
    bool open;
    uint64_t at;
};

// At most eight handles are open at once; OpenFont returns null for a ninth.
FontHandle g_fontHandles[8];

// Reads exactly size bytes or fails: short reads are continued, interrupted ones retried, and the
// end of the file counts as failure. pread leaves the descriptor's own offset alone, so all
// handles can share one descriptor.
bool PreadFully(int fd, uint8_t* out, size_t size, uint64_t at) {
    while (size > 0) {
        const ssize_t n = pread(fd, out, size, static_cast<off_t>(at));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        out += n;
        size -= static_cast<size_t>(n);
        at += static_cast<uint64_t>(n);
    }
    return true;
}

// Reads the file as it is on disk, never the cut, since CutFont uses it to find the preset data
// before a cut exists.
bool ReadFont(void*, uint64_t at, void* out, size_t size) {
    return PreadFully(g_font.fd, static_cast<uint8_t*>(out), size, at);
}

void* OpenFont(const char* name) {
    if (g_font.fd < 0 || !g_font.name[0] || std::strcmp(name, g_font.name) != 0) return nullptr;
    for (FontHandle& h : g_fontHandles)
        if (!h.open) return &(h = FontHandle{true, 0});
    return nullptr;
}

int ReadOpenFont(void* buffer, fluid_long_long_t count, void* handle) {
    FontHandle& h = *static_cast<FontHandle*>(handle);
    const uint64_t size = g_font.Size();
    // A read past the end fails whole and leaves the position alone. Testing h.at first keeps size
    // - h.at from wrapping.
    if (count < 0 || h.at > size || static_cast<uint64_t>(count) > size - h.at) return FLUID_FAILED;
    uint8_t* out = static_cast<uint8_t*>(buffer);
    uint64_t at = h.at, left = static_cast<uint64_t>(count);
    h.at += left;
    if (!g_font.cut) return PreadFully(g_font.fd, out, left, at) ? FLUID_OK : FLUID_FAILED;
    // A cut font is joined from three sources: the patched header, the file up to prefix, then the
    // new tables. With prefix 1000, 100 bytes read at 950 take 50 from the file and 50 from the
    // start of tables.
    for (; left > 0 && at < sizeof g_font.riff; --left) *out++ = g_font.riff[at++];
    const uint64_t fromFile = at < g_font.prefix ? std::min(left, g_font.prefix - at) : 0;
    if (fromFile && !PreadFully(g_font.fd, out, fromFile, at)) return FLUID_FAILED;
    out += fromFile, at += fromFile, left -= fromFile;
    if (left) std::memcpy(out, g_font.tables.data() + (at - g_font.prefix), left);
    return FLUID_OK;
}

int SeekOpenFont(void* handle, fluid_long_long_t offset, int origin) {
    FontHandle& h = *static_cast<FontHandle*>(handle);
    const fluid_long_long_t base = origin == SEEK_SET   ? 0
                                   : origin == SEEK_CUR ? static_cast<fluid_long_long_t>(h.at)
                                   : origin == SEEK_END
                                       ? static_cast<fluid_long_long_t>(g_font.Size())
                                       : -1;
    // An unknown origin gives -1 and fails here. A position past the end is accepted; the next
    // read refuses it.
    if (base < 0 || base + offset < 0) return FLUID_FAILED;
    h.at = static_cast<uint64_t>(base + offset);
    return FLUID_OK;
}

fluid_long_long_t TellOpenFont(void* handle) {
    return static_cast<fluid_long_long_t>(static_cast<FontHandle*>(handle)->at);
}

int CloseOpenFont(void* handle) {
    static_cast<FontHandle*>(handle)->open = false;
    return FLUID_OK;
}

void CloseFont() {
    if (g_font.fd >= 0) close(g_font.fd);
    g_font = ServedFont{};
    for (FontHandle& h : g_fontHandles) h = FontHandle{};
}

}  // namespace desktop_sound
