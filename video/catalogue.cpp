/*
 * Passes each catalogue entry to DefineSprite, in the catalogue's order.
 */
#include "video/catalogue.h"

#include "video/video.h"

void DefineSprites() {
    for (const SpriteDef& d : kCatalogue)
        DefineSprite(d.id, d.cellX, d.cellY, d.cellW, d.cellH, d.hotX, d.hotY);
}
