// The settings file read and saved by the desktop program: hostile files in
// its place, lines that make no sense, and the save that keeps what is not
// its own. Needs no display.
#include <fcntl.h>
#include <gdk/gdk.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <SDL.h>

#include "desktop/controller_sdl.h"
#include "desktop/keyboard_gtk.h"
#include "desktop/settings.h"
#include "platform/system.h"

namespace fs = std::filesystem;

// Holds one string for each failure reported since the last Clear, in order. The tests check the
// count as well as the text, so an unexpected second report fails too.
std::vector<std::string> g_reports;

// Stands outside the unnamed namespace so that the desktop code linked into this program can call
// it. Reports are collected as "what: path: reason" instead of being shown, and some tests compare
// that form in full.
void ReportFailure(const char* what, const char* path, const char* reason) {
    g_reports.push_back(std::string(what) + ": " + path + ": " + reason);
}

namespace {

// Set by main before the tests run, since the temporary directory's name is not known earlier.
fs::path g_dir;  // $XDG_CONFIG_HOME/torvalune

fs::path File() { return g_dir / "settings.ini"; }

// Removes whatever stands in the settings file's place, be it a FIFO, a directory or a link, and
// forgets the reports. It leaves g_settings and the bindings alone; the tests rely on LoadSettings
// to put those back to their defaults.
void Clear() {
    fs::remove_all(g_dir);
    fs::create_directories(g_dir);
    g_reports.clear();
}

// The stream is a temporary, closed at the end of the statement, so the text is on disk before
// LoadSettings looks for it.
void Write(const std::string& text) { std::ofstream(File(), std::ios::binary) << text; }

// Gives an empty string for a file that cannot be opened, and follows a link to the file behind
// it.
std::string Read(const fs::path& path = File()) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string Reports() {
    std::string all;
    for (const std::string& r : g_reports) all += r + "\n";
    return all;
}

// Keeps the order of the binding table, so the tests also check that keys come out in the order in
// which the file lists them.
std::vector<unsigned> KeysOf(Button button) {
    std::vector<unsigned> keys;
    for (int i = 0; i < g_keyBindingCount; ++i)
        if (g_keyBindings[i].button == button) keys.push_back(g_keyBindings[i].keyval);
    return keys;
}

// Overwrites the live bindings to find its answer. The case table below calls it while it is being
// built, before any LoadSettings, so the keys under test are not disturbed.
std::vector<unsigned> DefaultKeysOf(Button button) {
    SetDefaultKeyBindings();
    return KeysOf(button);
}

TEST(DesktopSettings, AFileThatIsNoSettingsFileIsRefusedAtOnce) {
    struct Case {
        const char* name;
        void (*make)();
        const char* reason;
    };
    const Case cases[] = {
        // Opened the ordinary way, it would wait for a writer for ever.
        {"a FIFO", [] { ASSERT_EQ(::mkfifo(File().c_str(), 0600), 0); }, "not a regular file"},
        {"a directory", [] { fs::create_directory(File()); }, "not a regular file"},
        // 1 GiB of nothing: neither read nor held in memory.
        {"a sparse 1 GiB file",
         [] {
             Write("[Window]\nScale=2\n");
             // Lengthens the file without writing data, far past the limit of 1048576 bytes. It
             // begins with a valid Scale=2, so a scale still at 1 shows that not even the start
             // was used.
             ASSERT_EQ(::truncate(File().c_str(), off_t{1} << 30), 0);
         },
         "larger than 1048576 bytes"},
    };
    for (const Case& c : cases) {
        Clear();
        c.make();
        LoadSettings();
        // The default scale. From the second case on it also shows that LoadSettings resets the 3
        // left by the case before.
        EXPECT_EQ(g_settings.scale, 1) << c.name;
        ASSERT_EQ(g_reports.size(), 1u) << c.name << "\n" << Reports();
        EXPECT_NE(g_reports[0].find(File().string() + ": " + c.reason), std::string::npos)
            << g_reports[0];
        // Never written over, whatever changed.
        g_settings.scale = 3;
        // The changed scale gives the save a reason to write. It has to leave the odd file alone
        // and do so silently: the number of reports stays at one.
        SaveSettings();
        EXPECT_EQ(g_reports.size(), 1u) << c.name << "\n" << Reports();
    }
    fs::remove(File());
}

TEST(DesktopSettings, ABadLineIsReportedByItsNumberAndTheRestIsUsed) {
    const std::string longLine(100000, 'x');
    // One q and then kMaxKeyBindings more make one key too many for the table, whatever its size
    // is.
    std::string manyKeys = "q";
    for (int i = 0; i < kMaxKeyBindings; ++i) manyKeys += ";q";
    struct Case {
        std::string text;
        int line;           // the line reported
        const char* words;  // in its report
        int scale;          // read from the rest of the file
        Button button;      // whose keys are checked
        std::vector<unsigned> keys;
    };
    // Each case has one bad line and good ones around it. The scale and keys expected show that
    // the good lines still count, and that a button whose own line is bad keeps all its default
    // keys rather than part of the list: A=q;Escape does not bind q.
    const Case cases[] = {
        {"[Window]\nScale=3\n" + longLine + "\n[Keys]\nB=q\n",
         3,
         "not a setting",
         3,
         ButtonB,
         {GDK_KEY_q}},
        {"[Window]\nScale=3\n[Keys]\nB=q\xff\nC=w\n", 4, "UTF-8", 3, ButtonB,
         DefaultKeysOf(ButtonB)},
        {"[Window]\nScale=3\n[Keys]\nLeft=\nC=w\n", 4, "Left has no key", 3, Left,
         DefaultKeysOf(Left)},
        {"[Keys]\nA=q;Escape\n[Window]\nScale=4\n", 2, "Escape is the game's own key", 4, ButtonA,
         DefaultKeysOf(ButtonA)},
        {"[Keys]\nStart=F11\n[Window]\nScale=4\n", 2, "F11 is the game's own key", 4, Start,
         DefaultKeysOf(Start)},
        {"[Keys]\nB=P\nC=Pause\n[Window]\nScale=4\n", 2, "P is the game's own key", 4, ButtonB,
         DefaultKeysOf(ButtonB)},
        {"[Keys]\nC=Alt_L\n", 2, "Alt_L is the game's own key", 1, ButtonC, DefaultKeysOf(ButtonC)},
        {"[Keys]\nB=nosuchkey" + longLine + "\nC=w\n",
         2,
         "no key is called \"nosuchkeyxxx",
         1,
         ButtonC,
         {GDK_KEY_w}},
        // More keys than the table holds: that button keeps its defaults.
        {"[Keys]\nLeft=" + manyKeys + "\n", 2, "too many keys in [Keys]", 1, Left,
         DefaultKeysOf(Left)},
        {"[Window]\nFullScreen=false\nScale=two\n[Keys]\nB=q\n",
         3,
         "[Window] Scale=two is not a whole number from 1 to 8",
         1,
         ButtonB,
         {GDK_KEY_q}},
        {"[Window]\nScale=9\n[Keys]\nB=q\n", 2, "Scale=9", 1, ButtonB, {GDK_KEY_q}},
        {"Scale=2\n[Keys]\nB=q\n", 1, "outside any [group]", 1, ButtonB, {GDK_KEY_q}},
        // The keys under a broken group's line are not taken for the group
        // before it.
        {"[Window]\nScale=2\n[Keys\nB=q\n", 3, "not a [group] line", 2, ButtonB,
         DefaultKeysOf(ButtonB)},
        {"[Window]\nScaleMode=blurry\nScale=2\n", 2, "ScaleMode=blurry is neither whole nor sharp",
         2, ButtonB, DefaultKeysOf(ButtonB)},
        {"[Window]\nScale=2\n[Sound]\nMute=perhaps\n", 4, "Mute=perhaps is neither true nor false",
         2, ButtonB, DefaultKeysOf(ButtonB)},
    };
    for (const Case& c : cases) {
        Clear();
        Write(c.text);
        LoadSettings();
        // Cut short because some of these texts contain the line of 100000 characters, which would
        // swamp a failure message.
        const std::string where = c.text.substr(0, 60);
        EXPECT_EQ(g_settings.scale, c.scale) << where;
        EXPECT_EQ(KeysOf(c.button), c.keys) << where;
        ASSERT_GE(g_reports.size(), 1u) << where;
        const std::string& report = g_reports[0];
        // Looks at the first report, which must name the line as an editor counts it, from 1 and
        // with group lines included.
        EXPECT_NE(report.find("settings.ini: line " + std::to_string(c.line) + ": "),
                  std::string::npos)
            << report;
        EXPECT_NE(report.find(c.words), std::string::npos) << report;
        // Quoted in part, never whole.
        EXPECT_LT(report.size(), 300u) << where;
        // The file stays the player's to mend: the exit's save leaves it.
        g_settings.scale = 5;
        // The save is tried with a changed scale, yet the file must come back byte for byte.
        // SaveSettings does not write over a file in which it found bad lines.
        SaveSettings();
        EXPECT_EQ(Read(), c.text) << where;
    }
}

TEST(DesktopSettings, AGoodFileIsReadWhole) {
    Clear();
    Write(
        "# mine\n[Window]\nScale=3\nFullScreen=true\nScaleMode=sharp\n[Sound]\nMute=true\n"
        "[Keys]\nA=q;KP_0\nStart=s\n");
    LoadSettings();
    // A good file has to load without any report, its comment line included.
    EXPECT_EQ(Reports(), "");
    EXPECT_EQ(g_settings.scale, 3);
    EXPECT_TRUE(g_settings.fullScreen);
    EXPECT_EQ(g_settings.scaleMode, ScaleMode::Sharp);
    EXPECT_TRUE(g_settings.mute);
    // One line may bind several keys to a button, separated by semicolons. They replace the
    // defaults instead of adding to them.
    EXPECT_EQ(KeysOf(ButtonA), (std::vector<unsigned>{GDK_KEY_q, GDK_KEY_KP_0}));
    EXPECT_EQ(KeysOf(Start), (std::vector<unsigned>{GDK_KEY_s}));
    EXPECT_EQ(KeysOf(ButtonB), DefaultKeysOf(ButtonB));
}

TEST(DesktopSettings, ThePadAndTheSoundAreReadAndWrittenBack) {
    Clear();
    Write(
        "[Pad]\nA=y;leftshoulder\nB=nosuchbutton\nHorizontal=rightx\nVertical=righty\n"
        "DeadZone=20\n[Sound]\nMusicVolume=40\nEffectsVolume=101\nSoundfont=/x/y.sf2\n"
        "no setting\n");
    LoadSettings();
    ASSERT_EQ(g_reports.size(), 3u) << Reports();
    const std::string reports = Reports();
    for (const char* line :
         {"line 3: no pad button is called \"nosuchbutton\"",
          "line 9: [Sound] EffectsVolume=101 is not a whole number from 0 to 100",
          "line 11: not a setting"})
        EXPECT_NE(reports.find(line), std::string::npos) << line << "\n" << reports;
    std::vector<int> a, b;
    // Sorts the pad table's controls by button. A has both of its new controls in file order,
    // while B keeps its default because its line named no known button.
    for (int i = 0; i < g_padBindingCount; ++i) {
        if (g_padBindings[i].button == ButtonA) a.push_back(g_padBindings[i].control);
        if (g_padBindings[i].button == ButtonB) b.push_back(g_padBindings[i].control);
    }
    EXPECT_EQ(a, (std::vector<int>{SDL_CONTROLLER_BUTTON_Y, SDL_CONTROLLER_BUTTON_LEFTSHOULDER}));
    EXPECT_EQ(b, (std::vector<int>{SDL_CONTROLLER_BUTTON_B}));  // its default
    EXPECT_EQ(g_padAxes.horizontal, SDL_CONTROLLER_AXIS_RIGHTX);
    EXPECT_EQ(g_padAxes.vertical, SDL_CONTROLLER_AXIS_RIGHTY);
    EXPECT_EQ(g_padAxes.deadZone, 20);
    EXPECT_EQ(g_settings.musicVolume, 40);
    // A value out of range is refused rather than moved to the nearest limit, as Scale=9 in the
    // test above leaves 1 and not 8. What remains here is 100.
    EXPECT_EQ(g_settings.effectsVolume, 100);
    EXPECT_EQ(g_settings.soundfont, "/x/y.sf2");

    // The preferences' explicit save writes a file with such lines too: a
    // line that is no setting kept as a comment, a value that made no sense
    // replaced by the one chosen. Read again, it holds what was chosen.
    g_padAxes.deadZone = 35;
    g_settings.effectsVolume = 60;
    // Returns nullptr on success. Unlike SaveSettings, it does write a file that had bad lines,
    // because the player asked for the save.
    EXPECT_EQ(SaveSettingsNow(), nullptr);
    const std::string saved = Read();
    for (const char* line :
         {"#no setting\n", "\nB=b;\n", "\nEffectsVolume=60\n", "\nDeadZone=35\n"})
        EXPECT_NE(saved.find(line), std::string::npos) << line << "\n" << saved;
    // The three reports of the first load must go, or the check for silence after the second load
    // would fail on them.
    g_reports.clear();
    LoadSettings();
    EXPECT_EQ(Reports(), "");
    EXPECT_EQ(g_padAxes.deadZone, 35);
    EXPECT_EQ(g_settings.effectsVolume, 60);
    EXPECT_EQ(g_settings.musicVolume, 40);
    SetDefaultPadBindings();
}

TEST(DesktopSettings, TheSaveWritesOnlyWhatChangedAndKeepsTheRest) {
    // Nothing chosen: no file.
    Clear();
    // Loading with no file present sets the defaults as the state that later changes are measured
    // against, so the save that follows finds nothing to write.
    LoadSettings();
    SaveSettings();
    EXPECT_FALSE(fs::exists(File()));
    // A new file is written whole.
    g_settings.scale = 2;
    SaveSettings();
    // With no file to begin with, one changed value brings out all three groups, defaults
    // included. Each key list ends in a semicolon.
    EXPECT_EQ(Read(),
              "[Window]\nScale=2\nFullScreen=false\n\n[Sound]\nMute=false\n\n[Keys]\n"
              "Left=Left;KP_Left;\nUp=Up;KP_Up;\nRight=Right;KP_Right;\nDown=Down;KP_Down;\n"
              "A=space;KP_Space;z;\nB=x;\nC=c;\nStart=Return;KP_Enter;\n");
    EXPECT_EQ(Reports(), "");

    // The player's comments and lines of other programs stay; a scale read
    // and not changed is not written again.
    Write("# mine\n[Window]\nScale=4\nColour=blue\n[Other]\nx=1\n");
    // Reading the file makes its contents the new point of comparison. Only FullScreen differs
    // from it afterwards, so that line is added to [Window], and no [Sound] or [Keys] group
    // appears.
    LoadSettings();
    g_settings.fullScreen = true;
    SaveSettings();
    // (GLib sets the file's first comment apart with an empty line.)
    const std::string saved =
        "# mine\n\n[Window]\nScale=4\nColour=blue\nFullScreen=true\n\n[Other]\nx=1\n";
    EXPECT_EQ(Read(), saved);
    // Saved once, the same choices write nothing more.
    const auto written = fs::last_write_time(File());
    SaveSettings();
    // An equal time stamp shows that the file was not written again, not even with the same
    // contents.
    EXPECT_EQ(fs::last_write_time(File()), written);
    // Saved again, nothing grows.
    g_settings.fullScreen = false;
    SaveSettings();
    g_settings.fullScreen = true;
    SaveSettings();
    // Two more saves, to false and back to true, must end in the same text: the line is replaced
    // each time, and neither lines nor blank lines pile up.
    EXPECT_EQ(Read(), saved);
    EXPECT_EQ(Reports(), "");
}

TEST(DesktopSettings, ALinkAReadOnlyFileOrAnIrregularOneIsKeptAndReported) {
    struct Case {
        const char* name;
        void (*make)();
        const char* reason;
    };
    const Case cases[] = {
        {"a link",
         [] {
             // The link is relative and its target lies in the same directory, which is why the
             // count of files below expects two here.
             std::ofstream(g_dir / "elsewhere.ini") << "[Window]\nScale=2\n";
             fs::create_symlink("elsewhere.ini", File());
         },
         "a symbolic link, not replaced"},
        {"a read-only file",
         [] {
             Write("[Window]\nScale=2\n");
             fs::permissions(File(), fs::perms::owner_read);
         },
         "read-only, not replaced"},
    };
    for (const Case& c : cases) {
        Clear();
        c.make();
        // Taken before the load and read through the link, so the comparison after the save covers
        // the target's contents as well.
        const std::string before = Read();
        LoadSettings();
        // Such files are still read as usual; it is only their replacement that is refused.
        EXPECT_EQ(g_settings.scale, 2) << c.name;
        g_settings.scale = 3;
        SaveSettings();
        EXPECT_EQ(Read(), before) << c.name;
        ASSERT_EQ(g_reports.size(), 1u) << c.name << "\n" << Reports();
        EXPECT_EQ(g_reports[0],
                  std::string("cannot save the settings: ") + File().string() + ": " + c.reason);
        // A save that renames a new file into place would turn the link into a regular file, even
        // with the right contents in it.
        EXPECT_EQ(fs::is_symlink(File()), std::string(c.name) == "a link") << c.name;
        // No temporary file left beside it.
        int files = 0;
        // Counts what is in the directory, so a temporary file left by the refused save would
        // show: one entry for the read-only file, two for the link and its target.
        for ([[maybe_unused]] const auto& e : fs::directory_iterator(g_dir)) ++files;
        EXPECT_EQ(files, std::string(c.name) == "a link" ? 2 : 1) << c.name;
    }
}

TEST(DesktopSettings, NoKeyTheProgramKeepsForItselfIsABinding) {
    // The letter P is reserved in both cases, since Shift or Caps Lock changes the key value. Both
    // Alt keys are reserved as well, while Control stays free for the player.
    for (const unsigned key : {GDK_KEY_Escape, GDK_KEY_p, GDK_KEY_P, GDK_KEY_Pause, GDK_KEY_F11,
                               GDK_KEY_F10, GDK_KEY_Alt_L, GDK_KEY_Alt_R})
        EXPECT_TRUE(IsShellKey(key)) << key;
    for (const unsigned key : {GDK_KEY_q, GDK_KEY_space, GDK_KEY_Return, GDK_KEY_F1, GDK_KEY_Left,
                               GDK_KEY_Control_L, GDK_KEY_comma})
        EXPECT_FALSE(IsShellKey(key)) << key;
}

}  // namespace

// A main of its own is needed because the environment has to point at a temporary directory before
// GLib is first used. It also keeps the tests away from the user's real settings.
int main(int argc, char** argv) {
    // GLib reads the configuration directory once, at its first use.
    char base[] = "/tmp/torvalune-settings-XXXXXX";
    // mkdtemp writes the final name over the Xs, so base must be a writable array, and g_dir may
    // be built from it only afterwards.
    if (!::mkdtemp(base)) return 1;
    ::setenv("XDG_CONFIG_HOME", base, 1);
    g_dir = fs::path(base) / "torvalune";
    testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
    // Removes the whole temporary directory once the tests are done. The status was saved before,
    // so it still decides the exit code.
    fs::remove_all(base);
    return status;
}
