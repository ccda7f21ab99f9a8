/*
 * Runs the two start-up asset definitions in turn, sounds before sprites.
 */
#include "audio/sound.h"
#include "game/game.h"
#include "video/catalogue.h"

void DefineAssets() {
    DefineSounds();
    DefineSprites();
}
