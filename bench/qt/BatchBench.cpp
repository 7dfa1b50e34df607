// bench_batch MOVIE COUNT FOLDER: the list of several movies with COUNT copies of MOVIE, read
// and made with すべて作成 into FOLDER/site as the window makes them, offscreen, the boxes
// answered by the dialogs' seam; すべて作成 is clicked as soon as the list shows, while its
// movies are read. Prints "seconds longest-ms": from the list's opening to the summary, and the
// longest time meanwhile that the dialog's event loop did not come round.
#include "app/rules/Batch.h"
#include "app/BatchForm.h"
#include "platform/widgets/Dialogs.h"
#include "platform/movie/ProbeThread.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTimer>

#include <cstdio>

using namespace verandel;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 4)
        return 2;
    const QString movie = QString::fromLocal8Bit(argv[1]);
    const int count = QString::fromLocal8Bit(argv[2]).toInt();
    const QDir root(QString::fromLocal8Bit(argv[3]));
    for (const char* folder : {"src", "site/pages", "site/movies"})
        root.mkpath(QString::fromLatin1(folder));
    QStringList files;
    for (int i = 0; i < count; ++i) {
        files << root.filePath(QStringLiteral("src/m%1.amc").arg(i, 5, 10, QLatin1Char('0')));
        if (!QFile::exists(files.last()) && !QFile::copy(movie, files.last()))
            return 1;
    }
    DialogSeam::SetEnabled(true);
    TMakeInputs window;
    window.HtmlDir = QDir::toNativeSeparators(root.filePath(QStringLiteral("site/pages"))) + QDir::separator();
    window.MovieDir = QDir::toNativeSeparators(root.filePath(QStringLiteral("site/movies"))) + QDir::separator();
    QElapsedTimer clock, beat;
    qint64 longest = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { longest = qMax(longest, beat.restart()); });
    timer.start(5);
    beat.start();
    clock.start();
    TProbeThread probes;
    // A run whose movies were not all read, as by a reader not found, measures nothing.
    int read = 0;
    QObject::connect(&probes, &TProbeThread::Inspected,
                     [&read](quint64, const QString&, const TMovieInfo& Info) { read += Info.State == msOk ? 1 : 0; });
    TBatchForm form(BatchRows(files, mmCopy, true, {}, QDateTime::currentDateTime()), window, probes);
    form.show();
    QTimer::singleShot(0, form.findChild<QPushButton*>(QStringLiteral("bbtn_makeall")), &QPushButton::click);
    // The summary box is the last thing すべて作成 shows.
    QList<DialogSeam::Record> records;
    while (records.isEmpty() || records.constLast().Kind != QLatin1String("message")) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        records += DialogSeam::TakeRecords();
    }
    const qint64 elapsed = clock.elapsed();
    longest = qMax(longest, beat.elapsed());
    std::printf("%.3f %lld\n", elapsed / 1000.0, static_cast<long long>(longest));
    if (read != count) {
        std::fprintf(stderr, "bench_batch: %d of %d movies read\n", read, count);
        return 1;
    }
    return QDir(root.filePath(QStringLiteral("site/movies"))).entryList(QDir::Files).size() == count ? 0 : 1;
}
