#include "video/catalogue.h"

#include "audio/sound.h"
#include "video/video.h"

void DefineAssets() {
    DefineSounds();
    for (const SpriteDef& d : kCatalogue)
        DefineSprite(d.id, d.cellX, d.cellY, d.cellW, d.cellH, d.hotX, d.hotY);
}
