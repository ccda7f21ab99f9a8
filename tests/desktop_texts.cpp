// The desktop program's texts in each language: the menu and the about box
// built from their real sources and the built catalogue, and the game's own
// messages as the desktop shows them. With LANGUAGE=ja every text must be the
// original byte for byte; with LANG=C or en_US the English. The menus need
// an X server: the suite starts its own Xvfb.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "desktop/messages.h"
#include "desktop/window_gtk.h"

// What the about box takes from the rest of the shell.
GtkWidget* g_hWnd = nullptr;
GtkWidget* PictureWidget() { return nullptr; }
void ClearKeyboard() {}

namespace {

// Stays -1 when there was no fork or it failed. TearDownTestSuite signals only a positive id,
// because kill with -1 would reach every process the user may signal.
pid_t g_xvfb = -1;

// Xvfb on a free display, which it names through -displayfd.
bool StartXvfb() {
    int fds[2];
    if (pipe(fds) != 0) return false;
    g_xvfb = fork();
    if (g_xvfb == 0) {
        close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "800x600x24", "-nolisten",
               "tcp", static_cast<char*>(nullptr));
        // _exit skips the exit handlers and buffers copied from the parent, which would otherwise
        // run or be flushed twice.
        _exit(127);
    }
    // The parent has to close its copy of the write end. If Xvfb fails to start, the read below
    // then meets the end of the pipe; with the copy open it would wait for ever.
    close(fds[1]);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    // Nothing was read, so the server ended before it could name a display.
    if (number.empty()) return false;
    // The server writes a bare number, so 99 becomes the display name :99.
    setenv("DISPLAY", (":" + number).c_str(), 1);
    return true;
}

struct Language {
    const char* name;
    std::vector<std::pair<const char*, const char*>> env;  // null: unset
};

// LANG is unset here, so LANGUAGE alone has to select Japanese.
const Language kJapanese = {"LANGUAGE=ja", {{"LANGUAGE", "ja"}, {"LANG", nullptr}}};
const Language kEnglish[] = {
    {"LANG=C", {{"LANGUAGE", nullptr}, {"LANG", "C"}}},
    {"LANG=en_US.UTF-8", {{"LANGUAGE", nullptr}, {"LANG", "en_US.UTF-8"}}},
};

void Use(const Language& language) {
    // LC_ALL and LC_MESSAGES outrank LANG, so the values of the machine running the tests are
    // cleared first.
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    for (const auto& [name, value] : language.env) {
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    // Comes last because the language is chosen from the environment set above. Texts fetched
    // before this call keep their old language, so callers build menus and boxes after it.
    StartTranslations();
}

std::string g_localeDir;
bool g_bLocaleFailed = false;  // compiling it failed once: not tried again

class DesktopTexts : public testing::Test {
public:
    static void SetUpTestSuite() {
        ASSERT_TRUE(StartXvfb());
        gtk_disable_setlocale();
        ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
        g_hWnd = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    }
    static void TearDownTestSuite() {
        if (g_xvfb > 0) {
            kill(g_xvfb, SIGTERM);
            waitpid(g_xvfb, nullptr, 0);
        }
        std::error_code ignored;
        if (!g_localeDir.empty()) std::filesystem::remove_all(g_localeDir, ignored);
    }

    // Each menu item's label and its mnemonic, in menu order.
    static std::vector<std::pair<std::string, unsigned>> MenuLabels() {
        GtkBuilder* builder = gtk_builder_new();
        EXPECT_TRUE(
            gtk_builder_add_from_file(builder, TORVALUNE_SOURCE_DIR "/resources/menu.ui", nullptr));
        std::vector<std::pair<std::string, unsigned>> labels;
        for (const char* id :
             {"file_menu_item", "command_preferences", "command_exit", "help_menu_item",
              "command_about", "command_controls", "screen_menu_item", "command_screen_mode"}) {
            GtkWidget* item = GTK_WIDGET(gtk_builder_get_object(builder, id));
            GtkWidget* label = gtk_bin_get_child(GTK_BIN(item));
            labels.emplace_back(
                gtk_menu_item_get_label(GTK_MENU_ITEM(item)),
                gdk_keyval_to_upper(gtk_label_get_mnemonic_keyval(GTK_LABEL(label))));
        }
        g_object_unref(builder);
        return labels;
    }

    // The about box's caption and its text lines.
    static std::vector<std::string> AboutTexts() {
        ShowAboutBox();
        std::vector<std::string> texts;
        GList* windows = gtk_window_list_toplevels();
        // The list is a copy made for the caller, so destroying a window inside the loop does not
        // disturb the walk.
        for (GList* w = windows; w; w = w->next) {
            GtkWindow* window = GTK_WINDOW(w->data);
            if (gtk_window_get_transient_for(window) != GTK_WINDOW(g_hWnd)) continue;
            texts.emplace_back(gtk_window_get_title(window));
            GList* children =
                gtk_container_get_children(GTK_CONTAINER(gtk_bin_get_child(GTK_BIN(window))));
            for (GList* c = children; c; c = c->next)
                if (GTK_IS_LABEL(c->data))
                    texts.emplace_back(gtk_label_get_text(GTK_LABEL(c->data)));
            g_list_free(children);
            // Destroyed once read, so that the next call does not find this box again and report
            // its texts twice.
            gtk_widget_destroy(GTK_WIDGET(window));
        }
        g_list_free(windows);
        return texts;
    }
};

using Labels = std::vector<std::pair<std::string, unsigned>>;
using Texts = std::vector<std::string>;

// A Japanese locale of its own, compiled into a scratch directory (LOCPATH),
// since few machines have one installed; null when the locale sources are
// missing.
const char* JapaneseLocaleDir() {
    if (g_localeDir.empty() && !g_bLocaleFailed) {
        char scratch[] = "/tmp/torvalune-locale-XXXXXX";
        if (!mkdtemp(scratch)) return nullptr;
        g_localeDir = scratch;
        // Put together piece by piece: GCC 12 sees an overlap in "..." +
        // string (-Wrestrict).
        std::string make = "localedef -i ja_JP -f UTF-8 ";
        make += g_localeDir;
        make += "/ja_JP.UTF-8 2>/dev/null";
        if (std::system(make.c_str()) != 0) {
            std::error_code ignored;
            std::filesystem::remove_all(g_localeDir, ignored);
            g_localeDir.clear();
            g_bLocaleFailed = true;
        }
    }
    return g_localeDir.empty() ? nullptr : g_localeDir.c_str();
}

void ExpectOriginalMenuAndAboutBox() {
    EXPECT_EQ(DesktopTexts::MenuLabels(), (Labels{{"ﾌｧｲﾙ(_F)", GDK_KEY_F},
                                                  {"設定(_P) ...", GDK_KEY_P},
                                                  {"ｱﾌﾟﾘｹｰｼｮﾝの終了(_X)", GDK_KEY_X},
                                                  {"ﾍﾙﾌﾟ(_H)", GDK_KEY_H},
                                                  {"ﾊﾞｰｼﾞｮﾝ情報(_A) ...", GDK_KEY_A},
                                                  {"操作方法(_C) ...", GDK_KEY_C},
                                                  {"画面(_S)", GDK_KEY_S},
                                                  {"画面モードの変更 Alt+S(_F)", GDK_KEY_F}}));
    EXPECT_EQ(DesktopTexts::AboutTexts(),
              (Texts{"ﾊﾞｰｼﾞｮﾝ情報", "torvalune ver.2.0", "Linux desktop edition"}));
}

TEST_F(DesktopTexts, JapaneseShowsTheOriginalMenuAndAboutBox) {
    Use(kJapanese);
    ExpectOriginalMenuAndAboutBox();
}

TEST_F(DesktopTexts, AJapaneseLocaleShowsThemWithoutLanguage) {
    const char* dir = JapaneseLocaleDir();
    if (!dir) GTEST_SKIP() << "no ja_JP locale source (package locales) to compile";
    // Set before Use, so that the locale directory is in place when the locale is looked up, and
    // unset at the end so that later tests search the system's own.
    setenv("LOCPATH", dir, 1);
    Use({"LANG=ja_JP.UTF-8", {{"LANGUAGE", nullptr}, {"LANG", "ja_JP.UTF-8"}}});
    ExpectOriginalMenuAndAboutBox();
    EXPECT_STREQ(Translated("COMの初期化に失敗"), "COMの初期化に失敗");
    unsetenv("LOCPATH");
}

TEST_F(DesktopTexts, OtherLocalesShowEnglishWithTheSameMnemonics) {
    for (const Language& language : kEnglish) {
        SCOPED_TRACE(language.name);
        Use(language);
        EXPECT_EQ(MenuLabels(), (Labels{{"_File", GDK_KEY_F},
                                        {"_Preferences ...", GDK_KEY_P},
                                        {"E_xit", GDK_KEY_X},
                                        {"_Help", GDK_KEY_H},
                                        {"_About ...", GDK_KEY_A},
                                        {"_Controls ...", GDK_KEY_C},
                                        {"_Screen", GDK_KEY_S},
                                        {"Change screen mode Alt+S (_F)", GDK_KEY_F}}));
        EXPECT_EQ(AboutTexts(), (Texts{"About", "torvalune ver.2.0", "Linux desktop edition"}));
    }
}

// The game's messages (boxes and debug lines) as the desktop shows them.
TEST_F(DesktopTexts, TheGamesMessagesAreTheOriginalsInJapaneseAndEnglishElsewhere) {
    const char* originals[] = {
        "COMの初期化に失敗",
        "パフォーマンスの作成に失敗",
        "パフォーマンスの初期化に失敗",
        "デフォルト・オーディオパスの取得に失敗",
        "ローダーの初期化（検索パスをカレント・ディレクトリに設定）に失敗",
        "ローダーに検索パスを設定に失敗",
        "セグメント作成（ファイルをロード）に失敗",
        "セグメントの長さを取得に失敗",
        "スタンダードMIDIファイルの場合は、パラメータを設定するに失敗",
        "バンドのダウンロードに失敗",
        "データファイルのオープンに失敗しました。保存を中止しました。\n",
    };
    Use(kJapanese);
    for (const char* text : originals) EXPECT_STREQ(Translated(text), text);
    EXPECT_STREQ(Translated("cannot save the high score"), "ハイスコアを保存できません");
    EXPECT_STREQ(Translated("handle is null\n"), "handle is null\n");
    // The desktop's own texts have their Japanese too.
    EXPECT_STREQ(Translated("PAUSED"), "一時停止");
    EXPECT_STREQ(Translated("Controls"), "操作方法");
    EXPECT_STREQ(Translated("larger than %llu bytes"), "%llu バイトを超えています");
    for (const Language& language : kEnglish) {
        SCOPED_TRACE(language.name);
        Use(language);
        for (const char* text : originals) {
            const std::string shown = Translated(text);
            EXPECT_FALSE(shown.empty());
            for (unsigned char c : shown) EXPECT_LT(c, 0x80) << shown;
        }
        EXPECT_STREQ(Translated("COMの初期化に失敗"), "Starting the sound system failed");
        EXPECT_STREQ(Translated("cannot save the high score"), "cannot save the high score");
        // Paths and the system's own texts pass through.
        EXPECT_STREQ(Translated("/tmp/data/open13.wav"), "/tmp/data/open13.wav");
    }
}

}  // namespace
