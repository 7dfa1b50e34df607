// ShellCopyFile against cp on the same file and folder: a copy to a new name (the usual case,
// which is the figure) and, as extra rows, the replacement of an existing file. Run with
// --dir=<folder on the disk to measure>; the 50 MB source is made there once.
#include "platform/ShellCopyFile.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstdio>
#include <fcntl.h>
#include <cstring>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr qint64 MovieSize = 50 * 1024 * 1024;
QString Folder = QStringLiteral(".");

QString Source()
{
    return Folder + QStringLiteral("/movie.amc");
}

bool MakeSource()
{
    QFile f(Source());
    if (f.size() == MovieSize)
        return true;
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    std::mt19937_64 random(7);
    std::vector<std::uint64_t> block(1 << 17);
    for (qint64 done = 0; done < MovieSize; done += qint64(block.size() * 8)) {
        for (auto& x : block)
            x = random();
        if (f.write(reinterpret_cast<const char*>(block.data()), qint64(block.size() * 8)) < 0)
            return false;
    }
    return true;
}

bool RunCp(const std::string& from, const std::string& to)
{
    char* args[] = {const_cast<char*>("cp"), const_cast<char*>(from.c_str()), const_cast<char*>(to.c_str()), nullptr};
    pid_t pid = 0;
    int status = 0;
    return posix_spawnp(&pid, "cp", nullptr, nullptr, args, environ) == 0 && waitpid(pid, &status, 0) == pid
        && status == 0;
}

// The program's copy, answering yes when it asks to replace.
bool CopyOurs(const QString& from, const QString& to)
{
    return verandel::ShellCopyFile(from, to, std::nullopt, [](const QString&) { return true; }).Outcome
        == verandel::TCopyResult::Done;
}

// Each copy to a name that does not exist yet.
void ShellCopy(benchmark::State& state)
{
    const QString to = Folder + QStringLiteral("/copy-ours.amc");
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(to);
        state.ResumeTiming();
        if (!CopyOurs(Source(), to)) {
            state.SkipWithError("ShellCopyFile failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * MovieSize);
    QFile::remove(to);
}

// cp to a new name, and with Sync its target flushed to disk afterwards.
void Cp(benchmark::State& state, bool Sync)
{
    const std::string from = QFile::encodeName(Source()).toStdString();
    const std::string to = QFile::encodeName(Folder + QStringLiteral("/copy-cp.amc")).toStdString();
    for (auto _ : state) {
        state.PauseTiming();
        std::remove(to.c_str());
        state.ResumeTiming();
        if (!RunCp(from, to)) {
            state.SkipWithError("cp failed");
            break;
        }
        if (Sync) {
            const int fd = ::open(to.c_str(), O_WRONLY);
            if (fd < 0 || ::fdatasync(fd) != 0) {
                state.SkipWithError("fdatasync failed");
                break;
            }
            ::close(fd);
        }
    }
    state.SetBytesProcessed(state.iterations() * MovieSize);
    std::remove(to.c_str());
}

// Replacing an existing file, the user having agreed: ours keeps the old file whole until the
// new one is on the disk; cp overwrites it in place.
void Replace(benchmark::State& state, bool Ours)
{
    const QString to = Folder + (Ours ? QStringLiteral("/replace-ours.amc") : QStringLiteral("/replace-cp.amc"));
    const std::string from = QFile::encodeName(Source()).toStdString();
    const std::string target = QFile::encodeName(to).toStdString();
    if (!RunCp(from, target)) {
        state.SkipWithError("cp failed");
        return;
    }
    for (auto _ : state) {
        if (Ours ? !CopyOurs(Source(), to) : !RunCp(from, target)) {
            state.SkipWithError("copy failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * MovieSize);
    QFile::remove(to);
}

BENCHMARK(ShellCopy)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10)->Repetitions(5);
BENCHMARK_CAPTURE(Cp, plain, false)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10)->Repetitions(5);
BENCHMARK_CAPTURE(Cp, then_fdatasync, true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(10)
    ->Repetitions(5);
BENCHMARK_CAPTURE(Replace, ours, true)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10)->Repetitions(5);
BENCHMARK_CAPTURE(Replace, cp, false)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10)->Repetitions(5);

} // namespace

int main(int argc, char** argv)
{
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--dir=", 6) == 0)
            Folder = QDir::cleanPath(QString::fromLocal8Bit(argv[i] + 6));
        else
            rest.push_back(argv[i]);
    }
    int n = int(rest.size());
    if (!MakeSource()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(Source()));
        return 1;
    }
    // No box: the replacement's question is answered through the seam.
    benchmark::Initialize(&n, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
