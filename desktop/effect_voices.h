// How the desktop mixes one effect asked for many times; the mix test
// follows the same rule, and the page's player (web/page.js) too.
#pragma once

// A slot asked for again within one tick sounds once. Across ticks its
// copies overlap, at most kEffectVoices at once: a request beyond them
// fades the oldest out over kGiveWayMs, soon enough to free its channel by
// the next tick, not so abruptly that it clicks.
constexpr int kEffectVoices = 3;
constexpr int kGiveWayMs = 10;
