// The headless display: the back buffer is composed as usual and never
// shown. Tests and the replay tool read it directly.
#pragma once

// The core's surfaces, up and down.
bool InitVideo();
void ReleaseVideo();
