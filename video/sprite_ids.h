// The sprite ids the game draws by name; video/catalogue.h gives each its
// place on the sheet.
#pragma once

#include <cstdint>

// Sprite ids by what they show. A group's first id is its frame 0; the
// frames that follow are counted from it (SprBlockTile + value, the wipe's
// SprWipeTile + step, an enemy species' bank + pose offset).
enum SpriteId : int32_t {
    SprBlank = 0,        // all transparent: draws nothing
    SprSmallDigit = 10,  // 10 small digits, 0 to 9
    SprLetterA = 20,     // the font's letters A to L; M to X follow at 32
    SprWordRound = 60,   // ROUND in large letters
    SprFloorEarth = 61,
    SprFloorGreyStone = 62,
    SprFloorMossy = 63,
    SprFloorCrackedEarth = 64,
    SprWordClear = 69,  // CLEAR! in large letters
    SprTitleLogo = 70,
    SprWallTopBase = 70,  // + a wall's terrain code: 72 to 78
    SprFloorDarkStone = 71,
    SprWallTopSingle = 72,  // also the frame around the board
    SprPit = 79,            // under every cell that is not floor
    SprLargeDigit = 80,     // 10 large digits of the round banner
    SprFontDigit = 90,      // 10 digits of the font
    SprPlayerLeft = 100,    // 8 walking frames each
    SprPlayerRight = 110,
    SprPlayerUp = 120,
    SprPlayerDown = 130,
    SprShadow = 140,            // under the player and the enemies
    SprPlayerArmsSpread = 141,  // the death animation runs 141 to 153
    SprPlayerStunned = 142,
    SprPlayerDeathLast = 153,
    SprSpeciesRedBrown = 200,  // an enemy species' bank: walking frames, poses
    SprSpeciesOlive = 300,
    SprSpeciesTeal = 400,
    SprRisingFirst = 500,  // an enemy rising from the floor, 4 stages
    SprRisingLast = 503,
    SprShieldBank = 500,   // + 10 x shield colour: red 510, blue 520, yellow 530
    SprRingRedFlat = 570,  // rings edge-on, 4 frames each: flat, then upright
    SprRingRedUpright = 574,
    SprRingYellowFlat = 580,
    SprRingYellowUpright = 584,
    SprRingBlueFlat = 590,
    SprRingBlueUpright = 594,
    SprOrbRed = 600,  // orbs in four sizes, largest first
    SprOrbYellow = 610,
    SprOrbBlue = 620,
    SprEnemyBlastFirst = 640,  // an enemy's destruction: blots, burst, smoke
    SprEnemyBlastLast = 645,
    SprEnemySmokeLast = 649,
    SprWipeTile = 650,  // 650 solid black to 659 clear
    SprWipeTileLast = 659,
    SprCursor = 670,        // 4 frames
    SprPickUpMarker = 680,  // 5 stages
    SprStarBurst = 685,     // the flash over a hit cell
    SprBlackTile = 686,     // a capsule
    SprBlockTile = 690,     // + the block's value, 1 to 9
    SprWhiteTile = 699,     // value 9; the flash over a vanishing cell
    SprItemStar = 710,      // 6 frames
    SprDebris = 716,
    SprVacancyOutline = 717,
    SprQuestionTile = 718,  // the flash over a refilling cell
    SprItemShadow = 719,
    SprItemMoon = 720,  // 6 frames
    SprItemClock = 726,
    SprItemHeart = 727,
    SprLabelOneUp = 728,
    SprLabelTimeBonus = 729,
};
