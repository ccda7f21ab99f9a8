// The program's texts in the player's language, through gettext: English,
// or under a Japanese locale (or LANGUAGE=ja) the game's original texts.
#pragma once

constexpr char kTextDomain[] = "torvalune";

// First thing in main, before GTK starts: the locale from the environment
// and the catalogue, found beside the program in a build tree or in the
// install's locale directory.
void StartTranslations();
// A text to show the player: one of the game's original texts (its
// Japanese messages) or any GameText, in the player's language. Texts it
// does not know (file names, the system's own error texts) come back as
// they are.
const char* Translated(const char* text);
