#include "desktop/messages.h"

#include <glib.h>
#include <glib/gi18n.h>
#include <libintl.h>

#include <clocale>
#include <cstdlib>
#include <cstring>

#ifndef TORVALUNE_LOCALEDIR
#define TORVALUNE_LOCALEDIR "../../share/locale"
#endif

namespace {

// The game's own texts, which it shows as they are under Japanese, and the
// English they stand for. The Japanese comes back from the ja catalogue.
struct Original {
    const char* text;
    const char* english;
};

constexpr Original kOriginals[] = {
    {"COMの初期化に失敗", N_("Starting the sound system failed")},
    {"パフォーマンスの作成に失敗", N_("Opening the sound device failed")},
    {"パフォーマンスの初期化に失敗", N_("Setting up the sound channels failed")},
    {"デフォルト・オーディオパスの取得に失敗", N_("Reading the sound format failed")},
    {"ローダーの初期化（検索パスをカレント・ディレクトリに設定）に失敗",
     N_("Reading the working directory, where the sound files are, failed")},
    {"ローダーに検索パスを設定に失敗", N_("The working directory cannot be searched for the sound "
                                          "files")},
    {"セグメント作成（ファイルをロード）に失敗", N_("Loading a sound file failed")},
    {"セグメントの長さを取得に失敗", N_("A sound file holds no sound")},
    {"スタンダードMIDIファイルの場合は、パラメータを設定するに失敗",
     N_("A tune is not a standard MIDI file")},
    {"バンドのダウンロードに失敗", N_("A tune cannot be made ready for the synthesizer")},
    {"データファイルのオープンに失敗しました。保存を中止しました。\n",
     N_("Opening the data file failed; the high score was not saved.\n")},
};

// The catalogue's directory: "locale" beside a program in its build tree,
// else the install's, found from the program's own place so that a moved
// install still finds it.
gchar* LocaleDir() {
    gchar* self = g_file_read_link("/proc/self/exe", nullptr);
    if (!self) return g_strdup(TORVALUNE_LOCALEDIR);
    gchar* here = g_path_get_dirname(self);
    g_free(self);
    gchar* dir = g_build_filename(here, "locale", nullptr);
    if (!g_file_test(dir, G_FILE_TEST_IS_DIR)) {
        g_free(dir);
        dir = g_path_is_absolute(TORVALUNE_LOCALEDIR)
                  ? g_strdup(TORVALUNE_LOCALEDIR)
                  : g_canonicalize_filename(TORVALUNE_LOCALEDIR, here);
    }
    g_free(here);
    return dir;
}

}  // namespace

void StartTranslations() {
    std::setlocale(LC_ALL, "");
    // The C locale ignores LANGUAGE; its UTF-8 twin honours it, so that
    // LANGUAGE=ja brings the original texts even where no locale is set.
    const char* messages = std::setlocale(LC_MESSAGES, nullptr);
    const char* language = std::getenv("LANGUAGE");
    if (language && *language && messages &&
        (std::strcmp(messages, "C") == 0 || std::strcmp(messages, "POSIX") == 0))
        std::setlocale(LC_MESSAGES, "C.UTF-8");
    // Numbers are read and written the one way whatever the locale.
    std::setlocale(LC_NUMERIC, "C");
    gchar* dir = LocaleDir();
    bindtextdomain(kTextDomain, dir);
    g_free(dir);
    bind_textdomain_codeset(kTextDomain, "UTF-8");
    textdomain(kTextDomain);
}

const char* Translated(const char* text) {
    if (!text || !*text) return text;
    for (const Original& o : kOriginals)
        if (std::strcmp(o.text, text) == 0) return g_dgettext(kTextDomain, o.english);
    return g_dgettext(kTextDomain, text);
}
