// Several movies at once: the batch list opened by a drop or the open dialog, driven with the
// mouse and keys as a user drives it, against real files in a temporary site.
#include <QAccessible>
#include <QDeadlineTimer>
#include <QDirIterator>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QScopeGuard>
#include <QTableView>

#include "app/BatchForm.h"
#include "app/BatchModel.h"
#include "platform/system/Sjis.h"
#include "tests/support/CommandRun.h"
#include "tests/support/MovieFixtures.h"
#include "tests/support/WindowDrag.h"
#include "tests/support/AppTestSupport.h"
#include "tests/support/SitePlaces.h"

#include <algorithm>

using namespace verandel;
using namespace verandel::test;

namespace {

// The batch list's controls, found by their object names.
struct TBatch {
    explicit TBatch(QWidget* Dialog) : Form(qobject_cast<TBatchForm*>(Dialog)) { }

    template <class T>
    T* Get(const char* Name) const
    {
        return Child<T>(Form, "the batch list", Name);
    }

    TBatchForm* Form;
    QTableView* Table = Get<QTableView>("tbl_movies");
    QPushButton* Up = Get<QPushButton>("bbtn_up");
    QPushButton* Remove = Get<QPushButton>("bbtn_remove");
    QPushButton* MakeAll = Get<QPushButton>("bbtn_makeall");
    QPushButton* Cancel = Get<QPushButton>("bbtn_cancel");
    QPushButton* Close = Get<QPushButton>("bbtn_closebatch");
    QLabel* Current = Get<QLabel>("lbl_current");

    int Column(const QString& Header) const
    {
        for (int c = 0; c < Table->model()->columnCount(); ++c)
            if (Table->model()->headerData(c, Qt::Horizontal).toString() == Header)
                return c;
        qFatal("no column %s", qPrintable(Header));
    }
    QVariant Data(int Row, const QString& Header, int Role = Qt::DisplayRole) const
    {
        return Table->model()->index(Row, Column(Header)).data(Role);
    }
    QString Cell(int Row, const QString& Header) const { return Data(Row, Header).toString(); }
    // Until every row's movie has been read, as the 内容 column shows.
    bool ContentsRead() const
    {
        return !ColumnTexts(QStringLiteral("内容")).contains(QString::fromUtf16(ReadingMovieText));
    }
    QStringList ColumnTexts(const QString& Header) const
    {
        QStringList texts;
        for (int r = 0; r < Table->model()->rowCount(); ++r)
            texts << Cell(r, Header);
        return texts;
    }
    // Where a cell shows, scrolled to as a user scrolls to it.
    QPoint CellCentre(int Row, const QString& Header) const
    {
        Table->scrollTo(Table->model()->index(Row, Column(Header)));
        return Table->visualRect(Table->model()->index(Row, Column(Header))).center();
    }
    void ClickRow(int Row) const
    {
        ClickOn(Table->viewport(), Qt::LeftButton, CellCentre(Row, QStringLiteral("ファイル")));
    }
    // Replaces a cell's text as a user does: click, F2, select all, type, Enter.
    void EditCell(int Row, const QString& Header, const QString& Text) const
    {
        ClickOn(Table->viewport(), Qt::LeftButton, CellCentre(Row, Header));
        PressKey(Form, Qt::Key_F2);
        PressKey(Form, Qt::Key_A, Qt::ControlModifier);
        PressKey(Form, Qt::Key_Backspace);
        TypeKeys(Form, Text);
        PressKey(Form, Qt::Key_Return);
    }
    // A click on a row's 音声 box, which opens a real one there: that box.
    QComboBox* OpenVoice(int Row) const
    {
        ClickOn(Table->viewport(), Qt::LeftButton, CellCentre(Row, QStringLiteral("音声")));
        auto* box = Table->viewport()->findChild<QComboBox*>();
        if (!box || !box->isVisible())
            qFatal("no 音声 box opened in row %d", Row);
        return box;
    }
    void MakeAllAndWait() const
    {
        ClickOn(MakeAll);
        QTRY_VERIFY_WITH_TIMEOUT(MakeAll->isEnabled() && !Form->Running(), 60000);
    }
};

// Hands the next message box whose text holds Saying to check once it shows (the list itself
// is modal too).
void OnNextBox(QObject* Context, const std::function<void(QMessageBox*)>& Check, const QString& Saying = QString())
{
    OnNextModalOf(
        Context,
        [Saying](QWidget* Modal) {
            auto* box = qobject_cast<QMessageBox*>(Modal);
            return box && box->text().contains(Saying);
        },
        [Check](QWidget* Modal) { Check(static_cast<QMessageBox*>(Modal)); });
}

QString Tag(const QString& Text, int Index)
{
    const QStringList tags = Text.split(QStringLiteral("</object>\r\n\r\n"), Qt::SkipEmptyParts);
    return tags.value(Index);
}

int TagCount(const QString& Text)
{
    return int(Text.count(QStringLiteral("</object>")));
}

// The names in a folder, sorted.
QStringList Entries(const QString& Folder)
{
    QStringList names = QDir(Folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    names.sort();
    return names;
}

} // namespace

class TestBatch : public QObject, TFormFixture {
    Q_OBJECT

    QString site, pages, movies, camera;
    int run = 0;

    // The site's folders set in the window, as the folder dialogs set them.
    void setFolders()
    {
        ++run;
        site = dir.filePath(QStringLiteral("site%1").arg(run));
        camera = dir.filePath(QStringLiteral("camera%1/").arg(run));
        pages = site + QStringLiteral("/pages/");
        movies = site + QStringLiteral("/movies/");
        QDir().mkpath(pages);
        QDir().mkpath(movies);
        ui->edt_html->setText(Native(pages));
        ui->edt_ezmovie->setText(Native(movies));
        ui->edt_html_direct->setText(Native(pages));
    }

    QStringList writeMovies(const QStringList& Names, int Size = 0)
    {
        QStringList paths;
        for (const QString& name : Names) {
            const QString path = camera + name;
            QDir().mkpath(QFileInfo(path).path());
            paths << WriteFile(path,
                               Size ? QByteArray(Size, name.at(0).toLatin1())
                                    : name.toUtf8().repeated(int(100 + paths.size() * 37)));
        }
        return paths;
    }

    // Opens the batch list with a drop of Files and hands it to Body; the list is closed after.
    void withBatch(const QStringList& Files, const std::function<void(const TBatch&)>& Body)
    {
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& file : Files)
            urls << QUrl::fromLocalFile(file);
        data.setUrls(urls);
        open([&] { QVERIFY(DragAndDrop(ui->centralwidget, &data, QPoint(5, 5)).Dropped); }, Body);
    }

    void open(const std::function<void()>& Trigger, const std::function<void(const TBatch&)>& Body)
    {
        bool shown = false;
        bool closed = false;
        OnNextModal(form.get(), [&](QWidget* Modal) {
            shown = true;
            const auto close = qScopeGuard([&] {
                // A failed check leaves the list open; it must not keep the test waiting.
                if (Modal->isVisible())
                    static_cast<QDialog*>(Modal)->done(QDialog::Rejected);
                closed = true;
            });
            QVERIFY(qobject_cast<TBatchForm*>(Modal));
            Body(TBatch(Modal));
        });
        Trigger();
        QTRY_VERIFY_WITH_TIMEOUT(shown, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(closed, 120000);
    }

    // Each file made alone in the window, as before, under the given copy names; the tags in order.
    QStringList oneByOne(const QStringList& Files, QWidget* Page, const QStringList& CopyNames)
    {
        QStringList tags;
        for (qsizetype i = 0; i < Files.size(); ++i) {
            Choose(Page == ui->TS_copy ? ui->bbtn_fileopen : ui->bbtn_OpenMVFile, Files[i]);
            if (Page == ui->TS_copy) {
                ClickOn(ui->filename_history);
                PressKey(form.get(), Qt::Key_A, Qt::ControlModifier);
                TypeKeys(form.get(), CopyNames[i]);
                DialogSeam::QueueAnswer(true); // replace the copy the batch made
            }
            QGuiApplication::clipboard()->clear();
            Make(*ui);
            tags << QGuiApplication::clipboard()->text();
        }
        return tags;
    }

    // Eight large movies whose third has a copy already: the real overwrite question holds the
    // copying there, so what the user does while it shows lands in the middle of the batch.
    QStringList heldBatch(const std::function<void(const TBatch&, QMessageBox*)>& WhileAsked)
    {
        QStringList names;
        for (int i = 1; i <= 8; ++i)
            names << QStringLiteral("big%1.amc").arg(i);
        const QStringList files = writeMovies(names, 32 << 20);
        WriteFile(movies + names[2], "old");
        withBatch(files, [&](const TBatch& B) {
            DialogSeam::SetEnabled(false);
            auto* timer = new QTimer(B.Form);
            timer->setInterval(10);
            connect(timer, &QTimer::timeout, B.Form, [&B, timer, &WhileAsked] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                if (!box || !box->isVisible())
                    return;
                timer->stop();
                DialogSeam::SetEnabled(true);
                WhileAsked(B, box);
            });
            timer->start();
            ClickOn(B.MakeAll);
            QTRY_VERIFY_WITH_TIMEOUT(!timer->isActive(), 60000);
            QTRY_VERIFY_WITH_TIMEOUT(!B.Form->isVisible() || (B.MakeAll->isEnabled() && !B.Form->Running()), 60000);
            if (B.Form->isVisible())
                ClickOn(B.Close);
        });
        DialogSeam::SetEnabled(true);
        return names;
    }

    static QPushButton* button(QWidget* Box, const QString& Caption)
    {
        for (auto* button : Box->findChildren<QPushButton*>())
            if (button->text() == Caption)
                return button;
        qFatal("no button %s", qPrintable(Caption));
    }

private slots:
    void initTestCase() { InitAppTests(); }
    void init()
    {
        VERANDEL_NEED_MOVIE_READER("makeAllWithAFailingRow", "reorderRemoveAndOpenDialog", "tagsEqualOneByOne",
                                   "overwriteToAll", "cancelKeepsFinishedCopies", "closeEndsAsCancelDoes",
                                   "closeAskedWhileCopying", "barCountsBytes", "oneMovieAsBefore",
                                   "cancelStopsWithinOneFile", "keysAndNames", "sitesAndKindOfLink");
        const QByteArray test = QTest::currentTestFunction();
        OpenForm(test == "movieQuestionsAskedOnce" || test == "hostileMovieInTheList" || test == "aThousandMovies");
        setFolders();
    }
    void cleanup() { CloseForm(); }

    // What a keyboard and a screen reader find in the list: Delete does what 削除 does, the
    // cells of choices have names, the bar of the copies shows only while they run, and the line
    // under the list tells the current row's path and what it holds.
    void keysAndNames()
    {
        const QStringList files =
            writeMovies({QStringLiteral("a.amc"), QStringLiteral("b.amc"), QStringLiteral("c.amc")});
        withBatch(files, [&](const TBatch& B) {
            auto* progress = B.Get<QProgressBar>("pb_copies");
            QVERIFY(progress->isHidden());
            QCOMPARE(QAccessible::queryAccessibleInterface(progress)->text(QAccessible::Name),
                     QStringLiteral("コピーの進み具合"));
            QAccessibleInterface* table = QAccessible::queryAccessibleInterface(B.Table);
            QVERIFY(table && table->tableInterface());
            QCOMPARE(table->text(QAccessible::Name), QStringLiteral("ムービーの一覧"));
            // The cells as a screen reader finds them, by their columns' captions.
            QMap<QString, QAccessibleInterface*> cells;
            QAccessibleTableInterface* grid = table->tableInterface();
            for (int c = 0; c < grid->columnCount(); ++c) {
                QAccessibleInterface* cell = grid->cellAt(0, c);
                QVERIFY(cell && cell->tableCellInterface());
                const QList<QAccessibleInterface*> headers = cell->tableCellInterface()->columnHeaderCells();
                QVERIFY(!headers.isEmpty());
                cells[headers.constFirst()->text(QAccessible::Name)] = cell;
            }
            QVERIFY(cells.contains(QStringLiteral("音声")) && cells.contains(QStringLiteral("映像なし")));
            QCOMPARE(cells[QStringLiteral("音声")]->text(QAccessible::Name), QStringLiteral("音声: QCELP"));
            QCOMPARE(cells[QStringLiteral("映像なし")]->text(QAccessible::Name), QStringLiteral("映像なし: いいえ"));
            QVERIFY(cells[QStringLiteral("映像なし")]->state().checkable);
            // Space on the current cell ticks it; the name says so.
            const int noPicture = cells[QStringLiteral("映像なし")]->tableCellInterface()->columnIndex();
            ClickOn(B.Table->viewport(), Qt::LeftButton, B.CellCentre(0, QStringLiteral("映像なし")));
            PressKey(B.Form, Qt::Key_Space);
            QCOMPARE(B.Data(0, QStringLiteral("映像なし"), Qt::CheckStateRole).toInt(), int(Qt::Checked));
            QCOMPARE(grid->cellAt(0, noPicture)->text(QAccessible::Name), QStringLiteral("映像なし: はい"));
            QVERIFY(grid->cellAt(0, noPicture)->state().checked);

            // Delete removes the current row; in a cell being edited it deletes a character.
            B.ClickRow(1);
            auto* details = B.Get<QLabel>("lbl_details");
            QVERIFY(details->text().startsWith(files[1] + QLatin1Char('\n')));
            PressKey(B.Form, Qt::Key_Delete);
            QCOMPARE(B.ColumnTexts(QStringLiteral("ファイル")), QStringList({"a.amc", "c.amc"}));
            QCOMPARE(B.Table->currentIndex().row(), 1);
            QVERIFY(details->text().startsWith(files[2] + QLatin1Char('\n')));
            ClickOn(B.Table->viewport(), Qt::LeftButton, B.CellCentre(0, QStringLiteral("保存されるファイル名")));
            PressKey(B.Form, Qt::Key_F2);
            PressKey(B.Form, Qt::Key_Home);
            PressKey(B.Form, Qt::Key_Delete);
            PressKey(B.Form, Qt::Key_Return);
            QCOMPARE(B.ColumnTexts(QStringLiteral("保存されるファイル名")), QStringList({"", "c"}));
            QCOMPARE(B.Table->model()->rowCount(), 2);
            ClickOn(B.Close);
        });
    }

    void makeAllWithAFailingRow()
    {
        const QStringList files =
            writeMovies({QStringLiteral("One.amc"), QStringLiteral("two.amc"), QStringLiteral("three.amc")});
        withBatch(files, [&](const TBatch& B) {
            QCOMPARE(B.ColumnTexts(QStringLiteral("ファイル")), QStringList({"One.amc", "two.amc", "three.amc"}));
            // The whole path first in the file's tooltip, then its size and what it holds.
            QCOMPARE(B.Data(0, QStringLiteral("ファイル"), Qt::ToolTipRole).toString().section(QLatin1Char('\n'), 0, 0),
                     files[0]);
            QCOMPARE(B.ColumnTexts(QStringLiteral("コピー後ファイル名")),
                     QStringList({"one.amc", "two.amc", "three.amc"}));
            QCOMPARE(B.ColumnTexts(QStringLiteral("保存されるファイル名")), QStringList({"one", "two", "three"}));
            B.EditCell(0, QStringLiteral("リンクのメッセージ"), QStringLiteral("first clip"));
            B.EditCell(1, QStringLiteral("保存されるファイル名"), QString());
            B.MakeAllAndWait();
            QCOMPARE(B.ColumnTexts(QStringLiteral("結果")),
                     QStringList({"作成しました", "データフォルダに保存されるファイル名を入力・選択してください",
                                  "作成しました"}));
            ClickOn(B.Close);
        });
        QCOMPARE(Entries(movies), QStringList({"one.amc", "three.amc"}));
        QCOMPARE(ReadFile(movies + QStringLiteral("one.amc")), ReadFile(files[0]));
        const QString tags = QGuiApplication::clipboard()->text();
        QCOMPARE(TagCount(tags), 2);
        QVERIFY(Tag(tags, 0).contains(QStringLiteral("standby=\"first clip (")));
        QVERIFY(Tag(tags, 1).contains(QStringLiteral("data=../movies/three.amc ")));
        QCOMPARE(ui->mem_tag->toPlainText(), QString(tags).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        const auto records = DialogSeam::TakeRecords();
        QCOMPARE(records.size(), 1);
        QCOMPARE(records[0].Text,
                 QStringLiteral("2 件のタグを作成しました。\n作成しなかった行:\ntwo.amc: "
                                "データフォルダに保存されるファイル名を入力・選択してください"));
        // The texts used go into the histories in row order, the last on top.
        QCOMPARE(Items(ui->dltitle_history), QStringList({"three", "one"}));
        QCOMPARE(Items(ui->standby_history), QStringList({"three", "first clip"}));
    }

    void reorderRemoveAndOpenDialog()
    {
        const QStringList files = writeMovies({"a.amc", "b.amc", "c.amc"});
        open(
            [&] {
                DialogSeam::QueueAnswer(files);
                ClickOn(ui->bbtn_fileopen);
            },
            [&](const TBatch& B) {
                B.ClickRow(2);
                ClickOn(B.Up);
                ClickOn(B.Up);
                QCOMPARE(B.ColumnTexts(QStringLiteral("コピー後ファイル名")), QStringList({"c.amc", "a.amc", "b.amc"}));
                B.ClickRow(2);
                ClickOn(B.Remove);
                QCOMPARE(B.ColumnTexts(QStringLiteral("コピー後ファイル名")), QStringList({"c.amc", "a.amc"}));
                B.MakeAllAndWait();
                ClickOn(B.Close);
            });
        QCOMPARE(Entries(movies), QStringList({"a.amc", "c.amc"}));
        const QString tags = QGuiApplication::clipboard()->text();
        QCOMPARE(TagCount(tags), 2);
        QVERIFY(Tag(tags, 0).contains(QStringLiteral("data=../movies/c.amc ")));
        QVERIFY(Tag(tags, 1).contains(QStringLiteral("data=../movies/a.amc ")));
        // The open dialog allowed several files.
        QVERIFY(DialogSeam::TakeRecords().constFirst().Kind == QLatin1String("open"));
    }

    // The batch's tags are the tags the window makes for each movie alone, on both pages.
    void tagsEqualOneByOne_data()
    {
        QTest::addColumn<bool>("copyPage");
        QTest::addColumn<bool>("stream");
        QTest::addColumn<QStringList>("names");
        // On the copy page, names that differ only in case propose one copy name.
        QTest::newRow("copy page, download") << true << false << QStringList{"a/Clip.amc", "b/clip.AMC", "動画 ｶﾅ.amc"};
        QTest::newRow("direct page, short streaming")
            << false << true << QStringList{"a/Clip.amc", "b/other.AMC", "動画 ｶﾅ.amc"};
    }
    void tagsEqualOneByOne()
    {
        QFETCH(bool, copyPage);
        QFETCH(bool, stream);
        QFETCH(QStringList, names);
        QWidget* page = copyPage ? ui->TS_copy : ui->ts_file;
        ShowPage(*ui, page);
        if (stream)
            ClickOn(ui->sb_ssm);
        const QStringList files = writeMovies(names);
        QStringList copyNames;
        withBatch(files, [&](const TBatch& B) {
            copyNames = B.ColumnTexts(QStringLiteral("コピー後ファイル名"));
            QCOMPARE(B.Table->isColumnHidden(B.Column(QStringLiteral("コピー後ファイル名"))), !copyPage);
            if (copyPage)
                QCOMPARE(B.ColumnTexts(QStringLiteral("コピー後ファイル名")).mid(0, 2),
                         QStringList({"clip.amc", "clip-2.amc"}));
            B.MakeAllAndWait();
            ClickOn(B.Close);
        });
        const QString batch = QGuiApplication::clipboard()->text();
        QCOMPARE(TagCount(batch), 3);
        const QStringList alone = oneByOne(files, page, copyNames);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(Tag(batch, i) + QStringLiteral("</object>\r\n\r\n"), alone[i]);

        // And what `verandel make` prints for the same movies, in one run.
        // The window here makes them without reading them; --force answers as it does.
        QStringList arguments{"make", "-p", Native(pages), "--overwrite", "--force", "--encoding", "cp932"};
        arguments << "--sound"
                  << "qcelp"
                  << "--picture"
                  << "yes";
        if (copyPage)
            arguments << "-c" << Native(movies);
        if (stream)
            arguments << "--stream";
        const TCommandRun run = RunProgram(arguments + files, dir.path());
        QCOMPARE(run.Err, QStringLiteral("タグ 3 件を作成、失敗 0 件 / 3 tags made, 0 failed\n"));
        QCOMPARE(run.Exit, 0);
        QString printed = FromSjis(run.Out.toStdString());
        // A name proposed from the time differs by the second the proposal was made.
        if (copyPage)
            printed.replace(QRegularExpression(QStringLiteral("\\d{14}\\.amc")), copyNames[2]);
        QCOMPARE(printed, batch);
        if (!copyPage)
            QCOMPARE(Entries(movies), QStringList());
    }

    // The list follows the window's sites and kind of link: each row links its movie so; a row
    // whose movie lies outside the page's site is asked about with the others, and a kind that
    // lacks what a row needs is that row's 結果.
    void sitesAndKindOfLink()
    {
        const QString root = site + QStringLiteral("/www/");
        const QString pagesIn = root + QStringLiteral("pages/");
        for (const QString folder : {"pages", "movies", "../private"})
            QVERIFY(QDir().mkpath(root + folder));
        QStringList files;
        for (const QString name : {"movies/a.amc", "movies/b c.amc"})
            files << WriteFile(root + name, QByteArray(100, 'm'));
        const QString outside = WriteFile(site + QStringLiteral("/private/c.amc"), QByteArray(100, 'o'));
        AddSites(form.get(), {{Native(root), QStringLiteral("https://example.jp/~user/")}});
        ShowPage(*ui, ui->ts_file);
        DialogSeam::QueueAnswer(Native(pagesIn));
        ClickOn(ui->BitBtn2);
        ChooseMenu(form.get(),
                   {QStringLiteral("設定"), QStringLiteral("リンク"), QStringLiteral("サイトのルートからのパス")});
        withBatch(files + QStringList{outside}, [&](const TBatch& B) {
            B.MakeAllAndWait();
            QCOMPARE(B.ColumnTexts(QStringLiteral("結果")),
                     (QStringList{
                         "作成しました", "作成しました",
                         QStringLiteral("ezMovieファイルをサイト（%1）の中から選択してください").arg(Native(root))}));
            ClickOn(B.Close);
        });
        QString tags = QGuiApplication::clipboard()->text();
        QCOMPARE(TagCount(tags), 2);
        QCOMPARE(LinkOf(Tag(tags, 0)), QStringLiteral("/~user/movies/a.amc"));
        QCOMPARE(LinkOf(Tag(tags, 1)), QStringLiteral("/~user/movies/b%20c.amc"));
#ifndef Q_OS_WIN
        QCOMPARE(UnresolvedLinks({{"a", Tag(tags, 0), "https://example.jp/~user/pages/index.html",
                                   "https://example.jp/~user/movies/a.amc"},
                                  {"b c", Tag(tags, 1), "https://example.jp/~user/pages/index.html",
                                   "https://example.jp/~user/movies/b%20c.amc"}}),
                 QString());
#endif

        // Relative links: the movie outside asked about, いいえ leaves its row unmade, はい makes it.
        ChooseMenu(form.get(),
                   {QStringLiteral("設定"), QStringLiteral("リンク"), QStringLiteral("ページからの相対パス")});
        const QString left =
            QStringLiteral("ezMovieの置き場所がサイト（%1）の外にあるため、サーバーではリンクが働きません。")
                .arg(Native(root));
        for (const bool yes : {false, true}) {
            DialogSeam::TakeRecords();
            DialogSeam::QueueAnswer(yes);
            withBatch({files[0], outside}, [&](const TBatch& B) {
                B.MakeAllAndWait();
                QCOMPARE(B.ColumnTexts(QStringLiteral("結果")),
                         (QStringList{"作成しました",
                                      yes ? QStringLiteral("作成しました")
                                          : QStringLiteral("作成しませんでした（確認に「いいえ」）: ") + left}));
                ClickOn(B.Close);
            });
            const auto records = DialogSeam::TakeRecords();
            QCOMPARE(records.first().Kind, QStringLiteral("question"));
            QCOMPARE(records.first().Text,
                     QStringLiteral("c.amc: ") + left + QStringLiteral("\nこれらもタグを作成しますか？"));
            tags = QGuiApplication::clipboard()->text();
            QCOMPARE(TagCount(tags), yes ? 2 : 1);
            QCOMPARE(LinkOf(Tag(tags, 0)), QStringLiteral("../movies/a.amc"));
            if (yes)
                QCOMPARE(LinkOf(Tag(tags, 1)), QStringLiteral("../../private/c.amc"));
        }
    }

    // The overwrite question once for all, or once for each until the user says all.
    void overwriteToAll_data()
    {
        QTest::addColumn<QVariantList>("answers");
        QTest::addColumn<int>("questions");
        QTest::addColumn<QList<bool>>("replaced");
        QTest::newRow("yes to all") << QVariantList{int(TAnswer::YesToAll)} << 1 << QList<bool>{true, true, true};
        QTest::newRow("no to all") << QVariantList{int(TAnswer::NoToAll)} << 1 << QList<bool>{false, false, false};
        QTest::newRow("yes, then no to all")
            << QVariantList{int(TAnswer::Yes), int(TAnswer::NoToAll)} << 2 << QList<bool>{true, false, false};
    }
    void overwriteToAll()
    {
        QFETCH(QVariantList, answers);
        QFETCH(int, questions);
        QFETCH(QList<bool>, replaced);
        const QStringList files = writeMovies({"a.amc", "b.amc", "c.amc"});
        for (const QString name : {"a.amc", "b.amc", "c.amc"})
            WriteFile(movies + name, "old");
        for (const QVariant& answer : answers)
            DialogSeam::QueueAnswer(answer);
        DialogSeam::TakeRecords();
        withBatch(files, [&](const TBatch& B) {
            B.MakeAllAndWait();
            for (int r = 0; r < 3; ++r)
                QCOMPARE(B.Cell(r, QStringLiteral("結果")),
                         replaced[r] ? QStringLiteral("作成しました")
                                     : QStringLiteral("作成しました (コピーは元のファイルのまま)"));
            ClickOn(B.Close);
        });
        const auto records = DialogSeam::TakeRecords();
        int asked = 0;
        for (const auto& record : records)
            asked += record.Kind == QLatin1String("question to all");
        QCOMPARE(asked, questions);
        for (int r = 0; r < 3; ++r)
            QCOMPARE(ReadFile(movies + QStringList{"a.amc", "b.amc", "c.amc"}[r]),
                     replaced[r] ? ReadFile(files[r]) : QByteArray("old"));
        // As in the window, a kept copy still gets its tag.
        QCOMPARE(TagCount(ui->mem_tag->toPlainText()), 3);
        QCOMPARE(Entries(movies), QStringList({"a.amc", "b.amc", "c.amc"}));
    }

    // Cancel stops the copy under way, completed or undone (its old file kept), and starts no
    // other: the finished copies and their tags are kept. A close asked while copying is refused
    // first, and the copying goes on.
    void cancelKeepsFinishedCopies()
    {
        const QStringList names = heldBatch([&](const TBatch& B, QMessageBox* Box) {
            ClickOn(button(Box, QStringLiteral("はい")));
            DialogSeam::QueueAnswer(false);
            PressKey(B.Form, Qt::Key_Escape);
            QVERIFY(B.Form->isVisible());
            ClickOn(B.Cancel);
        });
        // The third movie, replaced after the question, was the last one under way.
        QCOMPARE(Entries(movies), QStringList({"big1.amc", "big2.amc", "big3.amc"}));
        for (int r = 0; r < 2; ++r)
            QCOMPARE(QFileInfo(movies + names[r]).size(), qint64(32 << 20));
        const bool thirdMade = QFileInfo(movies + names[2]).size() == qint64(32 << 20);
        if (!thirdMade)
            QCOMPARE(ReadFile(movies + names[2]), QByteArray("old"));
        QCOMPARE(TagCount(ui->mem_tag->toPlainText()), 2 + thirdMade);
        const auto records = DialogSeam::TakeRecords();
        QCOMPARE(records.constFirst().Text, QStringLiteral("コピーの途中です。中止して閉じますか？"));
        QVERIFY(records.constLast().Text.startsWith(QStringLiteral("%1 件のタグを作成しました。").arg(2 + thirdMade)));
        QVERIFY(records.constLast().Text.contains(QStringLiteral("big8.amc: 中止しました")));
    }

    // Yes to the close while copying ends as 中止 does, and closes the list without its summary:
    // every copy there is whole, each with its tag.
    void closeEndsAsCancelDoes()
    {
        bool closed = false;
        heldBatch([&](const TBatch& B, QMessageBox* Box) {
            ClickOn(button(Box, QStringLiteral("はい")));
            // Once the question is gone and the third copy runs.
            QTimer::singleShot(0, B.Form, [&B, &closed] {
                DialogSeam::QueueAnswer(true);
                PressKey(B.Form, Qt::Key_Escape);
                closed = !B.Form->isVisible() && !B.Form->Running();
            });
        });
        QVERIFY(closed);
        const auto records = DialogSeam::TakeRecords();
        QCOMPARE(records.size(), 1);
        QCOMPARE(records.constFirst().Text, QStringLiteral("コピーの途中です。中止して閉じますか？"));
        int whole = 0;
        for (const QString& name : Entries(movies)) {
            if (QFileInfo(movies + name).size() == qint64(32 << 20))
                ++whole;
            else
                QCOMPARE(ReadFile(movies + name), QByteArray("old"));
        }
        QVERIFY(whole >= 2);
        QCOMPARE(TagCount(ui->mem_tag->toPlainText()), whole);
        QCOMPARE(form->findChild<QLabel*>(QStringLiteral("lbl_made"))->text(),
                 QStringLiteral("タグ %1 件をクリップボードにコピーしました").arg(whole));
    }

    // The close asked for real, with the list's Escape or the window system's close, while a
    // copy runs: the copies are held, the one under way ends, and nothing else (no copy, no
    // question, no summary) comes until the answer. No goes on; yes closes the list.
    void closeAskedWhileCopying_data()
    {
        QTest::addColumn<bool>("closeBox");
        QTest::addColumn<bool>("yes");
        QTest::newRow("Escape, no") << false << false;
        QTest::newRow("Escape, yes") << false << true;
        QTest::newRow("close box, no") << true << false;
        QTest::newRow("close box, yes") << true << true;
    }
    void closeAskedWhileCopying()
    {
        QFETCH(bool, closeBox);
        QFETCH(bool, yes);
        const QStringList names{"m1.amc", "m2.amc", "m3.amc", "m4.amc"};
        const QStringList files = writeMovies(names, 32 << 20);
        // The second's copy is there already: its question holds the copies at a known place.
        for (const QString& name : {names[1], names[2]})
            WriteFile(movies + name, "old");
        DialogSeam::TakeRecords();
        QString summary;
        bool asked = false;
        withBatch(files, [&](const TBatch& B) {
            DialogSeam::SetEnabled(false);
            const auto seam = qScopeGuard([] { DialogSeam::SetEnabled(true); });
            const auto whileAsked = [&](QMessageBox* CloseQuestion) {
                QCOMPARE(CloseQuestion->text(), QStringLiteral("コピーの途中です。中止して閉じますか？"));
                asked = true;
                // The copy under way ends meanwhile; what follows it waits.
                QTRY_COMPARE_WITH_TIMEOUT(B.Cell(1, QStringLiteral("結果")), QStringLiteral("作成しました"), 60000);
                QCoreApplication::sendPostedEvents();
                QCOMPARE(QApplication::activeModalWidget(), CloseQuestion);
                QCOMPARE(ReadFile(movies + names[2]), QByteArray("old"));
                QCOMPARE(B.Cell(2, QStringLiteral("結果")), QString());
                QVERIFY(B.Form->Running());
                ClickOn(button(CloseQuestion, yes ? QStringLiteral("はい") : QStringLiteral("いいえ")));
            };
            // The second movie's question: yes, and at once the close.
            OnNextBox(
                B.Form,
                [&](QMessageBox* Replace) {
                    ClickOn(button(Replace, QStringLiteral("はい")));
                    QTimer::singleShot(0, B.Form, [&] {
                        OnNextBox(B.Form, whileAsked, QStringLiteral("コピーの途中です"));
                        // No goes on: the third's question, then the summary; either may show
                        // before the close below returns.
                        if (!yes)
                            OnNextBox(
                                B.Form,
                                [&](QMessageBox* Next) {
                                    ClickOn(button(Next, QStringLiteral("はい")));
                                    OnNextBox(
                                        B.Form,
                                        [&](QMessageBox* Last) {
                                            summary = Last->text();
                                            ClickOn(button(Last, QStringLiteral("OK")));
                                        },
                                        QStringLiteral("件のタグを作成しました"));
                                },
                                names[2]);
                        if (closeBox)
                            QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(
                                B.Form->windowHandle());
                        else
                            PressKey(B.Form, Qt::Key_Escape);
                    });
                },
                names[1]);
            ClickOn(B.MakeAll);
            QTRY_VERIFY_WITH_TIMEOUT(asked, 60000);
            QTRY_VERIFY_WITH_TIMEOUT(!B.Form->isVisible() || !summary.isEmpty(), 120000);
            QCOMPARE(B.Form->isVisible(), !yes);
            if (!yes)
                ClickOn(B.Close);
        });
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(ReadFile(movies + names[0]), ReadFile(files[0]));
        QCOMPARE(ReadFile(movies + names[1]), ReadFile(files[1]));
        if (yes) {
            QCOMPARE(Entries(movies), QStringList({names[0], names[1], names[2]}));
            QCOMPARE(ReadFile(movies + names[2]), QByteArray("old"));
            QVERIFY(summary.isEmpty());
            QCOMPARE(TagCount(ui->mem_tag->toPlainText()), 2);
        } else {
            QCOMPARE(Entries(movies), names);
            QCOMPARE(ReadFile(movies + names[3]), ReadFile(files[3]));
            QCOMPARE(summary, QStringLiteral("4 件のタグを作成しました。"));
            QCOMPARE(TagCount(ui->mem_tag->toPlainText()), 4);
        }
    }

    // The bar counts bytes: it moves while a large movie is copied, not only when one is done.
    void barCountsBytes()
    {
        const QStringList files = writeMovies({"large.amc", "second.amc"}, 64 << 20);
        QList<int> values;
        withBatch(files, [&](const TBatch& B) {
            auto* progress = B.Get<QProgressBar>("pb_copies");
            connect(progress, &QProgressBar::valueChanged, B.Form, [&values](int Value) { values << Value; });
            B.MakeAllAndWait();
            QCOMPARE(B.ColumnTexts(QStringLiteral("結果")), QStringList(2, QStringLiteral("作成しました")));
            ClickOn(B.Close);
        });
        QVERIFY2(values.size() > 3, qPrintable(QString::number(values.size())));
        QCOMPARE(values.constLast(), 1000);
        QVERIFY(std::is_sorted(values.cbegin(), values.cend()));
        // Within the first movie's copy.
        QVERIFY(std::any_of(values.cbegin(), values.cend(), [](int v) { return v > 0 && v < 500; }));
    }

    // Files that are no such movies, or contradict the choices, are asked about in one question.
    void movieQuestionsAskedOnce()
    {
        QDir().mkpath(camera);
        QStringList files;
        for (const QString name : {"video-qcelp.amc", "qcelp-sqcp-only.amc", "notes.amc", "video-mp3.amc"}) {
            files << Native(camera + name);
            QVERIFY(QFile::copy(MovieFixture(name), files.last()));
        }
        DialogSeam::TakeRecords();
        DialogSeam::QueueAnswer(false);
        withBatch(files, [&](const TBatch& B) {
            QTRY_VERIFY(B.ContentsRead());
            // Each row's choices come from its own movie.
            auto voice = [&](int R) { return B.Cell(R, QStringLiteral("音声")); };
            auto noPicture = [&](int R) {
                return B.Data(R, QStringLiteral("映像なし"), Qt::CheckStateRole).toInt() == Qt::Checked;
            };
            QCOMPARE(voice(0), QStringLiteral("QCELP"));
            QVERIFY(!noPicture(0));
            QVERIFY(noPicture(1));
            QCOMPARE(voice(3), QStringLiteral("MP3"));
            QVERIFY(B.Cell(2, QStringLiteral("内容")).contains(QStringLiteral("動画ファイルではありません")));
            // Sound taken off the last row contradicts its movie.
            QComboBox* box = B.OpenVoice(3);
            QTRY_VERIFY(box->view()->isVisible());
            PressKey(box->view()->window(), Qt::Key_End);
            PressKey(box->view()->window(), Qt::Key_Return);
            QCOMPARE(box->currentText(), QStringLiteral("なし"));
            QCOMPARE(voice(3), QStringLiteral("なし"));
            B.MakeAllAndWait();
            const QString no = QStringLiteral("作成しませんでした（確認に「いいえ」）: ");
            QCOMPARE(
                B.ColumnTexts(QStringLiteral("結果")),
                QStringList(
                    {"作成しました", "作成しました", no + QStringLiteral("動画ファイルではありません。"),
                     no + QStringLiteral("選択が動画の内容と違います: 「音声」はなしですが、動画の音声はMP3です。")}));
            ClickOn(B.Close);
        });
        const auto records = DialogSeam::TakeRecords();
        QCOMPARE(records.size(), 2);
        QCOMPARE(records[0].Kind, QStringLiteral("question"));
        QVERIFY(records[0].Text.startsWith(QStringLiteral("notes.amc: ")));
        QVERIFY(records[0].Text.contains(QStringLiteral("\nvideo-mp3.amc: ")));
        QCOMPARE(TagCount(ui->mem_tag->toPlainText()), 2);
    }

    // Thousands of movies in one drop: a list of as many rows, with no widget per row, moved,
    // edited and made as a short one.
    void thousandsOfMovies()
    {
        QStringList names;
        for (int i = 0; i < 3000; ++i)
            names << QStringLiteral("m%1.amc").arg(i, 4, 10, QLatin1Char('0'));
        const QStringList files = writeMovies(names, 64);
        withBatch(files, [&](const TBatch& B) {
            QCOMPARE(B.Table->model()->rowCount(), 3000);
            QVERIFY(B.Table->viewport()->findChildren<QWidget*>().isEmpty());
            B.ClickRow(2999);
            ClickOn(B.Up);
            QCOMPARE(B.Cell(2998, QStringLiteral("ファイル")), QStringLiteral("m2999.amc"));
            QCOMPARE(B.Cell(2999, QStringLiteral("ファイル")), QStringLiteral("m2998.amc"));
            B.EditCell(2998, QStringLiteral("保存されるファイル名"), QStringLiteral("moved"));
            QComboBox* box = B.OpenVoice(2998);
            QTRY_VERIFY(box->view()->isVisible());
            PressKey(box->view()->window(), Qt::Key_End);
            PressKey(box->view()->window(), Qt::Key_Return);
            B.ClickRow(0);
            ClickOn(B.Remove);
            QCOMPARE(B.Table->model()->rowCount(), 2999);
            QCOMPARE(B.Cell(0, QStringLiteral("ファイル")), QStringLiteral("m0001.amc"));
            B.MakeAllAndWait();
            QCOMPARE(B.Cell(2997, QStringLiteral("結果")), QStringLiteral("作成しました"));
            ClickOn(B.Close);
        });
        QCOMPARE(Entries(movies).size(), 2999);
        const QString tags = QGuiApplication::clipboard()->text();
        QCOMPARE(TagCount(tags), 2999);
        const QString moved = Tag(tags, 2997);
        QVERIFY2(moved.contains(QStringLiteral("data=../movies/m2999.amc ")), qPrintable(moved));
        QVERIFY2(moved.contains(QStringLiteral("value=\"moved\"")), qPrintable(moved));
        QVERIFY2(moved.contains(QStringLiteral("value=\"devdl1n\"")), qPrintable(moved)); // 音声 なし
        QCOMPARE(DialogSeam::TakeRecords().constLast().Text, QStringLiteral("2999 件のタグを作成しました。"));
    }

    // One movie dropped among other files is taken in as before, without the list.
    void oneMovieAsBefore()
    {
        const QStringList files = writeMovies({"one.amc"});
        const QString text = WriteFile(dir.filePath(QStringLiteral("notes.txt")), "x");
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(files[0]), QUrl::fromLocalFile(text)});
        QVERIFY(DragAndDrop(ui->centralwidget, &data, QPoint(5, 5)).Dropped);
        QTest::qWait(100);
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(ui->edt_orgfile->text(), files[0].toLower());
    }

    // A thousand movies: all read while the list is open, all made, every tag on the clipboard.
    void aThousandMovies()
    {
        QDir().mkpath(camera);
        QStringList files;
        const QByteArray movie = ReadFile(MovieFixture(QStringLiteral("video-qcelp.amc")));
        for (int i = 0; i < 1000; ++i)
            files << Native(WriteFile(camera + QStringLiteral("m%1.amc").arg(i, 4, 10, QLatin1Char('0')), movie));
        DialogSeam::TakeRecords();
        withBatch(files, [&](const TBatch& B) {
            QTRY_VERIFY_WITH_TIMEOUT(B.ContentsRead(), 120000);
            QCOMPARE(B.Cell(999, QStringLiteral("音声")), QStringLiteral("QCELP"));
            B.MakeAllAndWait();
            QCOMPARE(B.ColumnTexts(QStringLiteral("結果")), QStringList(1000, QStringLiteral("作成しました")));
            ClickOn(B.Close);
        });
        QCOMPARE(DialogSeam::TakeRecords().constLast().Text, QStringLiteral("1000 件のタグを作成しました。"));
        QCOMPARE(TagCount(QGuiApplication::clipboard()->text()), 1000);
        QCOMPARE(Entries(movies).size(), 1000);
    }

    // 中止 as a user presses it while the copies run: none starts after it, the one under way is
    // completed or undone, and the tags are those of the copies made.
    void cancelStopsWithinOneFile()
    {
        QDir().mkpath(camera);
        QStringList files;
        // Large enough that the copies outlast the wait for the first of them.
        const QByteArray movie = ReadFile(MovieFixture(QStringLiteral("video-qcelp.amc"))) + QByteArray(1 << 20, 'x');
        for (int i = 0; i < 100; ++i)
            files << Native(WriteFile(camera + QStringLiteral("c%1.amc").arg(i, 3, 10, QLatin1Char('0')), movie));
        DialogSeam::TakeRecords();
        qsizetype onDisk = -1;
        withBatch(files, [&](const TBatch& B) {
            QTRY_VERIFY_WITH_TIMEOUT(B.ContentsRead(), 60000);
            auto* progress = B.Get<QProgressBar>("pb_copies");
            // The bar only while the copies run: no "0%" before them.
            QVERIFY(progress->isHidden());
            ClickOn(B.MakeAll);
            QDeadlineTimer deadline(60000);
            while (Entries(movies).filter(QStringLiteral(".amc")).isEmpty() && !deadline.hasExpired())
                QTest::qWait(1);
            QVERIFY(progress->isVisible());
            ClickOn(B.Cancel);
            // The copies there once the press is taken (a copy takes its name when complete).
            onDisk = Entries(movies).filter(QStringLiteral(".amc")).size();
            QTRY_VERIFY_WITH_TIMEOUT(!B.Form->Running(), 60000);
            QVERIFY(progress->isHidden());
            ClickOn(B.Close);
        });
        QVERIFY2(onDisk >= 1 && onDisk < files.size(), qPrintable(QString::number(onDisk)));
        const qsizetype made = Entries(movies).size();
        QVERIFY2(made <= onDisk + 1, qPrintable(QStringLiteral("%1 made after 中止 at %2").arg(made).arg(onDisk)));
        QCOMPARE(TagCount(QGuiApplication::clipboard()->text()), int(made));
    }

    // The list opens at once; a movie the reader cannot finish reads as such in its row, and
    // the others are made.
    void hostileMovieInTheList()
    {
        QDir().mkpath(camera);
        const QStringList files{Native(WriteFile(camera + QStringLiteral("a.amc"),
                                                 ReadFile(MovieFixture(QStringLiteral("video-mp3.amc"))))),
                                Native(WriteFile(camera + QStringLiteral("b.amc"),
                                                 ReadFile(DamagedFixture(QStringLiteral("stts-count.amc"))))),
                                Native(WriteFile(camera + QStringLiteral("c.amc"),
                                                 ReadFile(MovieFixture(QStringLiteral("mp3-only.amc")))))};
        DialogSeam::TakeRecords();
        withBatch(files, [&](const TBatch& B) {
            QCOMPARE(B.Cell(1, QStringLiteral("内容")), QString::fromUtf16(ReadingMovieText));
            QTRY_VERIFY_WITH_TIMEOUT(B.ContentsRead(), 4 * TMovieProbe::TimeLimitMs);
            QCOMPARE(B.Cell(1, QStringLiteral("内容")), QStringLiteral("内容を調べられません (時間切れ)"));
            QCOMPARE(B.Cell(2, QStringLiteral("音声")), QStringLiteral("MP3"));
            B.MakeAllAndWait();
            QCOMPARE(B.ColumnTexts(QStringLiteral("結果")), QStringList(3, QStringLiteral("作成しました")));
            ClickOn(B.Close);
        });
        QCOMPARE(TagCount(QGuiApplication::clipboard()->text()), 3);
    }
};

QTEST_MAIN(TestBatch)
#include "tst_Batch.moc"
