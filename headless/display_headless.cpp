// No window: the back buffer is composed as usual and never shown. Tests
// and the replay tool read it directly.
#include "headless/display_headless.h"

#include "platform/display.h"
#include "video/video.h"

bool InitVideo() { return CreateVideoSurfaces(); }
void ReleaseVideo() { ReleaseVideoSurfaces(); }
void PresentFrame() {}
