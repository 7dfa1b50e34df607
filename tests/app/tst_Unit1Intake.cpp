#include "AppTestSupport.h"

#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QMimeData>
#include <QRegularExpression>

#include "components/DROPDST.h"
#include "platform/MenuItem.h"
#include "platform/RadioGroup.h"
#include "platform/Sjis.h"

using namespace verandel;
using namespace verandel::test;

namespace {
void SetItems(QComboBox* box, const QStringList& items)
{
    box->clear();
    box->addItems(items);
    box->setEditText(QString());
}
} // namespace

class TestUnit1Intake : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    std::unique_ptr<TMainForm> form;
    Ui::MainForm* ui = nullptr;

    void setLimit(TMenuItem* item) { item->trigger(); }

private slots:
    void initTestCase()
    {
        InitAppTests();
        QVERIFY(dir.isValid());
    }

    void init()
    {
        DialogSeam::Clear();
        form = std::make_unique<TMainForm>(nullptr, dir.filePath(QStringLiteral("settings.ini")));
        ui = form->ui;
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
    }

    void cleanup()
    {
        form.reset();
        QFile::remove(dir.filePath(QStringLiteral("settings.ini")));
    }

    void addHistory_data()
    {
        QTest::addColumn<int>("limit");
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QString>("shown");
        const QStringList five{"e", "d", "c", "b", "a"};
        QTest::newRow("new on top") << 5 << QStringList{"b", "a"} << "c" << QStringList{"c", "b", "a"} << "c";
        QTest::newRow("full list drops the oldest") << 5 << five << "f" << QStringList{"f", "e", "d", "c", "b"} << "f";
        QTest::newRow("known value keeps the order") << 5 << five << "c" << five << "c";
        QTest::newRow("letter case ignored, stored case shown")
            << 10 << QStringList{"x.amc", "movie.amc"} << "Movie.AMC" << QStringList{"x.amc", "movie.amc"} << "movie.amc";
        QTest::newRow("limit 0 adds nothing") << 0 << QStringList{"a"} << "b" << QStringList{"a"} << "";
        QTest::newRow("over-full list is not cut") << 5 << QStringList{"6", "5", "4", "3", "2", "1"} << "7"
                                                   << QStringList{"7", "6", "5", "4", "3", "2", "1"} << "7";
    }
    void addHistory()
    {
        QFETCH(int, limit);
        QFETCH(QStringList, before);
        QFETCH(QString, value);
        QFETCH(QStringList, after);
        QFETCH(QString, shown);
        form->MI_HisCount->SetTag(limit);
        SetItems(ui->dltitle_history, before);
        AddHistory(ui->dltitle_history, value);
        QCOMPARE(Items(ui->dltitle_history), after);
        QCOMPARE(ui->dltitle_history->currentText(), shown);
    }

    void limitMenuCutsLists()
    {
        QStringList twenty;
        for (int i = 0; i < 20; ++i)
            twenty << QString::number(i);
        for (QComboBox* box : {ui->filename_history, ui->dltitle_history, ui->standby_history})
            SetItems(box, twenty);
        ui->dltitle_history->setEditText(QStringLiteral("kept"));
        setLimit(form->HisCount20);
        setLimit(form->HisCount5);
        QVERIFY(form->HisCount5->isChecked() && !form->HisCount20->isChecked());
        QCOMPARE(form->MI_HisCount->Tag(), 5);
        QCOMPARE(Items(ui->standby_history), twenty.mid(0, 5));
        setLimit(form->HisCount0);
        for (QComboBox* box : {ui->filename_history, ui->dltitle_history, ui->standby_history})
            QCOMPARE(box->count(), 0);
        QCOMPARE(ui->dltitle_history->currentText(), QStringLiteral("kept"));
    }

    void completion()
    {
        SetItems(ui->filename_history, {QStringLiteral("clip02.amc"), QStringLiteral("clip01.amc")});
        ui->filename_history->setFocus();
        QLineEdit* edit = ui->filename_history->lineEdit();
        QTest::keyClicks(edit, QStringLiteral("c"));
        QCOMPARE(edit->text(), QStringLiteral("clip02.amc"));
        QCOMPARE(edit->selectedText(), QStringLiteral("lip02.amc"));
        QTest::keyClick(edit, Qt::Key_Backspace);
        QCOMPARE(edit->text(), QStringLiteral("c"));
        QVERIFY(!edit->hasSelectedText());
        QTest::keyClicks(edit, QStringLiteral("LIP01"));
        QCOMPARE(edit->text(), QStringLiteral("clip01.amc"));
        QCOMPARE(edit->selectedText(), QStringLiteral(".amc"));
        QTest::keyClicks(edit, QStringLiteral("x"));
        QCOMPARE(edit->text(), QStringLiteral("clip01x"));
    }

    void titleMirrorsIntoStandby()
    {
        SetItems(ui->dltitle_history, {QStringLiteral("abc")});
        SetItems(ui->standby_history, {QStringLiteral("abz")});
        ui->dltitle_history->setFocus();
        QTest::keyClicks(ui->dltitle_history->lineEdit(), QStringLiteral("ab"));
        QCOMPARE(ui->dltitle_history->currentText(), QStringLiteral("abc"));
        QCOMPARE(ui->standby_history->currentText(), QStringLiteral("ab"));
        // Leaving the title takes both texts into their lists.
        ui->standby_history->setFocus();
        QCOMPARE(Items(ui->dltitle_history), QStringList{QStringLiteral("abc")});
        QCOMPARE(Items(ui->standby_history), (QStringList{QStringLiteral("ab"), QStringLiteral("abz")}));
    }

    // A line edit would cut a pasted text at 32767 characters and keep the rest silently.
    void overlongPasteRefused_data()
    {
        QTest::addColumn<QString>("box");
        QTest::newRow("title") << QStringLiteral("dltitle_history");
        QTest::newRow("standby text") << QStringLiteral("standby_history");
    }
    void overlongPasteRefused()
    {
        QFETCH(QString, box);
        QComboBox* target = form->findChild<QComboBox*>(box);
        QVERIFY(target);
        target->setFocus();
        QVERIFY(QTest::qWaitFor([&] {
            return QApplication::focusWidget() == target || QApplication::focusWidget() == target->lineEdit();
        }));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Title"));
        const QString title = ui->dltitle_history->currentText(), standby = ui->standby_history->currentText();
        DialogSeam::TakeRecords();

        QGuiApplication::clipboard()->setText(QString(40000, QLatin1Char('p')));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
        QList<DialogSeam::Record> records;
        QTRY_VERIFY((records += DialogSeam::TakeRecords(), !records.isEmpty()));
        QCOMPARE(records.size(), 1);
        QCOMPARE(records[0].Type, int(mtInformation));
        QVERIFY2(records[0].Text.contains(QStringLiteral("32767")), qPrintable(records[0].Text));
        QCOMPARE(ui->dltitle_history->currentText(), title);
        QCOMPARE(ui->standby_history->currentText(), standby);

        // What fits goes in whole, and says nothing.
        const QString fits(32767 - 5, QLatin1Char('q'));
        QGuiApplication::clipboard()->setText(fits);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
        QCoreApplication::processEvents();
        QCOMPARE(target->currentText(), QStringLiteral("Title") + fits);
        QVERIFY(DialogSeam::TakeRecords().isEmpty());
    }

    void exitTurnsCopyNameIntoFileName_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("name");
        QTest::newRow("windows path") << "C:\\dir\\clip.mp4" << "clip.amc";
        QTest::newRow("unix path") << "/dir/clip.mp4" << "clip.amc";
        QTest::newRow("drive only") << "C:clip" << "clip.amc";
        QTest::newRow("several dots") << "a.b.c" << "a.b.amc";
        QTest::newRow("3gp") << "movie.3gp" << "movie.amc";
        QTest::newRow("blank stays") << "   " << "";
    }
    void exitTurnsCopyNameIntoFileName()
    {
        QFETCH(QString, typed);
        QFETCH(QString, name);
        ui->filename_history->setFocus();
        ui->filename_history->setEditText(typed);
        ui->dltitle_history->setFocus();
        if (name.isEmpty()) {
            QCOMPARE(ui->filename_history->currentText(), typed);
            QCOMPARE(ui->filename_history->count(), 0);
        } else {
            QCOMPARE(ui->filename_history->currentText(), name);
            QCOMPARE(Items(ui->filename_history), QStringList{name});
        }
    }

    void intakeProposals_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("copyName"); // "*" for a date-time name
        QTest::newRow("ascii, lower-cased") << "Clip01.AMC" << "clip01" << "clip01.amc";
        QTest::newRow("half-width katakana") << "ﾃｽﾄ.amc" << "テスト" << "*";
        QTest::newRow("mixed widths") << "映像1.amc" << "映像1" << "*";
        QTest::newRow("blank inside") << "clip 01.amc" << "clip 01" << "clip 01.amc";
        QTest::newRow("voiced marks") << "ﾃﾞｰﾀ.amc" << "データ" << "*";
    }
    void intakeProposals()
    {
        QFETCH(QString, file);
        QFETCH(QString, title);
        QFETCH(QString, copyName);
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("Movies"))));
        const QString path = WriteFile(dir.filePath(QStringLiteral("Movies/") + file), QByteArray(321, 'x'));
        DialogSeam::QueueAnswer(path);
        QTest::mouseClick(ui->bbtn_fileopen, Qt::LeftButton);
        QCOMPARE(ui->edt_orgfile->text(), path.left(path.size() - file.size()).toLower()
                                              + (file.startsWith(QLatin1Char('C')) ? file.toLower() : file));
        QCOMPARE(form->SourcePath(), path);
        QCOMPARE(ui->dltitle_history->currentText(), title);
        QCOMPARE(ui->standby_history->currentText(), title);
        if (copyName == QLatin1String("*"))
            QVERIFY(QRegularExpression(QStringLiteral("^20\\d{12}\\.amc$")).match(ui->filename_history->currentText()).hasMatch());
        else
            QCOMPARE(ui->filename_history->currentText(), copyName);
        QCOMPARE(form->FileSizeOf(0).Size, 321);
        QVERIFY(DialogSeam::TakeRecords().size() == 1);
    }

    void directPageKeepsThePath()
    {
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("Site"))));
        const QString path = WriteFile(dir.filePath(QStringLiteral("Site/Clip01.AMC")), QByteArray(10, 'x'));
        ui->edt_ezmovie->setText(dir.filePath(QStringLiteral("Site")) + QStringLiteral("/"));
        DialogSeam::QueueAnswer(path);
        form->bbtn_OpenMVFileClick();
        const auto records = DialogSeam::TakeRecords();
        QCOMPARE(records.size(), 1);
        QCOMPARE(records[0].Extra.value(0), dir.filePath(QStringLiteral("Site/")));
        QCOMPARE(records[0].Extra.value(2), QStringLiteral("ezmovieファイル(*.amc)"));
        QCOMPARE(records[0].Extra.value(3), QStringLiteral("amc"));
        QCOMPARE(ui->edt_ezmovie_direct->text(), path);
        QCOMPARE(ui->dltitle_history->currentText(), QStringLiteral("Clip01"));
        QCOMPARE(ui->filename_history->count(), 0);

        // The next use opens at that file; cancelling keeps everything.
        DialogSeam::QueueAnswer(QString());
        form->bbtn_OpenMVFileClick();
        const auto again = DialogSeam::TakeRecords();
        QCOMPARE(again[0].Extra.value(0), dir.filePath(QStringLiteral("Site/")));
        QCOMPARE(again[0].Extra.value(1), QStringLiteral("Clip01.AMC"));
        QCOMPARE(ui->edt_ezmovie_direct->text(), path);
        QCOMPARE(form->FileSizeOf(1).Size, 10);
    }

    void failedMeasurement_data()
    {
        QTest::addColumn<bool>("folder");
        QTest::newRow("missing file") << false;
        QTest::newRow("folder named x.amc") << true;
    }
    void failedMeasurement()
    {
        QFETCH(bool, folder);
        const QString path = dir.filePath(folder ? QStringLiteral("x.amc") : QStringLiteral("gone.amc"));
        if (folder)
            QVERIFY(QDir().mkpath(path));
        ui->edt_html->setText(dir.path() + QStringLiteral("/"));
        ui->edt_ezmovie->setText(dir.path() + QStringLiteral("/"));
        DialogSeam::QueueAnswer(path);
        form->bbtn_fileopenClick();
        auto records = DialogSeam::TakeRecords();
        QCOMPARE(records.size(), 2);
        QCOMPARE(records[1].Caption, QStringLiteral("エラー"));
        QCOMPARE(records[1].Text, QStringLiteral("ファイルサイズの取得に失敗しました"));
        QVERIFY(!form->FileSizeOf(0).Known);
        QVERIFY(!ui->edt_orgfile->text().isEmpty());

        ui->bbtn_make->setFocus();
        form->bbtn_makeClick();
        records = DialogSeam::TakeRecords();
        QCOMPARE(records.size(), 1);
        QCOMPARE(records[0].Text, QStringLiteral("ファイルサイズの取得に失敗しました"));
        QCOMPARE(QApplication::focusWidget(), ui->bbtn_fileopen);

        // A good file on that page mends it.
        const QString good = WriteFile(dir.filePath(QStringLiteral("good.amc")), "abc");
        DialogSeam::QueueAnswer(good);
        form->bbtn_fileopenClick();
        QVERIFY(form->FileSizeOf(0).Known);
        QCOMPARE(form->FileSizeOf(0).Size, 3);
    }

    void readOnlyFileIsMeasured()
    {
        const QString path = WriteFile(dir.filePath(QStringLiteral("ro.amc")), QByteArray(77, 'r'));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        DialogSeam::QueueAnswer(path);
        form->bbtn_fileopenClick();
        QCOMPARE(DialogSeam::TakeRecords().size(), 1);
        QCOMPARE(form->FileSizeOf(0).Size, 77);
    }

    void limitZeroProposesNothing()
    {
        setLimit(form->HisCount0);
        const QString path = WriteFile(dir.filePath(QStringLiteral("zero.amc")), "12345");
        DialogSeam::QueueAnswer(path);
        form->bbtn_fileopenClick();
        QCOMPARE(ui->edt_orgfile->text(), path.toLower());
        QCOMPARE(form->FileSizeOf(0).Size, 5);
        QVERIFY(ui->dltitle_history->currentText().isEmpty());
        QVERIFY(ui->filename_history->currentText().isEmpty());
    }

    void sizePerPage()
    {
        const QString site = dir.filePath(QStringLiteral("web")) + QStringLiteral("/");
        QVERIFY(QDir().mkpath(site));
        const QString small = WriteFile(dir.filePath(QStringLiteral("small.amc")), QByteArray(1000, 's'));
        const QString big = WriteFile(site + QStringLiteral("big.amc"), QByteArray(2000, 'b'));
        DialogSeam::QueueAnswer(small);
        form->bbtn_fileopenClick();
        ui->pgc_page->setCurrentWidget(ui->ts_file);
        DialogSeam::QueueAnswer(big);
        form->bbtn_OpenMVFileClick();
        ui->edt_html->setText(site);
        ui->edt_ezmovie->setText(site);
        ui->edt_html_direct->setText(site);
        DialogSeam::TakeRecords();

        form->bbtn_makeClick();
        QVERIFY(QGuiApplication::clipboard()->text().contains(QStringLiteral("(2,000byte)")));
        ui->pgc_page->setCurrentWidget(ui->TS_copy);
        form->bbtn_makeClick();
        QVERIFY(QGuiApplication::clipboard()->text().contains(QStringLiteral("(1,000byte)")));
        QVERIFY(QGuiApplication::clipboard()->text().contains(QStringLiteral("value=\"1000\"")));
        QVERIFY(DialogSeam::TakeRecords().isEmpty());
    }

    // Files dropped anywhere on the window reach the page's intake; no control takes them.
    void dropOnTheWindow_data()
    {
        QTest::addColumn<QString>("target");
        QTest::newRow("form") << "centralwidget";
        QTest::newRow("editable combo") << "filename_history";
        QTest::newRow("memo") << "mem_tag";
        QTest::newRow("title box") << "dltitle_history";
    }
    void dropOnTheWindow()
    {
        QFETCH(QString, target);
        const QString first = WriteFile(dir.filePath(QStringLiteral("Drop.AMC")), QByteArray(42, 'd'));
        const QString second = WriteFile(dir.filePath(QStringLiteral("other.amc")), "x");
        auto* widget = form->findChild<QWidget*>(target);
        QVERIFY(widget);
        if (auto* box = qobject_cast<QComboBox*>(widget))
            widget = box->lineEdit();
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(first), QUrl::fromLocalFile(second)});
        const QPoint at(5, 5);
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &drop);
        QCOMPARE(ui->edt_orgfile->text(), first.toLower());
        QCOMPARE(form->FileSizeOf(0).Size, 42);
        QCOMPARE(ui->dltitle_history->currentText(), QStringLiteral("drop"));
        QCOMPARE(ui->filename_history->currentText(), QStringLiteral("drop.amc"));
        QVERIFY(ui->mem_tag->toPlainText().isEmpty());

        // On the direct page the path goes in as dropped; only the first file counts.
        ui->pgc_page->setCurrentWidget(ui->ts_file);
        QDragEnterEvent enterAgain(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &enterAgain);
        QDropEvent again(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &again);
        QCOMPARE(ui->edt_ezmovie_direct->text(), first);
        QCOMPARE(form->FileSizeOf(1).Size, 42);
    }

    void dropIgnoresOtherFiles()
    {
        form->DropDst1FileDrop(form->DropDst1, {dir.filePath(QStringLiteral("a.mp4")), dir.filePath(QStringLiteral("b.amc"))}, 0, 0);
        QVERIFY(ui->edt_orgfile->text().isEmpty());
        QVERIFY(DialogSeam::TakeRecords().isEmpty());
        const QString mixed = WriteFile(dir.filePath(QStringLiteral("x.Amc")), "1");
        form->DropDst1FileDrop(form->DropDst1, {mixed}, 0, 0);
        QCOMPARE(ui->edt_orgfile->text(), mixed.toLower());
    }

    void textWidthKind_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("kind");
        QTest::newRow("blank") << " \t" << -1;
        QTest::newRow("empty") << "" << -1;
        QTest::newRow("ascii") << "clip 01" << 1;
        QTest::newRow("half-width kana") << "ﾃｽﾄ" << 1;
        QTest::newRow("double-byte") << "テスト" << 2;
        QTest::newRow("mixed") << "映像1" << 0;
    }
    void textWidthKind()
    {
        QFETCH(QString, text);
        QFETCH(int, kind);
        QCOMPARE(TextWidthKind(*ToSjis(text)), kind);
    }
};

QTEST_MAIN(TestUnit1Intake)
#include "tst_Unit1Intake.moc"
