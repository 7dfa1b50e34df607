// ShellCopyFile against cp on the same file and folder: a copy to a new name (the usual case,
// which is the figure) of a 50 MB and of a large file, and the replacement of an existing
// 50 MB file. Run with --dir=<folder on the disk to measure>, --large-mb=<size of the large
// file> (default 1024) and --large-reps=<repetitions of its rows> (default: as the others); the
// sources are made there once.
#include "platform/copy/ShellCopyFile.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstdio>
#include <cstdlib>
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

constexpr qint64 MiB = 1024 * 1024;
QString Folder = QStringLiteral(".");

QString Source(qint64 size)
{
    return Folder + QStringLiteral("/movie-%1.amc").arg(size);
}

bool MakeSource(qint64 size)
{
    QFile f(Source(size));
    if (f.size() == size)
        return true;
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    std::mt19937_64 random(7);
    std::vector<std::uint64_t> block(1 << 17);
    for (qint64 done = 0; done < size; done += qint64(block.size() * 8)) {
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

// Each copy of the large file is flushed to the disk and then removed before the next one,
// outside the timing, so that neither side pays for the other's writeback.
qint64 LargeSize = 0;
void RemoveSettled(const std::string& path, qint64 size)
{
    if (size >= LargeSize) {
        const int fd = ::open(path.c_str(), O_WRONLY);
        if (fd >= 0) {
            ::fdatasync(fd);
            ::close(fd);
        }
    }
    std::remove(path.c_str());
}

// Each copy to a name that does not exist yet.
void ShellCopy(benchmark::State& state, qint64 size)
{
    const QString to = Folder + QStringLiteral("/copy-ours.amc");
    for (auto _ : state) {
        state.PauseTiming();
        RemoveSettled(QFile::encodeName(to).toStdString(), size);
        state.ResumeTiming();
        if (!CopyOurs(Source(size), to)) {
            state.SkipWithError("ShellCopyFile failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * size);
    RemoveSettled(QFile::encodeName(to).toStdString(), size);
}

// cp to a new name, and with Sync its target flushed to disk afterwards.
void Cp(benchmark::State& state, qint64 size, bool Sync)
{
    const std::string from = QFile::encodeName(Source(size)).toStdString();
    const std::string to = QFile::encodeName(Folder + QStringLiteral("/copy-cp.amc")).toStdString();
    for (auto _ : state) {
        state.PauseTiming();
        RemoveSettled(to, size);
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
    state.SetBytesProcessed(state.iterations() * size);
    RemoveSettled(to, size);
}

// Replacing an existing file, the user having agreed: ours keeps the old file whole until the
// new one is on the disk; cp overwrites it in place.
void Replace(benchmark::State& state, qint64 size, bool Ours)
{
    const QString to = Folder + (Ours ? QStringLiteral("/replace-ours.amc") : QStringLiteral("/replace-cp.amc"));
    const std::string from = QFile::encodeName(Source(size)).toStdString();
    const std::string target = QFile::encodeName(to).toStdString();
    if (!RunCp(from, target)) {
        state.SkipWithError("cp failed");
        return;
    }
    for (auto _ : state) {
        if (Ours ? !CopyOurs(Source(size), to) : !RunCp(from, target)) {
            state.SkipWithError("copy failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * size);
    QFile::remove(to);
}

// Rows named <what>/<MiB>/<whose>; ten copies a repetition of the small file, one of the large.
// Both sides of a large copy are the same in-kernel copy, so their ratio is near 1 and one
// copy's spread decides it: those rows may take more repetitions.
void Register(qint64 mib, int iterations, int repetitions = 0)
{
    const qint64 size = mib * MiB;
    std::string n = "/";
    n += std::to_string(mib);
    n += '/';
    std::vector<benchmark::internal::Benchmark*> rows{
        benchmark::RegisterBenchmark(("New" + n + "ours").c_str(), ShellCopy, size),
        benchmark::RegisterBenchmark(("New" + n + "cp").c_str(), Cp, size, false)};
    if (mib == 50) {
        rows.push_back(benchmark::RegisterBenchmark(("New" + n + "cp_fdatasync").c_str(), Cp, size, true));
        rows.push_back(benchmark::RegisterBenchmark(("Replace" + n + "ours").c_str(), Replace, size, true));
        rows.push_back(benchmark::RegisterBenchmark(("Replace" + n + "cp").c_str(), Replace, size, false));
    }
    for (auto* row : rows) {
        row->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(iterations);
        if (repetitions > 0)
            row->Repetitions(repetitions);
    }
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<char*> rest;
    qint64 large = 1024;
    int largeRepetitions = 0;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--dir=", 6) == 0)
            Folder = QDir::cleanPath(QString::fromLocal8Bit(argv[i] + 6));
        else if (std::strncmp(argv[i], "--large-mb=", 11) == 0)
            large = std::atoll(argv[i] + 11);
        else if (std::strncmp(argv[i], "--large-reps=", 13) == 0)
            largeRepetitions = std::atoi(argv[i] + 13);
        else
            rest.push_back(argv[i]);
    }
    int n = int(rest.size());
    for (qint64 mib : {qint64(50), large}) {
        if (!MakeSource(mib * MiB)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(Source(mib * MiB)));
            return 1;
        }
    }
    LargeSize = large * MiB;
    Register(50, 10);
    Register(large, 1, largeRepetitions);
    // No box: the replacement's question is answered through the seam.
    benchmark::Initialize(&n, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
