// Load and save of a settings file with many history lines: the INI store the main window
// uses (TIniSaveProps over TMemIniFile), driven the way the main window drives it, against
// QSettings in INI format on the same entries. Each iteration starts from the same file.
#include "components/SaveProp.h"
#include "platform/store/MemIniFile.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <ctime>
#include <cstdlib>
#include <cstring>
#include <memory>

using namespace verandel;

namespace {

// Names the section written by SettingsText. Both benchmarks read and rewrite this section, so the
// two spellings must stay the same.
const QString Section = QStringLiteral("filename_history");
// Fresh dereferences this, so main fills it before the benchmarks run. It is released in main,
// which removes the folder while the application object still exists.
std::unique_ptr<QTemporaryDir> Dir;

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

// Builds the same bytes for both stores: lines = 2 gives Items0 and Items1 after the fixed
// sections. Count=10 is not arbitrary, as IniSaveProps checks for that value after loading.
QByteArray SettingsText(int lines)
{
    QByteArray text = "[dirs]\r\nhtml_dir=/home/user/site/pages\r\nmovie_dir=/home/user/site/movie\r\n\r\n"
                      "[History]\r\nCount=10\r\n\r\n[filename_history]\r\n";
    for (int i = 0; i < lines; ++i)
        text += "Items" + QByteArray::number(i) + "=\xE5\x8B\x95\xE7\x94\xBB_" + QByteArray::number(i) + ".amc\r\n";
    return text + "\r\n";
}

// Truncates the file left by the previous iteration, so a load never sees what an earlier save
// wrote. The QFile closes on return, which flushes its buffer before a store opens the path. A
// failed write ends the program.
QString Fresh(const QString& name, const QByteArray& text)
{
    const QString path = Dir->filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(text) != text.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// The conversion to double comes before the division, so fractions of a second survive.
double CpuSeconds(std::clock_t from, std::clock_t to)
{
    return double(to - from) / CLOCKS_PER_SEC;
}

// Wall time of the load and of the save, and the CPU time of both.
void Report(benchmark::State& state, double load, double save, double cpu)
{
    // The arguments are sums in seconds over the iterations, and kAvgIterations divides by their
    // number: 0.6 s of loading in 3 iterations is shown as 200 ms.
    state.counters["load_ms"] = benchmark::Counter(load * 1000, benchmark::Counter::kAvgIterations);
    state.counters["save_ms"] = benchmark::Counter(save * 1000, benchmark::Counter::kAvgIterations);
    state.counters["cpu_ms"] = benchmark::Counter(cpu * 1000, benchmark::Counter::kAvgIterations);
}

// Each iteration builds a new store on a fresh file, loads it, and saves it again. The load
// collects the history through OnFindStrValue into items, and the save writes that list back
// through OnAfterSave. Only Load and Save lie between the clock readings.
void IniSaveProps(benchmark::State& state)
{
    const QByteArray text = SettingsText(int(state.range(0)));
    double load = 0, save = 0, cpu = 0;
    for (auto _ : state) {
        const QString path = Fresh(QStringLiteral("ours.ini"), text);
        QObject owner;
        owner.setObjectName(QStringLiteral("MainForm"));
        TIniSaveProps store(&owner);
        store.FileName = path;
        store.SetFindKeys({Section});
        QStringList items;
        store.OnFindStrValue = [&](QObject*, const QString&, const QString&, const QString& value, bool&) {
            items.append(value);
        };
        // Bindings as many as the main window has, so that each write is checked against them.
        QObject html, movie;
        // These timers are never started; they only lend an int property (interval) and bool
        // properties (singleShot) to bind, beside the string property objectName.
        QTimer count, alwaysTop, lowerCase;
        TProps& props = store.Props();
        props.Add(&html, QStringLiteral("objectName"), QStringLiteral("dirs"), QStringLiteral("html_dir"));
        props.Add(&movie, QStringLiteral("objectName"), QStringLiteral("dirs"), QStringLiteral("movie_dir"));
        props.Add(&count, QStringLiteral("interval"), QStringLiteral("History"), QStringLiteral("Count"));
        // The generated text has no AlwaysTop or LowerCase section, so the load finds no entry for
        // these two bindings.
        props.Add(&alwaysTop, QStringLiteral("singleShot"), QStringLiteral("AlwaysTop"), QStringLiteral("Checked"));
        props.Add(&lowerCase, QStringLiteral("singleShot"), QStringLiteral("LowerCase"), QStringLiteral("Checked"));
        // As the main window does after its own bindings: the section is emptied, the list written anew.
        store.OnAfterSave = [&](QObject*) {
            store.IniFile()->ClearSection(Section.toLocal8Bit());
            for (int i = 0; i < items.size(); ++i)
                store.WriteStr(Section, QStringLiteral("Items") + QString::number(i), items[i]);
        };
        // The CPU clock is read outside the wall clock readings, so its span covers load and save
        // together.
        const std::clock_t c0 = std::clock();
        const auto t0 = Clock::now();
        store.Load();
        const auto t1 = Clock::now();
        store.Save();
        const auto t2 = Clock::now();
        const std::clock_t c2 = std::clock();
        // Checked after the timing. The item count shows that the history came through the
        // callback, and the interval of 10 that the bound Count was applied. A failed iteration
        // leaves the loop before it is added to the sums.
        if (items.size() != state.range(0) || count.interval() != 10) {
            state.SkipWithError("entries lost");
            break;
        }
        load += Seconds(t0, t1);
        save += Seconds(t1, t2);
        cpu += CpuSeconds(c0, c2);
        // The rows use manual time, so this value, without the file writing and binding above, is
        // what the library reports as the iteration's time.
        state.SetIterationTime(Seconds(t0, t2));
    }
    Report(state, load, save, cpu);
}

void QSettingsIni(benchmark::State& state)
{
    const QByteArray text = SettingsText(int(state.range(0)));
    double load = 0, save = 0, cpu = 0;
    for (auto _ : state) {
        const QString path = Fresh(QStringLiteral("qsettings.ini"), text);
        const std::clock_t c0 = std::clock();
        const auto t0 = Clock::now();
        // Construction belongs to the load time, because QSettings reads the file there.
        QSettings settings(path, QSettings::IniFormat);
        settings.beginGroup(Section);
        // Only the number of keys is used. Reading by index keeps the numeric order, whereas
        // sorted keys would put Items10 before Items2.
        const qsizetype count = settings.childKeys().size();
        QStringList items;
        for (qsizetype i = 0; i < count; ++i)
            items.append(settings.value(QStringLiteral("Items") + QString::number(i)).toString());
        const auto t1 = Clock::now();
        // With the group open, an empty key removes all of the group's entries, the counterpart of
        // ClearSection in IniSaveProps.
        settings.remove(QString());
        for (int i = 0; i < items.size(); ++i)
            settings.setValue(QStringLiteral("Items") + QString::number(i), items[i]);
        settings.endGroup();
        // Forces the write to the file before the clock is read; otherwise it would happen later,
        // such as in the destructor, and be missing from the save time.
        settings.sync();
        const auto t2 = Clock::now();
        const std::clock_t c2 = std::clock();
        if (items.size() != state.range(0) || settings.status() != QSettings::NoError) {
            state.SkipWithError("entries lost");
            break;
        }
        load += Seconds(t0, t1);
        save += Seconds(t1, t2);
        cpu += CpuSeconds(c0, c2);
        state.SetIterationTime(Seconds(t0, t2));
    }
    Report(state, load, save, cpu);
}

} // namespace

// --lines=N,M,... the sizes of the file in history lines (default 10000,100000,400000).
int main(int argc, char** argv)
{
    // A --lines= argument replaces this whole list: --lines=10,20 leaves just 10 and 20.
    QList<int> lines{10000, 100000, 400000};
    int n = 0;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--lines=", 8) == 0) {
            lines.clear();
            for (const QByteArray& v : QByteArray(argv[i] + 8).split(','))
                lines.append(v.toInt());
        } else {
            // Moves the other arguments forward over the removed ones. n never exceeds i, so no
            // unread argument is overwritten, and the program name stays first.
            argv[n++] = argv[i];
        }
    }
    argc = n;
    for (auto* b : {benchmark::RegisterBenchmark("IniSaveProps", IniSaveProps),
                    benchmark::RegisterBenchmark("QSettingsIni", QSettingsIni)}) {
        // Each size becomes a row of its own and reaches the benchmark as state.range(0).
        for (int count : lines)
            b->Arg(count);
        b->UseManualTime()->Unit(benchmark::kMillisecond);
    }
    QCoreApplication app(argc, argv);
    Dir = std::make_unique<QTemporaryDir>();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Dir.reset();
    return 0;
}
