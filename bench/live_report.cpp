// torvalune-live-report PROBE_LOG SAMPLES SECONDS PLOT.png [RESIDENT_MB]
//
// Reads what bench/live.sh recorded and prints the running program's
// figures for the SECONDS of play that follow the first play tick: ticks
// per second against the pacing's own 1000 / (14 + present time), drift,
// the work per pass, paints per second, CPU per second and resident memory
// from /proc, and the start-up time; draws the frame times over the run.
// With RESIDENT_MB, the memory (at most that, resident) and start-up (at
// most 300 ms) targets are judged too.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "game/host.h"

namespace {

// Scene numbers as they stand in the third figure of a 'T' line. Play decides where the window
// starts; the other two scenes the report names are looked up as 4 and 5 directly.
constexpr int kPlay = 2, kTitle = 1;

// One pass of the loop, lasting from this tick's start to the next one's. The first four fields
// come from the tick's own log line; the rest start at zero and are added up from the lines of
// other kinds.
struct Tick {
    double start, dur;  // ms
    int scene;
    bool changed;  // the tick changed the picture
    // All in ms. presentTick and presentLoop keep apart the present made inside the tick, which
    // dur already covers, and the one made after it, so only presentLoop may be added to dur.
    double present = 0, sleepReq = 0, sleepDur = 0, presentLoop = 0, presentTick = 0, paint = 0;
    int paints = 0;
};

// Also holds the presents, with convert left at 0 and factor used as the flag that tells the two
// kinds of present apart.
struct Paint {
    double start, dur, convert;  // ms
    int factor;
};

// One line of the sampler. cpuTicks is the running total of user and system time, so only
// differences between two samples mean anything; rss is the figure of the whole process, repeated
// on each of its threads' lines.
struct Sample {
    double t;  // ms
    int pid, tid;
    long long cpuTicks, rss;
    std::string name;
};

// An empty list gives 0, so a figure with nothing measured prints as zero instead of dividing by
// zero.
double Mean(const std::vector<double>& v) {
    double s = 0;
    for (double x : v) s += x;
    return v.empty() ? 0 : s / double(v.size());
}

// Nearest rank, without interpolation: for 101 values and q = 0.99 the index is 0.99 * 100 + 0.5,
// cut to 99. The list is taken by value because it is sorted here, while the caller's stays in
// tick order.
double Quantile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(q * double(v.size() - 1) + 0.5))];
}

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "torvalune-live-report: %s\n", what.c_str());
    std::exit(2);
}

// Draws the passes from first to last. The tick at last only closes the final interval and gets no
// point of its own, and it must start later than w0, because every x position is divided by that
// distance.
void Plot(const char* path, const std::vector<Tick>& ticks, size_t first, size_t last, double w0,
          double expectedMs) {
    const int W = 1200, H = 560, left = 70, right = 20;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, W, H);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    const double span = ticks[last].start - w0;
    // Time to pixels: w0 lands on x = 70 and the start of the last tick on x = 1180.
    auto X = [&](double t) { return left + (t - w0) / span * (W - left - right); };
    struct Panel {
        double top, height, lo, hi;
        const char* title;
    };
    // Top: the time from one tick to the next; bottom: the work in a pass.
    const Panel panels[2] = {
        {40, 300, 13, 17,
         "frame time, start of one tick to the next (ms); orange: 14 ms + the mean present time"},
        {400, 120, 0, 2,
         "work per pass (ms): tick with its present and paint, the loop's present; off-scale "
         "points on the edge"}};
    for (int pi = 0; pi < 2; ++pi) {
        const Panel& p = panels[pi];
        // Values outside the panel are clamped to its edge, so an outlier stays visible. In the
        // top panel, 14 ms gives 340 - 1/4 * 300 = 265; y grows downwards, hence the subtraction.
        auto Y = [&](double v) {
            v = std::clamp(v, p.lo, p.hi);
            return p.top + p.height - (v - p.lo) / (p.hi - p.lo) * p.height;
        };
        cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
        cairo_set_font_size(cr, 14);
        cairo_move_to(cr, left, p.top - 8);
        cairo_show_text(cr, p.title);
        cairo_set_font_size(cr, 11);
        cairo_set_line_width(cr, 1);
        const double step = pi == 0 ? 0.5 : 0.5;
        // The small tolerance keeps the line at the upper bound even if adding up the steps were
        // to round slightly above it. The top panel gets nine lines, 13.0 to 17.0, the bottom one
        // five.
        for (double v = p.lo; v <= p.hi + 1e-9; v += step) {
            cairo_set_source_rgb(cr, 0.88, 0.88, 0.88);
            cairo_move_to(cr, left, Y(v) + 0.5);
            cairo_line_to(cr, W - right, Y(v) + 0.5);
            cairo_stroke(cr);
            cairo_set_source_rgb(cr, 0.3, 0.3, 0.3);
            char label[16];
            std::snprintf(label, sizeof label, "%.1f", v);
            cairo_move_to(cr, 20, Y(v) + 4);
            cairo_show_text(cr, label);
        }
        // A label every 5 s, as far as whole seconds fit: a span of 59.9 s ends with the label 55
        // s.
        for (int sec = 0; sec <= int(span / 1000); sec += 5) {
            cairo_set_source_rgb(cr, 0.3, 0.3, 0.3);
            char label[16];
            std::snprintf(label, sizeof label, "%d s", sec);
            cairo_move_to(cr, X(w0 + sec * 1000.0) - 8, p.top + p.height + 16);
            cairo_show_text(cr, label);
        }
        if (pi == 0) {
            // The pace the loop aims at: 14 ms plus the measured present.
            cairo_set_source_rgb(cr, 0.9, 0.4, 0.1);
            cairo_set_line_width(cr, 1.5);
            cairo_move_to(cr, left, Y(expectedMs));
            cairo_line_to(cr, W - right, Y(expectedMs));
            cairo_stroke(cr);
        }
        cairo_set_source_rgb(cr, 0.1, 0.3, 0.7);
        // Stops one short of last, since the frame time needs the start of the following tick. The
        // squares gather in one path, which a single fill after the loop paints.
        for (size_t i = first; i + 1 <= last; ++i) {
            const double v =
                pi == 0 ? ticks[i + 1].start - ticks[i].start : ticks[i].dur + ticks[i].presentLoop;
            cairo_rectangle(cr, X(ticks[i].start) - 1, Y(v) - 1, 2.2, 2.2);
        }
        cairo_fill(cr);
    }
    cairo_destroy(cr);
    // Fail ends the process, so a plot that cannot be written also keeps the targets from being
    // printed.
    if (cairo_surface_write_to_png(s, path) != CAIRO_STATUS_SUCCESS)
        Fail(std::string(path) + ": cannot write");
    cairo_surface_destroy(s);
}

}  // namespace

// Works in one pass from top to bottom: read the log, assign presents and paints to ticks, cut the
// window, print the figures, then add the samples, the plot and the targets. A missed target is
// only printed; the exit code stays 0.
int main(int argc, char** argv) {
    if (argc != 5 && argc != 6)
        Fail("usage: torvalune-live-report PROBE_LOG SAMPLES SECONDS PLOT.png [RESIDENT_MB]");
    const double seconds = std::atof(argv[3]);
    std::ifstream log(argv[1]);
    if (!log) Fail(std::string(argv[1]) + ": cannot read");
    std::vector<Tick> ticks;
    // -1 stands for "not logged"; the start-up figures test for values above 0 before they are
    // used.
    double execMs = -1, firstTitleMs = -1;
    int loaded = -1;
    int skipped = 0;
    std::vector<Paint> paints;
    std::vector<Paint> presents;  // factor: 1 for the present at the end of GameTick
    std::string line;
    // Each line is a letter and then numbers, the first of them a time in ns where the kind needs
    // one. Letters not listed in the switch are passed over.
    while (std::getline(log, line)) {
        std::istringstream in(line);
        char kind = 0;
        long long a = 0, b = 0, c = 0;
        in >> kind >> a;
        switch (kind) {
            case 'X': execMs = double(a) / 1e6; break;
            case 'H': ++skipped; break;
            case 'F':
                in >> b;
                firstTitleMs = double(a) / 1e6;
                loaded = int(b);
                break;
            case 'T': {
                long long changed = 0;
                in >> b >> c >> changed;
                ticks.push_back(Tick{double(a) / 1e6, double(b) / 1e6, int(c), changed != 0});
                break;
            }
            case 'P':
                in >> b >> c;
                presents.push_back(Paint{double(a) / 1e6, double(b) / 1e6, 0, int(c)});
                break;
            // A pause carries no tick number and goes to the latest tick read, so the log must
            // hold a tick's line before its pauses. The requested time is already in ms, the
            // measured one in ns. Pauses ahead of the first tick are dropped.
            case 'S':
                in >> b >> c;
                if (!ticks.empty()) {
                    ticks.back().sleepReq += double(c);
                    ticks.back().sleepDur += double(b) / 1e6;
                }
                break;
            case 'D': {
                long long convert = 0, factor = 0;
                in >> b >> convert >> factor;
                paints.push_back(
                    Paint{double(a) / 1e6, double(b) / 1e6, double(convert) / 1e6, int(factor)});
                break;
            }
            default: break;
        }
    }
    // Each present and paint belongs to the tick whose pass it falls in (the
    // tick's own present is logged before the tick's line).
    {
        // The index only moves forward, so one sweep is enough, but it relies on ticks and
        // presents both being in order of their start times.
        size_t t = 0;
        for (const Paint& p : presents) {
            while (t + 1 < ticks.size() && ticks[t + 1].start <= p.start) ++t;
            // Presents from before the first tick belong to no pass. The test for an empty list
            // must come first, as it guards the index.
            if (ticks.empty() || p.start < ticks[t].start) continue;
            (p.factor ? ticks[t].presentTick : ticks[t].presentLoop) += p.dur;
        }
    }
    {
        // The same sweep for the paints, counting them as well, because one pass may hold none or
        // several.
        size_t t = 0;
        for (const Paint& p : paints) {
            while (t + 1 < ticks.size() && ticks[t + 1].start <= p.start) ++t;
            if (!ticks.empty() && p.start >= ticks[t].start) {
                ticks[t].paint += p.dur;
                ++ticks[t].paints;
            }
        }
    }
    // The window: from the first play tick on.
    size_t first = 0;
    while (first < ticks.size() && ticks[first].scene != kPlay) ++first;
    if (first == ticks.size()) Fail("no play tick in the log");
    // The window is timed from the log's own first play tick, so the time spent on the title
    // before it does not count.
    const double w0 = ticks[first].start, w1 = w0 + seconds * 1000;
    // Ends as the last tick that starts before w1. That tick is the closing edge: the figures per
    // pass cover first to last - 1, which makes last - first passes.
    size_t last = first;
    while (last + 1 < ticks.size() && ticks[last + 1].start < w1) ++last;
    // Allows the final tick to fall up to 5 % short: for 60 s it must start at 57 s or later. With
    // a positive SECONDS this also keeps the span above zero for the divisions below.
    if (ticks[last].start - w0 < seconds * 1000 * 0.95) Fail("the log ends before the window does");

    // One entry per pass in each of these, all filled by the same loop.
    std::vector<double> interval, present, overshoot, tickDur, work, pause, loopPresent, paint;
    std::map<int, int> sceneTicks;
    for (size_t i = first; i < last; ++i) {
        const Tick& t = ticks[i];
        const double period = ticks[i + 1].start - t.start;
        interval.push_back(period);
        tickDur.push_back(t.dur);
        overshoot.push_back(t.sleepDur - t.sleepReq);
        pause.push_back(t.sleepDur);
        // Everything after the pause up to the next tick: the loop's present
        // and the rest of the event handling (the paint runs in the tick).
        present.push_back(period - t.dur - t.sleepDur);
        work.push_back(t.dur + t.presentLoop);
        loopPresent.push_back(t.presentLoop);
        paint.push_back(t.paint);
        ++sceneTicks[t.scene];
    }
    const double span = ticks[last].start - w0;
    // Whole passes over the exact time they took, not over the SECONDS asked for: 4200 passes in
    // 60000 ms are 70 per second.
    const double rate = double(last - first) / span * 1000;
    const double presentMs = Mean(present), overshootMs = Mean(overshoot);
    // The pause is expected to fill the tick up to kTickMs, and only what follows it lengthens the
    // pass: with 14 ms and a mean of 0.3 ms this gives 1000 / 14.3 = 69.93 per second.
    const double expected = 1000 / (kTickMs + presentMs);
    const double expectedWithOvershoot = 1000 / (kTickMs + presentMs + overshootMs);
    int paintCount = 0;
    std::vector<double> convertLive, paintLive;
    int factor = 0;
    for (const Paint& p : paints) {
        // Cut at the start of the last tick, so that the count of paints covers the same span it
        // is later divided by.
        if (p.start < w0 || p.start >= ticks[last].start) continue;
        ++paintCount;
        paintLive.push_back(p.dur);
        // Paints without a conversion are left out, as their zeros would pull the mean down.
        // factor ends as that of the last conversion in the window and stays 0 if there was none.
        if (p.convert > 0) {
            convertLive.push_back(p.convert);
            factor = p.factor;
        }
    }
    // Ticks that changed the picture and were painted in their own pass,
    // and the distances between painted ticks.
    int changedTicks = 0, paintedTicks = 0;
    // Distance in ticks between neighbouring painted ticks, and how often it occurs: paints in
    // ticks 10, 11 and 13 give one gap of 1 and one of 2.
    std::map<size_t, int> gaps;
    size_t lastPainted = 0;
    bool anyPainted = false;
    for (size_t i = first; i < last; ++i) {
        changedTicks += ticks[i].changed;
        paintedTicks += ticks[i].changed && ticks[i].paints > 0;
        if (ticks[i].paints > 0) {
            if (anyPainted) ++gaps[i - lastPainted];
            lastPainted = i;
            anyPainted = true;
        }
    }
    std::vector<double> inTickPresent;
    for (size_t i = first; i < last; ++i) inTickPresent.push_back(ticks[i].presentTick);

    // Drift: ticks per second in the first and the last third of the window,
    // and the largest distance of the tick count from a straight line.
    const double third = span / 3;
    int firstThird = 0, lastThird = 0;
    for (size_t i = first; i <= last; ++i) {
        firstThird += ticks[i].start < w0 + third;
        lastThird += ticks[i].start >= w0 + 2 * third;
    }
    double worstOff = 0;
    // The line runs through the first and the last tick, where the distance is zero by
    // construction. At 70 per second, tick 141 starting 2000 ms in is one tick off, as 140 were
    // due.
    for (size_t i = first; i <= last; ++i)
        worstOff =
            std::max(worstOff, std::fabs(double(i - first) - (ticks[i].start - w0) * rate / 1000));

    std::printf("window                       %.1f s from the first play tick, %zu ticks\n",
                span / 1000, last - first);
    std::printf("scenes in the window         play %d, failed %d, clear %d, title %d\n",
                sceneTicks[kPlay], sceneTicks[4], sceneTicks[5], sceneTicks[kTitle]);
    std::printf("ticks per second             %.2f\n", rate);
    std::printf(
        "present time (mean)          %.3f ms  (after the pause to the next tick: the loop's\n"
        "                                        present and the event handling; the tick's own\n"
        "                                        present, which paints, lies inside the 14 ms)\n",
        presentMs);
    std::printf("    of which                 loop's PresentFrame %.3f, event handling %.3f\n",
                Mean(loopPresent), presentMs - Mean(loopPresent));
    std::printf("pace of 1000/(14 + present)  %.2f /s   measured/expected %.4f  (%+.2f %%)\n",
                expected, rate / expected, (rate / expected - 1) * 100);
    std::printf("pause overshoot (mean, p99)  %.3f ms, %.3f ms   with it: %.2f /s (%+.2f %%)\n",
                overshootMs, Quantile(overshoot, 0.99), expectedWithOvershoot,
                (rate / expectedWithOvershoot - 1) * 100);
    std::printf("frame time p50 / p99 / max   %.3f / %.3f / %.3f ms\n", Quantile(interval, 0.5),
                Quantile(interval, 0.99), Quantile(interval, 1.0));
    std::printf("tick (GameTick) p50 / p99    %.3f / %.3f ms\n", Quantile(tickDur, 0.5),
                Quantile(tickDur, 0.99));
    std::printf(
        "work per pass p50 / p99      %.3f / %.3f ms  (tick with its present, the loop's "
        "present)\n",
        Quantile(work, 0.5), Quantile(work, 0.99));
    std::printf("paints per second            %.2f\n", paintCount / span * 1000);
    std::printf(
        "ticks painted                %d of the %d ticks that changed the picture (%.2f %%)\n",
        paintedTicks, changedTicks, changedTicks ? 100.0 * paintedTicks / changedTicks : 0);
    std::printf(
        "presents skipped             %d (on Wayland: every buffer held by the compositor)\n",
        skipped);
    std::printf("ticks between paints         ");
    for (const auto& [gap, n] : gaps) std::printf("%zu: %d   ", gap, n);
    std::printf("\n");
    std::printf("the tick's present mean / p99  %.3f / %.3f ms (conversion and paint included)\n",
                Mean(inTickPresent), Quantile(inTickPresent, 0.99));
    std::printf("paint mean / p99             %.3f / %.3f ms\n", Mean(paintLive),
                Quantile(paintLive, 0.99));
    std::printf("conversion (live) mean / p99 %.3f / %.3f ms at %d x, %zu conversions\n",
                Mean(convertLive), Quantile(convertLive, 0.99), factor, convertLive.size());
    std::printf("pace against 1000/14         %.2f of %.2f /s (%+.2f %%)\n", rate, 1000 / 14.0,
                (rate * 14 / 1000 - 1) * 100);
    std::printf(
        "drift                        first third %.2f /s, last third %.2f /s, tick count at most\n"
        "                             %.1f ticks off a straight line\n",
        firstThird / third * 1000, lastThird / third * 1000, worstOff);
    if (execMs > 0 && firstTitleMs > 0)
        std::printf(
            "start-up                     %.0f ms from exec to the first painted title frame,\n"
            "                             %d sound slots loaded by then\n",
            firstTitleMs - execMs, loaded);

    // /proc: CPU and memory of the game's threads and of the X server.
    std::ifstream samplesIn(argv[2]);
    std::vector<Sample> samples;
    while (std::getline(samplesIn, line)) {
        std::istringstream in(line);
        long long t = 0, ut = 0, st = 0, rss = 0;
        Sample s;
        in >> t >> s.pid >> s.tid >> ut >> st >> rss >> s.name;
        // Skips a line that lacks a field, such as one cut short at the end. The name can be read
        // as one word because the sampler turns its spaces into underscores.
        if (!in) continue;
        s.t = double(t) / 1e6;
        s.cpuTicks = ut + st;
        s.rss = rss;
        samples.push_back(s);
    }
    if (samples.empty()) return 0;
    // The sampler writes the program's lines ahead of the --also process's in each round, so the
    // first line names the game.
    const int gamePid = samples.front().pid;
    // The sample times closest to the window's ends.
    double t0 = -1, t1 = -1;
    // Picks the latest sample at most 100 ms past each edge. This needs the samples and the log to
    // count time from the same clock.
    for (const Sample& s : samples) {
        if (s.t <= w0 + 100 && s.t > t0) t0 = s.t;
        if (s.t <= ticks[last].start + 100 && s.t > t1) t1 = s.t;
    }
    // Without two separate sample times there is no CPU difference to take, and the run ends here,
    // before the plot and the targets.
    if (t0 < 0 || t1 <= t0) return 0;
    const double hz = 100;  // USER_HZ
    std::map<std::string, long long> atStart, atEnd;
    long long rssMax = 0, rssSum = 0, rssN = 0;
    // Comparing the times for equality works because all lines of one sampling round carry the
    // same number. The thread id in the key keeps threads of one name apart.
    for (const Sample& s : samples) {
        const std::string key =
            (s.pid == gamePid ? "game: " : "X server: ") + s.name + "#" + std::to_string(s.tid);
        if (s.t == t0) atStart[key] = s.cpuTicks;
        if (s.t == t1) atEnd[key] = s.cpuTicks;
        // Only the main thread's line, whose tid equals the pid, so that the memory of the process
        // counts once per round and not once per thread.
        if (s.pid == gamePid && s.t >= t0 && s.t <= t1 && s.tid == gamePid) {
            rssMax = std::max(rssMax, s.rss);
            rssSum += s.rss;
            ++rssN;
        }
    }
    std::map<std::string, double> byName;
    double game = 0, xserver = 0;
    for (const auto& [key, end] : atEnd) {
        // A thread that is missing at t0 started later, so its whole total counts. 150 ticks are
        // 1.5 s of CPU.
        const double used = double(end - (atStart.count(key) ? atStart[key] : 0)) / hz;
        // Cuts the thread id off again, which adds threads of the same name together.
        const std::string name = key.substr(0, key.find('#'));
        byName[name] += used;
        (key.rfind("game: ", 0) == 0 ? game : xserver) += used;
    }
    const double wall = (t1 - t0) / 1000;
    std::printf("CPU per second               game %.3f (%.1f %% of one core), X server %.3f\n",
                game / wall, game / wall * 100, xserver / wall);
    for (const auto& [name, used] : byName)
        if (used > 0) std::printf("    %-32s %.3f\n", name.c_str(), used / wall);
    if (rssN)
        std::printf("resident memory              %.1f MB mean, %.1f MB max\n",
                    double(rssSum) / double(rssN) / 1048576, double(rssMax) / 1048576);
    // CPU time and paints are each divided by their own length first, as the sampled stretch and
    // the tick window differ slightly. 0.14 s of CPU per second at 70 paints per second gives 2
    // ms.
    const double xPerFrame = paintCount ? xserver / wall / (paintCount / (span / 1000)) * 1000 : 0;
    std::printf("X server per shown frame     %.3f ms of CPU\n", xPerFrame);
    Plot(argv[4], ticks, first, last, w0, 14 + presentMs);

    auto Target = [](const char* what, bool ok, const char* figure) {
        std::printf("  %-52s %-22s %s\n", what, figure, ok ? "holds" : "MISSES");
    };
    char f[64];
    std::printf("targets\n");
    std::snprintf(f, sizeof f, "%d of %d", paintedTicks, changedTicks);
    Target("every tick that changes the picture is painted", paintedTicks == changedTicks, f);
    std::snprintf(f, sizeof f, "%zu kinds", gaps.size());
    // Holds only if 1 is the sole distance found; with fewer than two painted ticks the map is
    // empty and the target is missed.
    Target("one tick between paints, every time", gaps.size() == 1 && gaps.count(1), f);
    std::snprintf(f, sizeof f, "%.2f /s", rate);
    // 70 per second is 14.286 ms per pass, which leaves about 0.286 ms beyond a 14 ms tick.
    Target("at least 70 ticks per second", rate >= 70, f);
    std::snprintf(f, sizeof f, "%+.2f %%", (rate / expected - 1) * 100);
    Target("within 1 % of 1000 / (14 + present)", std::fabs(rate / expected - 1) <= 0.01, f);
    // At 1x the mean present inside the tick is judged, otherwise the X server's CPU time per
    // frame. A factor of 0, from a window without conversions, takes the second way too.
    if (factor == 1) {
        std::snprintf(f, sizeof f, "%.3f ms", Mean(inTickPresent));
        Target("the present at 1x at most 0.2 ms", Mean(inTickPresent) <= 0.2, f);
    } else {
        std::snprintf(f, sizeof f, "%.3f ms", xPerFrame);
        Target("X server at most 4 ms per shown frame", xPerFrame <= 4, f);
    }
    if (argc == 6) {
        const double limit = std::atof(argv[5]), startUp = firstTitleMs - execMs;
        char what[64];
        std::snprintf(what, sizeof what, "resident at most %.0f MB", limit);
        std::snprintf(f, sizeof f, "%.1f MB", double(rssMax) / 1048576);
        // Judged by the largest value in the window, not the mean, and missed if no memory sample
        // fell into it.
        Target(what, rssN && double(rssMax) / 1048576 <= limit, f);
        std::snprintf(f, sizeof f, "%.0f ms", startUp);
        // Both times must have been logged: with either still at -1 the difference means nothing,
        // and the target counts as missed.
        Target("start-up at most 300 ms", execMs > 0 && firstTitleMs > 0 && startUp <= 300, f);
    }
    return 0;
}
