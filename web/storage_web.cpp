// The high score in the browser's storage: the working directory lives in
// memory, so its "high_score.txt" is copied from localStorage before the
// first tick and back whenever the game has written it.
#include <emscripten.h>

#include "web/web.h"

// Imported from JavaScript (page.js), which gets the file system to work on.
EM_JS(void, WebRestoreFiles, (), { Module.tv.restoreFiles(FS); });
EM_JS(void, WebKeepFiles, (), { Module.tv.keepFiles(FS); });

void RestoreStoredFiles() { WebRestoreFiles(); }
void KeepStoredFiles() { WebKeepFiles(); }
