// The scene machine: boot, title, play, failed (and game over), clear.
#include "actors/actors.h"
#include "audio/sound.h"
#include "board/board.h"
#include "game/game.h"
#include "input/buttons.h"
#include "platform/display.h"
#include "platform/input.h"
#include "video/sprite_ids.h"
#include "video/video.h"
#include "world/world.h"

const char kCreditLine[] = " 2026 TORVALUNE TEAM";
static_assert(sizeof kCreditLine == 21, "the credit line has 20 characters");

namespace {

void StartRoundFromScratch() {
    GenerateBoard();
    SetupRound();
}

void UpdateTitle() {
    if (g_scene.step == 1) {
        DrawGameScreen();
        if (DrawWipe(true)) {
            PlaySound(SndMainTune);
            SetScene(Play);
        }
        return;
    }
    ClearBackBuffer();
    DrawSprite(SprTitleLogo, 320, 160);
    if ((g_scene.frameCount / 40) % 2 == 1) DrawText("PUSH ENTER TO START", 225, 260);
    DrawText(kCreditLine, 215, 400);
    DrawText(" ROUND SELECT       ", 215, 416);
    DrawNumber(375, 416, 3, g_game.round);
    if (IsButtonDown(Up) && g_scene.auxCounter <= 0) {
        if (g_game.round < 99) ++g_game.round;
        g_scene.auxCounter = 10;
    }
    if (IsButtonDown(Down) && g_scene.auxCounter <= 0) {
        if (g_game.round > 1) --g_game.round;
        g_scene.auxCounter = 10;
    }
    --g_scene.auxCounter;
    ++g_scene.timer;
    if (g_scene.timer > 50 && IsButtonDown(Start)) {
        g_scene.step = 1;
        g_game.score = 0;
        g_game.lives = 3;
        StartRoundFromScratch();
    }
}

void UpdatePlay() {
    UpdatePlayer();
    UpdateEnemies();
    UpdateEffects();
    UpdateShots();
    UpdateCells();
    DrawGameScreen();
    ++g_scene.auxCounter;
    if (g_scene.auxCounter < 100 && g_scene.scene == Play) DrawRoundBanner();
}

// The wipes of the failed and clear scenes: step 0 covers the play screen,
// step 2 uncovers it and play resumes.
void CoverStep() {
    DrawGameScreen();
    if (DrawWipe(false)) g_scene.step = 1;
}

void RevealStep() {
    DrawGameScreen();
    if (DrawWipe(true)) SetScene(Play);
}

void UpdateFailed() {
    switch (g_scene.step) {
        case 0: CoverStep(); break;
        case 1:
            ClearBackBuffer();
            DrawText(g_game.timeLeft == 0 ? "  TIME OVER   " : "  YOU FAILED  ", 250, 235);
            if (++g_scene.timer <= 100) break;
            --g_game.lives;
            if (g_game.lives > 0) {
                g_scene.step = 2;
                SetupRound();
            } else {
                StopSound(SndMainTune);
                PlaySound(SndGameOverTune);
                if (g_game.score > g_game.highScore) {
                    g_game.highScore = g_game.score;
                    SaveHighScore(g_game.score);
                }
                g_scene.step = 3;
                g_scene.timer = 0;
            }
            break;
        case 2: RevealStep(); break;
        case 3:
            ClearBackBuffer();
            DrawText("     GAME OVER      ", 230, 208);
            DrawText("YOUR SCORE IS       ", 230, 240);
            DrawNumber(360, 240, 6, g_game.score);
            if (g_game.highScore == g_game.score) DrawText("   ITS HIGH SCORE!   ", 230, 256);
            ++g_scene.timer;
            if (g_scene.timer > 50 && IsButtonDown(Start))
                SetScene(Title);
            else if (g_scene.timer > 500)
                SetScene(Title);
            break;
        default: break;
    }
}

void UpdateClear() {
    switch (g_scene.step) {
        case 0: CoverStep(); break;
        case 1:
            ClearBackBuffer();
            DrawSprite(SprWordClear, 256, 224);
            DrawText("CLEAR BONUS 1000", 240, 256);
            if (++g_scene.timer <= 100) break;
            if (g_game.round < 99) ++g_game.round;
            g_game.score += 1000;
            g_scene.step = 2;
            StartRoundFromScratch();
            break;
        case 2: RevealStep(); break;
        default: break;
    }
}

}  // namespace

void GameTick() {
    PollInput();
    switch (g_scene.scene) {
        case Boot:
            SetClipRect(0, 16, 640, 464);
            g_game.highScore = LoadHighScore();
            SetScene(Title);
            break;
        case Title: UpdateTitle(); break;
        case Play: UpdatePlay(); break;
        case Failed: UpdateFailed(); break;
        case Clear: UpdateClear(); break;
        default: break;
    }
    PresentFrame();
    ++g_scene.frameCount;
}
