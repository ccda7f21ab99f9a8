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
// sizeof counts the ending zero too, hence 21.
static_assert(sizeof kCreditLine == 21, "the credit line has 20 characters");

namespace {

// Ticks of the scenes' steps.
constexpr int32_t kStartIgnoredTicks = 50;  // a Start held over from before is not taken
constexpr int32_t kMessageTicks = 100;      // "YOU FAILED", "TIME OVER", the clear bonus
constexpr int32_t kGameOverTicks = 500;     // then back to the title without a key
constexpr int32_t kRoundSelectRepeat = 10;  // ticks between two steps of the round selector
constexpr int32_t kBannerTicks = 100;       // the round's banner over the start of play

// The board comes first because SetupRound counts its number blocks: on an old, emptied board it
// would raise the round. After a lost life SetupRound is called alone, which keeps the board.
void StartRoundFromScratch() {
    GenerateBoard();
    SetupRound();
}

void UpdateTitle() {
    if (g_scene.step == TitleWipe) {
        // The round was already set up when Start was taken; it is drawn here but not updated, so
        // nothing moves until the wipe is done.
        DrawGameScreen();
        if (DrawWipe(true)) {
            PlaySound(SndMainTune);
            SetScene(Play);
        }
        return;
    }
    ClearBackBuffer();
    DrawSprite(SprTitleLogo, 320, 160);
    // Blinks with 40 ticks off and 40 on.
    if ((g_scene.frameCount / 40) % 2 == 1) DrawText("PUSH ENTER TO START", 225, 260);
    DrawText(kCreditLine, 215, 400);
    DrawText(" ROUND SELECT       ", 215, 416);
    DrawNumber(375, 416, 3, g_game.round);
    if (IsButtonDown(Up) && g_scene.auxCounter <= 0) {
        if (g_game.round < 99) ++g_game.round;
        // Counted down once a tick below, so a held button steps the round every 10 ticks. With
        // both buttons held Up wins, since this also blocks the test for Down.
        g_scene.auxCounter = kRoundSelectRepeat;
    }
    if (IsButtonDown(Down) && g_scene.auxCounter <= 0) {
        if (g_game.round > 1) --g_game.round;
        g_scene.auxCounter = kRoundSelectRepeat;
    }
    --g_scene.auxCounter;
    ++g_scene.timer;
    if (g_scene.timer > kStartIgnoredTicks && IsButtonDown(Start)) {
        g_scene.step = TitleWipe;
        g_game.score = 0;
        g_game.lives = 3;
        StartRoundFromScratch();
    }
}

void UpdatePlay() {
    // The order of the updates decides what one group sees of another's moves within the tick;
    // changing it would make recorded games replay differently.
    UpdatePlayer();
    UpdateEnemies();
    UpdateEffects();
    UpdateShots();
    UpdateCells();
    DrawGameScreen();
    ++g_scene.auxCounter;
    // An update above may have left the play scene in this very tick; the banner is then not
    // drawn.
    if (g_scene.auxCounter < kBannerTicks && g_scene.scene == Play) DrawRoundBanner();
}

// The wipes of the failed and clear scenes: the first covers the play
// screen, the second uncovers it and play resumes.
void CoverStep() {
    DrawGameScreen();
    if (DrawWipe(false)) g_scene.step = ShowMessage;
}

void RevealStep() {
    DrawGameScreen();
    if (DrawWipe(true)) SetScene(Play);
}

void UpdateFailed() {
    switch (g_scene.step) {
        case CoverWipe: CoverStep(); break;
        case ShowMessage:
            ClearBackBuffer();
            // Must be chosen before SetupRound, which fills timeLeft again.
            DrawText(g_game.timeLeft == 0 ? "  TIME OVER   " : "  YOU FAILED  ", 250, 235);
            // What follows runs once, on the tick the timer passes the limit, because both
            // branches below change the step.
            if (++g_scene.timer <= kMessageTicks) break;
            --g_game.lives;
            if (g_game.lives > 0) {
                g_scene.step = RevealWipe;
                SetupRound();
            } else {
                StopSound(SndMainTune);
                PlaySound(SndGameOverTune);
                // Only a higher score is saved; an equal one leaves the file alone.
                if (g_game.score > g_game.highScore) {
                    g_game.highScore = g_game.score;
                    SaveHighScore(g_game.score);
                }
                g_scene.step = ShowGameOver;
                // The message has run the timer past 100. Without this reset a Start still held
                // would be taken at once, and the game over screen would end early.
                g_scene.timer = 0;
            }
            break;
        case RevealWipe: RevealStep(); break;
        case ShowGameOver:
            ClearBackBuffer();
            DrawText("     GAME OVER      ", 230, 208);
            DrawText("YOUR SCORE IS       ", 230, 240);
            DrawNumber(360, 240, 6, g_game.score);
            // The high score was raised to the score before this step, so a new record shows as
            // equality.
            if (g_game.highScore == g_game.score) DrawText("   ITS HIGH SCORE!   ", 230, 256);
            ++g_scene.timer;
            if (g_scene.timer > kStartIgnoredTicks && IsButtonDown(Start))
                SetScene(Title);
            else if (g_scene.timer > kGameOverTicks)
                SetScene(Title);
            break;
        default: break;
    }
}

void UpdateClear() {
    switch (g_scene.step) {
        case CoverWipe: CoverStep(); break;
        case ShowMessage:
            ClearBackBuffer();
            DrawSprite(SprWordClear, 256, 224);
            DrawText("CLEAR BONUS 1000", 240, 256);
            if (++g_scene.timer <= kMessageTicks) break;
            // Raised before the new round is built, because SetupRound takes the enemy cap, the
            // shot spacing and the floor from it.
            if (g_game.round < 99) ++g_game.round;
            g_game.score += 1000;
            g_scene.step = RevealWipe;
            StartRoundFromScratch();
            break;
        case RevealWipe: RevealStep(); break;
        default: break;
    }
}

}  // namespace

void GameTick() {
    PollInput();
    switch (g_scene.scene) {
        case Boot:
            // Leaves strips of 16 pixels at the top and bottom for the score and time lines;
            // DrawGameScreen lifts this clip for them and then sets it again.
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
    // Raised last, so the title's blink and the wipe's pace see one value throughout a tick.
    ++g_scene.frameCount;
}
