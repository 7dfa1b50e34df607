/*
 * Drives the program's main window as a user would, with keys, clicks, menu actions and drops, and
 * checks how movie files are taken in and how the history boxes fill, complete and shrink. A test
 * usually queues a dialog answer with DialogSeam, clicks a button, then takes the records of the
 * dialogs and messages that came up; the tests of Qt's own file dialog switch the seam off and
 * read the open dialog instead. The form is new for each test, but the temporary folder lives for
 * the whole run, so files and folders made by one test are still there for later ones.
 */
#include "tests/support/AppTestSupport.h"

#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QTabBar>
#include <QTabWidget>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QRegularExpression>

#include "components/DROPDST.h"
#include "platform/widgets/MenuItem.h"
#include "platform/widgets/RadioGroup.h"
#include "platform/system/Sjis.h"
#include "tests/support/WindowDrag.h"

using namespace verandel;
using namespace verandel::test;

namespace {
// Gives a test a known list and a blank edit. An editable combo that gets items while empty
// selects the first and shows its text, so the edit is blanked last; without that, typed keys
// would land beside an old entry and AddHistory would start from a text that is not blank.
void SetItems(QComboBox* Box, const QStringList& Items)
{
    Box->clear();
    Box->addItems(Items);
    Box->setEditText(QString());
}
} // namespace

class TestUnit1Intake : public QObject, protected TFormFixture {
    Q_OBJECT

    void setLimit(TMenuItem* Item) { Item->trigger(); }

private slots:
    // Qt Test runs this once before the other slots, and if it fails none of them runs, so a
    // temporary folder that could not be made stops the run here.
    void initTestCase()
    {
        InitAppTests();
        QVERIFY(dir.isValid());
    }

    // Runs before each data row as well as before each plain test, so rows of one table can't see
    // each other's lists or focus.
    void init() { OpenForm(); }

    // Qt Test calls this after a failed test too, so a form left half used by a failed check is
    // still closed before the next one opens.
    void cleanup() { CloseForm(); }

    // Index 0 of a list is the newest entry. The column "shown" is the text the box must display
    // afterwards, which can differ from the value passed in.
    void addHistory_data()
    {
        QTest::addColumn<int>("limit");
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QString>("shown");
        const QStringList five{"e", "d", "c", "b", "a"};
        QTest::newRow("new on top") << 5 << QStringList{"b", "a"} << "c" << QStringList{"c", "b", "a"} << "c";
        // Five entries at a limit of 5: f goes on top and a, the last, falls off, so the count
        // stays at 5.
        QTest::newRow("full list drops the oldest") << 5 << five << "f" << QStringList{"f", "e", "d", "c", "b"} << "f";
        // A value already in the list is shown but not moved up, and nothing is dropped although
        // the list is full.
        QTest::newRow("known value keeps the order") << 5 << five << "c" << five << "c";
        QTest::newRow("letter case ignored, stored case shown")
            << 10 << QStringList{"x.amc", "movie.amc"} << "Movie.AMC" << QStringList{"x.amc", "movie.amc"}
            << "movie.amc";
        // SetItems left the edit blank, so the empty "shown" means that the box's text is left
        // alone as well as its list.
        QTest::newRow("limit 0 adds nothing") << 0 << QStringList{"a"} << "b" << QStringList{"a"} << "";
        // Six entries under a limit of 5 become seven. Adding does not bring a list that is
        // already too long back under the limit; that cut belongs to the limit menu, checked in
        // limitMenuCutsLists.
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
        // The limit is read from this item's Tag. Setting it directly avoids the menu actions,
        // which would cut the lists, and allows a value such as the 6-entry row needs: a limit
        // below the list's own length.
        ui->MI_HisCount->SetTag(limit);
        SetItems(ui->dltitle_history, before);
        AddHistory(ui->dltitle_history, value);
        QCOMPARE(Items(ui->dltitle_history), after);
        QCOMPARE(ui->dltitle_history->currentText(), shown);
    }

    void limitMenuCutsLists()
    {
        // Entries run from "0" at the top to "19" at the bottom, so a cut to 5 must leave "0" to
        // "4", the newest end.
        QStringList twenty;
        for (int i = 0; i < 20; ++i)
            twenty << QString::number(i);
        for (QComboBox* box : {ui->filename_history, ui->dltitle_history, ui->standby_history})
            SetItems(box, twenty);
        // This text is not one of the entries, so it can only survive the cuts if they leave the
        // edit alone.
        ui->dltitle_history->setEditText(QStringLiteral("kept"));
        // Twenty is chosen first so that it is the checked item. The later check that it is
        // unchecked then shows that picking 5 released it.
        setLimit(ui->HisCount20);
        setLimit(ui->HisCount5);
        QVERIFY(ui->HisCount5->isChecked() && !ui->HisCount20->isChecked());
        QCOMPARE(ui->MI_HisCount->Tag(), 5);
        QCOMPARE(Items(ui->standby_history), twenty.mid(0, 5));
        // Zero is a real limit, not "unlimited": it empties all three lists.
        setLimit(ui->HisCount0);
        for (QComboBox* box : {ui->filename_history, ui->dltitle_history, ui->standby_history})
            QCOMPARE(box->count(), 0);
        QCOMPARE(ui->dltitle_history->currentText(), QStringLiteral("kept"));
    }

    // Keys reach the box as the window system delivers them: to the window, then its focus widget.
    void completionByKeyboard_data()
    {
        // In each row "selected" is the end of the entry that completion added, so it is as long
        // as the entry less the typed keys: "cl" leaves "ip01.amc" of "clip01.amc".
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("selected");
        // The title box's text before each completion, which the standby box takes: after E
        // completed to exact, the X typed over its selection leaves eX.
        QTest::addColumn<QString>("standby");
        QTest::newRow("copy name") << "filename_history"
                                   << "clip01.amc"
                                   << "cl"
                                   << "ip01.amc"
                                   << "";
        QTest::newRow("title") << "dltitle_history"
                               << "clip01.amc"
                               << "cl"
                               << "ip01.amc"
                               << "cl";
        QTest::newRow("standby") << "standby_history"
                                 << "clip01.amc"
                                 << "cl"
                                 << "ip01.amc"
                                 << "";
        // The box takes the entry's stored letter case, so typing EX ends in "exact" and not
        // "EXact".
        QTest::newRow("title, other letter case") << "dltitle_history"
                                                  << "exact"
                                                  << "EX"
                                                  << "act"
                                                  << "eX";
    }
    void completionByKeyboard()
    {
        QFETCH(QString, box);
        QFETCH(QString, entry);
        QFETCH(QString, typed);
        QFETCH(QString, selected);
        QFETCH(QString, standby);
        // Looked up by object name because the data rows carry names; the check below stops the
        // test before a null pointer is used if a name is wrong.
        auto* combo = form->findChild<QComboBox*>(box);
        QVERIFY(combo);
        SetItems(combo, {entry});
        ClickOn(combo);
        QVERIFY(combo->hasFocus());
        TypeKeys(form.get(), typed);
        QCOMPARE(combo->currentText(), entry);
        // The added part must stay selected so that the next key typed replaces it and a longer
        // name can still be entered.
        QCOMPARE(combo->lineEdit()->selectedText(), selected);
        // The standby text mirrors the title as typed, not as completed.
        if (box == QLatin1String("dltitle_history"))
            QCOMPARE(form->findChild<QComboBox*>(QStringLiteral("standby_history"))->currentText(), standby);
    }

    void completionStopsAfterDeletingKeys()
    {
        auto* box = form->findChild<QComboBox*>(QStringLiteral("filename_history"));
        // Both entries start with "clip0", and clip02 stands first, so any shorter prefix
        // completes to clip02.
        SetItems(box, {QStringLiteral("clip02.amc"), QStringLiteral("clip01.amc")});
        ClickOn(box);
        TypeKeys(form.get(), QStringLiteral("c"));
        QCOMPARE(box->currentText(), QStringLiteral("clip02.amc"));
        QCOMPARE(box->lineEdit()->selectedText(), QStringLiteral("lip02.amc"));
        // Backspace removes only the selected "lip02.amc". If the box completed again at once, the
        // same tail would come back and the user could never shorten the text.
        PressKey(form.get(), Qt::Key_Backspace);
        QCOMPARE(box->currentText(), QStringLiteral("c"));
        QVERIFY(!box->lineEdit()->hasSelectedText());
        // Typing turns completion on again. Up to "clip0" the first match is still clip02; only
        // the final 1 rules it out and brings clip01 with ".amc" selected. The capitals also show
        // that matching ignores letter case.
        TypeKeys(form.get(), QStringLiteral("LIP01"));
        QCOMPARE(box->currentText(), QStringLiteral("clip01.amc"));
        QCOMPARE(box->lineEdit()->selectedText(), QStringLiteral(".amc"));
        // The x overwrites the selected ".amc". No entry starts with "clip01x", so the text stays
        // as typed.
        TypeKeys(form.get(), QStringLiteral("x"));
        QCOMPARE(box->currentText(), QStringLiteral("clip01x"));
    }

    void titleMirrorsIntoStandby()
    {
        auto* title = form->findChild<QComboBox*>(QStringLiteral("dltitle_history"));
        auto* standby = form->findChild<QComboBox*>(QStringLiteral("standby_history"));
        // The two lists differ in their last letter, so a "z" in the standby box would show that
        // it had completed from its own list, and a "c" that it had copied the completed title.
        SetItems(title, {QStringLiteral("abc")});
        SetItems(standby, {QStringLiteral("abz")});
        ClickOn(title);
        // Each key sets the standby box to the title as typed at once; completion then extends
        // the title alone, and the standby box's own list (abz) completes nothing.
        TypeKeys(form.get(), QStringLiteral("a"));
        QCOMPARE(title->currentText(), QStringLiteral("abc"));
        QCOMPARE(standby->currentText(), QStringLiteral("a"));
        TypeKeys(form.get(), QStringLiteral("b"));
        QCOMPARE(title->currentText(), QStringLiteral("abc"));
        QCOMPARE(title->lineEdit()->selectedText(), QStringLiteral("c"));
        QCOMPARE(standby->currentText(), QStringLiteral("ab"));
        PressKey(form.get(), Qt::Key_Backspace);
        QCOMPARE(title->currentText(), QStringLiteral("ab"));
        QCOMPARE(standby->currentText(), QStringLiteral("ab"));
        // Leaving the title takes both texts into their lists.
        PressKey(form.get(), Qt::Key_Tab);
        QVERIFY(standby->hasFocus());
        // "ab" is only the start of "abc", not an equal entry, so it counts as new and goes on
        // top.
        QCOMPARE(Items(title), (QStringList{QStringLiteral("ab"), QStringLiteral("abc")}));
        QCOMPARE(Items(standby), (QStringList{QStringLiteral("ab"), QStringLiteral("abz")}));
    }

    // Return counts as a key that completes; the edit after it comes from the mouse alone.
    void returnTurnsCompletionOn()
    {
        // The order matters: a key completes, Backspace turns completion off, Return turns it on
        // again, and the paste then adds text without any key that could have turned it on itself.
        auto* box = form->findChild<QComboBox*>(QStringLiteral("standby_history"));
        SetItems(box, {QStringLiteral("clip01.amc")});
        ClickOn(box);
        TypeKeys(form.get(), QStringLiteral("c"));
        PressKey(form.get(), Qt::Key_Backspace);
        QCOMPARE(box->currentText(), QStringLiteral("c"));
        PressKey(form.get(), Qt::Key_Return);
        QVERIFY(!box->hasFocus());
        ClickOn(box);
        // Puts the cursor after the "c" with nothing selected, wherever the click left it, so that
        // pasting "l" gives "cl" and not "lc" or "l".
        box->lineEdit()->end(false);
        QGuiApplication::clipboard()->setText(QStringLiteral("l"));
        bool pasted = false;
        // Queued before the right click so that it still runs if the context menu holds the click
        // in an event loop of its own.
        QTimer::singleShot(0, this, [&pasted] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            // Looks for "Paste" anywhere in the text because Qt adds an accelerator mark and may
            // add the shortcut to it. This relies on the menu being in English.
            for (QAction* action : menu->actions())
                if (action->text().contains(QStringLiteral("Paste"))) {
                    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
                    pasted = true;
                    return;
                }
            // With no Paste entry the menu is closed and pasted stays false, so the test fails at
            // the wait below and no popup is left open.
            menu->close();
        });
        ClickOn(box, Qt::RightButton);
        QTRY_VERIFY(pasted);
        QCOMPARE(box->currentText(), QStringLiteral("clip01.amc"));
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
        // An editable combo and its line edit share the focus, and either may be reported as the
        // focus widget, so both are accepted before keys are sent.
        QVERIFY(QTest::qWaitFor([&] {
            return QApplication::focusWidget() == target || QApplication::focusWidget() == target->lineEdit();
        }));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Title"));
        // Both texts are kept, whichever box is the target, because a change to the title is
        // mirrored into the standby box; a refused paste must leave the two as they were.
        const QString title = ui->dltitle_history->currentText(), standby = ui->standby_history->currentText();
        // Throws away what was recorded so far, so that the count of 1 below covers the paste
        // alone.
        DialogSeam::TakeRecords();

        QGuiApplication::clipboard()->setText(QString(40000, QLatin1Char('p')));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
        QList<DialogSeam::Record> records;
        // Taking the records empties the store, and QTRY_VERIFY evaluates its condition more than
        // once. Adding to the list keeps a record found in one round for the next; a plain
        // assignment would lose it.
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
        // Lets a message that was only queued come up now, so that the check for no records would
        // catch it.
        QCoreApplication::processEvents();
        QCOMPARE(target->currentText(), QStringLiteral("Title") + fits);
        QVERIFY(DialogSeam::TakeRecords().isEmpty());
    }

    // Leaving the copy-name box (the rule itself is the make command's helper's).
    void exitTurnsCopyNameIntoFileName_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("name");
        // The folder is dropped and the extension is replaced, not added to: "clip.amc", not
        // "clip.mp4.amc".
        QTest::newRow("windows path") << "C:\\dir\\clip.mp4"
                                      << "clip.amc";
        QTest::newRow("blank stays") << "   "
                                     << "";
    }
    void exitTurnsCopyNameIntoFileName()
    {
        QFETCH(QString, typed);
        QFETCH(QString, name);
        ClickOn(ui->filename_history);
        TypeKeys(form.get(), typed);
        PressKey(form.get(), Qt::Key_Tab);
        QVERIFY(!ui->filename_history->hasFocus());
        // An empty expected name stands for "nothing happens": the typed blanks stay in the box,
        // and no entry is made of them.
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
        // A title may hold any of these characters, while the copy name keeps the file's name only
        // in the plain ASCII rows and is a date-time name in the others.
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("copyName"); // "*" for a date-time name
        QTest::newRow("ascii, lower-cased") << "Clip01.AMC"
                                            << "clip01"
                                            << "clip01.amc";
        QTest::newRow("half-width katakana") << "ﾃｽﾄ.amc"
                                             << "テスト"
                                             << "*";
        QTest::newRow("mixed widths") << "映像1.amc"
                                      << "映像1"
                                      << "*";
        QTest::newRow("blank inside") << "clip 01.amc"
                                      << "clip 01"
                                      << "clip 01.amc";
        // In half-width form the voiced mark is a character of its own, so five characters before
        // the extension must become the three of the title, not a letter followed by a loose mark.
        QTest::newRow("voiced marks") << "ﾃﾞｰﾀ.amc"
                                      << "データ"
                                      << "*";
        // The same title from a full-width letter and a combining mark, a form some file systems
        // hand out, must also end up composed.
        QTest::newRow("decomposed kana") << QStringLiteral("\u30C6\u3099\u30FC\u30BF.amc") << "データ"
                                         << "*";
    }
    void intakeProposals()
    {
        QFETCH(QString, file);
        QFETCH(QString, title);
        QFETCH(QString, copyName);
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("Movies"))));
        // The length of 321 bytes is the mark by which the final size check knows that this file
        // was read.
        const QString path = WriteFile(dir.filePath(QStringLiteral("Movies/") + file), QByteArray(321, 'x'));
        // The answer has to be queued before the click, since the click itself opens the dialog
        // and uses it.
        DialogSeam::QueueAnswer(path);
        QTest::mouseClick(ui->bbtn_fileopen, Qt::LeftButton);
        // The field shows the whole path in lower case, folders included. Only the row Clip01.AMC
        // starts with a capital C; the other names hold no letter that lower-casing would change,
        // so they are compared as they are.
        QCOMPARE(ui->edt_orgfile->text(),
                 path.left(path.size() - file.size()).toLower()
                     + (file.startsWith(QLatin1Char('C')) ? file.toLower() : file));
        QCOMPARE(ui->dltitle_history->currentText(), title);
        QCOMPARE(ui->standby_history->currentText(), title);
        // The time of the run can't be known beforehand, so only the shape is checked: 20 and
        // twelve more digits, fourteen in all, then ".amc".
        if (copyName == QLatin1String("*"))
            QVERIFY(QRegularExpression(QStringLiteral("^20\\d{12}\\.amc$"))
                        .match(ui->filename_history->currentText())
                        .hasMatch());
        else
            QCOMPARE(ui->filename_history->currentText(), copyName);
        // The single record is the open dialog itself; a second one would be a message about the
        // file.
        QVERIFY(DialogSeam::TakeRecords().size() == 1);
        // The copy reads the file as chosen, whatever the field shows.
        QCOMPARE(MeasuredSize(*ui, dir.filePath(QStringLiteral("site"))), QStringLiteral("321"));
    }

    // Qt's own dialog, not the seam: where it opens and what it proposes.
    void openDialogStartsWhereTheFilesAre()
    {
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("Videos"))));
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("Site/Movies"))));
        const QString source = WriteFile(dir.filePath(QStringLiteral("Videos/Clip.amc")), "x");
        DialogSeam::QueueAnswer(source);
        ClickOn(form->findChild<QWidget*>(QStringLiteral("bbtn_fileopen")));
        QCOMPARE(form->findChild<QLineEdit*>(QStringLiteral("edt_orgfile"))->text(), source.toLower());
        form->findChild<QLineEdit*>(QStringLiteral("edt_ezmovie"))
            ->setText(Native(dir.filePath(QStringLiteral("Site/Movies/"))));

        // Holds what the open dialog showed, because the dialog is gone by the time the values are
        // compared.
        struct TSeen {
            QString Folder, File;
        };
        // Makes a handler that notes the dialog's folder and proposed file in the given TSeen and
        // then cancels it. The handler keeps a reference, so that TSeen must outlive the dialog.
        auto look = [](TSeen& Seen) {
            return [&Seen](QWidget* Modal) {
                auto* dialog = qobject_cast<QFileDialog*>(Modal);
                QVERIFY(dialog);
                Seen = {dialog->directory().absolutePath(), QFileInfo(dialog->selectedFiles().value(0)).fileName()};
                QTest::keyClick(dialog->windowHandle(), Qt::Key_Escape);
            };
        };
        // With the seam on, no QFileDialog would appear. It has to be switched on again below, as
        // the other tests depend on it.
        DialogSeam::SetEnabled(false);
        TSeen copy, direct;
        // The dialog's last file is the whole path chosen above.
        auto* pages = form->findChild<QTabWidget*>(QStringLiteral("pgc_page"));
        ClickOn(pages->tabBar(), Qt::LeftButton, pages->tabBar()->tabRect(1).center());
        // The handler is set up before the click because the click does not return until the
        // dialog is closed.
        OnNextModal(this, look(direct));
        ClickOn(form->findChild<QWidget*>(QStringLiteral("bbtn_OpenMVFile")));
        ClickOn(pages->tabBar(), Qt::LeftButton, pages->tabBar()->tabRect(0).center());
        OnNextModal(this, look(copy));
        ClickOn(form->findChild<QWidget*>(QStringLiteral("bbtn_fileopen")));
        DialogSeam::SetEnabled(true);

        // The field shows the path in lower case, yet the dialog opens at "Videos" with
        // "Clip.amc", so it works from the path as chosen.
        QCOMPARE(copy.Folder, dir.filePath(QStringLiteral("Videos")));
        QCOMPARE(copy.File, QStringLiteral("Clip.amc"));
        // The direct page starts in the folder set in edt_ezmovie and not in the one last used,
        // which was Videos.
        QCOMPARE(direct.Folder, dir.filePath(QStringLiteral("Site/Movies")));
        // Escape cancelled the dialog, so the field must still be empty.
        QCOMPARE(form->findChild<QLineEdit*>(QStringLiteral("edt_ezmovie_direct"))->text(), QString());
    }

    // A name's control characters: dropped from what is proposed from it, shown as escapes in
    // the boxes that name it.
    void controlCharactersOfNames()
    {
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("cam"))));
        // C1 and DEL, which Windows allows in a name too (C0 it refuses).
        const QString hostile =
            WriteFile(dir.filePath(QStringLiteral("cam/\u009b31m映像\x7f.amc")), QByteArray(20, 'x'));
        QCOMPARE(Choose(ui->bbtn_fileopen, hostile).size(), 1); // the open dialog alone
        // Only the two control characters go. The "31m" after the first one is ordinary text and
        // stays in the title.
        QCOMPARE(ui->dltitle_history->currentText(), QStringLiteral("31m映像"));
        QCOMPARE(ui->standby_history->currentText(), QStringLiteral("31m映像"));
        QVERIFY(QRegularExpression(QStringLiteral("^\\d{14}\\.amc$"))
                    .match(ui->filename_history->currentText())
                    .hasMatch());
        // This file is never written, so measuring it fails and the error message has to name it.
        const QString gone = Native(dir.filePath(QStringLiteral("cam/gone\nnext\x7f.amc")));
        const auto records = Choose(ui->bbtn_fileopen, gone);
        // The first record is the open dialog and the second the error.
        QCOMPARE(records.size(), 2);
        QCOMPARE(records[1].Caption, QStringLiteral("エラー"));
        QVERIFY2(records[1].Text.contains(QStringLiteral("gone\\nnext\\x7f.amc」")), qPrintable(records[1].Text));
        // A raw line feed from the name would make this 2.
        QCOMPARE(records[1].Text.count(QLatin1Char('\n')), 1); // the line break of the message alone
    }

    // Where Qt's dialog opens when the field names no folder: on the direct page the movie
    // folder, else the last folder used, else home; never the working folder.
    void openDialogFallsBack()
    {
        // Clicks the button with Qt's own dialog in place, returns the folder it opened in, and
        // cancels it so that the visit changes no field. The result is empty if no dialog came up.
        const auto startFolder = [this](QPushButton* Button) {
            QString folder;
            DialogSeam::SetEnabled(false);
            OnNextModal(this, [&folder](QWidget* Modal) {
                auto* dialog = qobject_cast<QFileDialog*>(Modal);
                QVERIFY(dialog);
                folder = dialog->directory().absolutePath();
                QTest::keyClick(dialog->windowHandle(), Qt::Key_Escape);
            });
            ClickOn(Button);
            DialogSeam::SetEnabled(true);
            return folder;
        };
        // If the working folder were home, the checks below could not tell the right fallback from
        // the wrong one.
        QVERIFY(QDir::current() != QDir::home());
        QCOMPARE(startFolder(ui->bbtn_fileopen), QDir::homePath());
        ShowPage(*ui, ui->ts_file);
        QCOMPARE(startFolder(ui->bbtn_OpenMVFile), QDir::homePath());
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("Site"))));
        ui->edt_ezmovie->setText(Native(dir.filePath(QStringLiteral("Site/"))));
        // Nothing has been chosen yet, so this folder can only come from the movie folder field.
        QCOMPARE(startFolder(ui->bbtn_OpenMVFile), dir.filePath(QStringLiteral("Site")));
        // A file chosen on the copy page: its folder there, and the last folder used here when
        // the movie folder is gone.
        ShowPage(*ui, ui->TS_copy);
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("Videos"))));
        Choose(ui->bbtn_fileopen, WriteFile(dir.filePath(QStringLiteral("Videos/Clip.amc")), "x"));
        QCOMPARE(startFolder(ui->bbtn_fileopen), dir.filePath(QStringLiteral("Videos")));
        // With Site deleted while the field still names it, the direct page must pass over it to
        // the last folder used, Videos.
        QVERIFY(QDir(dir.filePath(QStringLiteral("Site"))).removeRecursively());
        ShowPage(*ui, ui->ts_file);
        QCOMPARE(startFolder(ui->bbtn_OpenMVFile), dir.filePath(QStringLiteral("Videos")));
        // The field's folder gone too: home.
        QVERIFY(QDir(dir.filePath(QStringLiteral("Videos"))).removeRecursively());
        ShowPage(*ui, ui->TS_copy);
        QCOMPARE(startFolder(ui->bbtn_fileopen), QDir::homePath());
    }

    void directPageKeepsThePath()
    {
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("Site"))));
        const QString path = WriteFile(dir.filePath(QStringLiteral("Site/Clip01.AMC")), QByteArray(10, 'x'));
        ui->edt_ezmovie->setText(Native(dir.filePath(QStringLiteral("Site/"))));
        ShowPage(*ui, ui->ts_file);
        DialogSeam::QueueAnswer(path);
        ClickOn(ui->bbtn_OpenMVFile);
        const auto records = DialogSeam::TakeRecords();
        QCOMPARE(records.size(), 1);
        // Extra describes the open dialog: the start folder at 0, the proposed file name at 1, the
        // filter at 2 and the extension at 3. value() gives an empty string for a missing place
        // instead of failing.
        QCOMPARE(records[0].Extra.value(0), Native(dir.filePath(QStringLiteral("Site/"))));
        QCOMPARE(records[0].Extra.value(2), QStringLiteral("ezmovieファイル(*.amc)"));
        QCOMPARE(records[0].Extra.value(3), QStringLiteral("amc"));
        // Unlike the copy page, this page keeps the letter case of the path, and the title below
        // keeps it too: "Clip01", not "clip01".
        QCOMPARE(ui->edt_ezmovie_direct->text(), path);
        QCOMPARE(ui->dltitle_history->currentText(), QStringLiteral("Clip01"));
        // The direct page proposes a title but no copy name.
        QCOMPARE(ui->filename_history->count(), 0);

        // The next use opens at that file; cancelling keeps everything.
        DialogSeam::QueueAnswer(QString());
        ClickOn(ui->bbtn_OpenMVFile);
        const auto again = DialogSeam::TakeRecords();
        QCOMPARE(again[0].Extra.value(0), Native(dir.filePath(QStringLiteral("Site/"))));
        QCOMPARE(again[0].Extra.value(1), QStringLiteral("Clip01.AMC"));
        QCOMPARE(ui->edt_ezmovie_direct->text(), path);
        QCOMPARE(MeasuredSize(*ui, dir.filePath(QStringLiteral("Site"))), QStringLiteral("10"));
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
        // One row names a file that does not exist, the other a folder whose name ends like a
        // movie's, so both pass as a name and fail only when measured.
        const QString path = Native(dir.filePath(folder ? QStringLiteral("x.amc") : QStringLiteral("gone.amc")));
        if (folder)
            QVERIFY(QDir().mkpath(path));
        ui->edt_html->setText(Native(dir.path() + QStringLiteral("/")));
        ui->edt_ezmovie->setText(Native(dir.path() + QStringLiteral("/")));
        DialogSeam::QueueAnswer(path);
        ClickOn(ui->bbtn_fileopen);
        auto records = DialogSeam::TakeRecords();
        // The choice itself is the first record, the failed measurement the second.
        QCOMPARE(records.size(), 2);
        QCOMPARE(records[1].Caption, QStringLiteral("エラー"));
        // The first line as the design has it, the file and the reason below it.
        const QString message = QStringLiteral("ファイルサイズの取得に失敗しました\n")
            + (folder ? QStringLiteral("「%1」はフォルダです。") : QStringLiteral("「%1」というファイルはありません。"))
                  .arg(path);
        QCOMPARE(records[1].Text, message);
        // The path stays in the field although it could not be measured.
        QVERIFY(!ui->edt_orgfile->text().isEmpty());

        // Focus starts on the make button, so finding it on bbtn_fileopen afterwards shows that
        // the refusal moved it there.
        ui->bbtn_make->setFocus();
        ClickOn(ui->bbtn_make);
        records = DialogSeam::TakeRecords();
        // The failure is remembered from the intake: make reports it again in the same words,
        // without a new choice of file.
        QCOMPARE(records.size(), 1);
        QCOMPARE(records[0].Text, message);
        QCOMPARE(QApplication::focusWidget(), ui->bbtn_fileopen);

        // A good file on that page mends it.
        const QString good = WriteFile(dir.filePath(QStringLiteral("good.amc")), "abc");
        DialogSeam::QueueAnswer(good);
        ClickOn(ui->bbtn_fileopen);
        QCOMPARE(MeasuredSize(*ui, dir.filePath(QStringLiteral("site"))), QStringLiteral("3"));
    }

    void readOnlyFileIsMeasured()
    {
        const QString path = WriteFile(dir.filePath(QStringLiteral("ro.amc")), QByteArray(77, 'r'));
        // Only read rights are left, so an intake that opened the file for writing would fail here
        // with a second record.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        DialogSeam::QueueAnswer(path);
        ClickOn(ui->bbtn_fileopen);
        QCOMPARE(DialogSeam::TakeRecords().size(), 1);
        QCOMPARE(MeasuredSize(*ui, dir.filePath(QStringLiteral("site"))), QStringLiteral("77"));
    }

    void limitZeroProposesNothing()
    {
        // Proposals follow the history limit, so at 0 the title and copy name stay blank, as in
        // the row "limit 0 adds nothing", while the file itself is still taken in.
        setLimit(ui->HisCount0);
        const QString path = WriteFile(dir.filePath(QStringLiteral("zero.amc")), "12345");
        DialogSeam::QueueAnswer(path);
        ClickOn(ui->bbtn_fileopen);
        QCOMPARE(ui->edt_orgfile->text(), path.toLower());
        QVERIFY(ui->dltitle_history->currentText().isEmpty());
        QVERIFY(ui->filename_history->currentText().isEmpty());
        // The texts that were not proposed are filled in by hand before the size is read; the
        // result of 5 is the length of "12345".
        ui->filename_history->setEditText(QStringLiteral("zero.amc"));
        ui->dltitle_history->setEditText(QStringLiteral("t"));
        ui->standby_history->setEditText(QStringLiteral("s"));
        QCOMPARE(MeasuredSize(*ui, dir.filePath(QStringLiteral("site"))), QStringLiteral("5"));
    }

    void sizePerPage()
    {
        const QString site = Native(dir.filePath(QStringLiteral("web/")));
        QVERIFY(QDir().mkpath(site));
        // The two sizes differ so that the copied text tells which page's file it was made from.
        const QString small = WriteFile(dir.filePath(QStringLiteral("small.amc")), QByteArray(1000, 's'));
        const QString big = WriteFile(site + QStringLiteral("big.amc"), QByteArray(2000, 'b'));
        DialogSeam::QueueAnswer(small);
        ClickOn(ui->bbtn_fileopen);
        ShowPage(*ui, ui->ts_file);
        DialogSeam::QueueAnswer(big);
        ClickOn(ui->bbtn_OpenMVFile);
        ui->edt_html->setText(site);
        ui->edt_ezmovie->setText(site);
        ui->edt_html_direct->setText(site);
        // Drops the records of the two open dialogs, so the last check sees only what the make
        // clicks brought up.
        DialogSeam::TakeRecords();

        ClickOn(ui->bbtn_make);
        // The size has a thousands separator in the visible text, but the value attribute checked
        // further down takes the bare digits.
        QVERIFY(QGuiApplication::clipboard()->text().contains(QStringLiteral("(2,000byte)")));
        // Going back without choosing again shows that each page keeps its own size: the later
        // choice of 2000 bytes has not replaced the 1000.
        ShowPage(*ui, ui->TS_copy);
        ClickOn(ui->bbtn_make);
        QVERIFY(QGuiApplication::clipboard()->text().contains(QStringLiteral("(1,000byte)")));
        QVERIFY(QGuiApplication::clipboard()->text().contains(QStringLiteral("value=\"1000\"")));
        QVERIFY(DialogSeam::TakeRecords().isEmpty());
    }

    // Files dropped anywhere on the window reach the page's intake; no control takes them.
    void dropOnTheWindow_data()
    {
        QTest::addColumn<QString>("target");
        // The targets include widgets that accept drops by themselves in Qt, such as the edit of a
        // combo and the memo, and could keep the files from the window.
        QTest::newRow("form") << "centralwidget";
        QTest::newRow("editable combo") << "filename_history";
        QTest::newRow("memo") << "mem_tag";
        QTest::newRow("title box") << "dltitle_history";
    }
    void dropOnTheWindow()
    {
        QFETCH(QString, target);
        const QString first = WriteFile(dir.filePath(QStringLiteral("Drop.AMC")), QByteArray(42, 'd'));
        const QString second = WriteFile(dir.filePath(QStringLiteral("other.txt")), "x");
        auto* widget = form->findChild<QWidget*>(target);
        QVERIFY(widget);
        QMimeData data;
        // The movie comes first. The text file behind it must neither stop the intake nor show up
        // in any field.
        data.setUrls({QUrl::fromLocalFile(first), QUrl::fromLocalFile(second)});
        QVERIFY(DragAndDrop(widget, &data, QPoint(5, 5)).Dropped);
        QCOMPARE(ui->edt_orgfile->text(), first.toLower());
        QCOMPARE(ui->dltitle_history->currentText(), QStringLiteral("drop"));
        QCOMPARE(ui->filename_history->currentText(), QStringLiteral("drop.amc"));
        // A Qt text control would by default insert the dropped paths as text.
        QVERIFY(ui->mem_tag->toPlainText().isEmpty());
        QCOMPARE(MeasuredSize(*ui, dir.filePath(QStringLiteral("site"))), QStringLiteral("42"));

        // On the direct page the path goes in as dropped; only the first file counts.
        ShowPage(*ui, ui->ts_file);
        QVERIFY(DragAndDrop(widget, &data, QPoint(5, 5)).Dropped);
        QCOMPARE(ui->edt_ezmovie_direct->text(), first);
        QCOMPARE(MeasuredSize(*ui, dir.filePath(QStringLiteral("site"))), QStringLiteral("42"));
    }

    void dropIgnoresOtherFiles()
    {
        QMimeData other;
        // The movie is second here, so nothing is taken: only the first file counts, and the drop
        // does not search on for one that fits. Neither file exists, and there must be no message
        // about that.
        other.setUrls({QUrl::fromLocalFile(dir.filePath(QStringLiteral("a.mp4"))),
                       QUrl::fromLocalFile(dir.filePath(QStringLiteral("b.amc")))});
        DragAndDrop(ui->centralwidget, &other, QPoint(5, 5));
        QVERIFY(ui->edt_orgfile->text().isEmpty());
        QVERIFY(DialogSeam::TakeRecords().isEmpty());
        // Not x.amc: on Windows names that differ only in letter case are one, and x.amc is a folder here.
        const QString mixed = WriteFile(dir.filePath(QStringLiteral("y.Amc")), "1");
        QMimeData amc;
        amc.setUrls({QUrl::fromLocalFile(mixed)});
        QVERIFY(DragAndDrop(ui->centralwidget, &amc, QPoint(5, 5)).Dropped);
        QCOMPARE(ui->edt_orgfile->text(), mixed.toLower());
    }

    // The program opened with a movie (a file manager's "Open with"): it is taken in on the
    // copy page, whichever page shows, as a drop takes it; other files are left alone.
    void openedWithFiles()
    {
        const QString first = WriteFile(dir.filePath(QStringLiteral("Opened.AMC")), QByteArray(77, 'o'));
        ShowPage(*ui, ui->ts_file);
        // The text file is not taken in, yet the call still switches to the copy page.
        form->TakeInFiles({WriteFile(dir.filePath(QStringLiteral("notes.txt")), "t")});
        QCOMPARE(ui->pgc_page->currentWidget(), ui->TS_copy);
        QVERIFY(ui->edt_orgfile->text().isEmpty() && ui->edt_ezmovie_direct->text().isEmpty());
        form->TakeInFiles({first});
        QCOMPARE(ui->edt_orgfile->text(), first.toLower());
        QCOMPARE(ui->dltitle_history->currentText(), QStringLiteral("opened"));
        QCOMPARE(ui->filename_history->currentText(), QStringLiteral("opened.amc"));
        // The direct page was showing before the first call, and its field must still not receive
        // the path.
        QVERIFY(ui->edt_ezmovie_direct->text().isEmpty());
        QVERIFY(DialogSeam::TakeRecords().isEmpty());
        QCOMPARE(MeasuredSize(*ui, dir.filePath(QStringLiteral("site"))), QStringLiteral("77"));
    }

    // Handed in while a dialog of the window is open: taken once it is closed, as a drop
    // made then would be.
    void filesHandedInUnderADialog()
    {
        const QString movie = WriteFile(dir.filePath(QStringLiteral("handed.amc")), QByteArray(12, 'h'));
        QString during;
        // Runs while the About dialog is open, hands the file in, and keeps what the field shows
        // for a check after the dialog has closed.
        OnNextModal(form.get(), [&](QWidget* About) {
            form->TakeInFiles({movie});
            // Gives an intake that did not wait for the dialog time to happen, so that it would be
            // seen in the next line.
            QTest::qWait(300);
            during = ui->edt_orgfile->text();
            QTest::keyClick(About, Qt::Key_Return);
        });
        ui->MI_About->trigger();
        QCOMPARE(during, QString());
        // Waits with a retry, since the intake may follow only when events are handled after the
        // dialog has closed.
        QTRY_COMPARE(ui->edt_orgfile->text(), movie.toLower());
    }
};

// Supplies main() with a QApplication, which the widgets need. The moc file is included below
// because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(TestUnit1Intake)
#include "tst_Unit1Intake.moc"
