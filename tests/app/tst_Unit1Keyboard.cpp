// The main window as a keyboard user and a screen reader find it: the tab stops, 形式 and 音声
// chosen with the arrow keys, the menus opened with their mnemonics and F10, and the line that
// says what a make did. Keys go to the window as the window system delivers them.
#include "tests/support/AppTestSupport.h"

#include <QAccessible>
#include <QLabel>
#include <QRadioButton>

#include "platform/widgets/Notice.h"

using namespace verandel;
using namespace verandel::test;

namespace {

QAccessibleInterface* Accessible(QObject* Object)
{
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(Object);
    if (!face)
        qFatal("no accessible interface for %s", qPrintable(Object->objectName()));
    return face;
}

// What a screen reader is told of a button of a group: its role, its name, checked or not.
QString Reading(QObject* Button)
{
    QAccessibleInterface* face = Accessible(Button);
    const QAccessible::State state = face->state();
    QString role = face->role() == QAccessible::RadioButton ? QStringLiteral("radio button")
        : face->role() == QAccessible::CheckBox             ? QStringLiteral("check box")
                                                            : QString::number(face->role());
    return QStringLiteral("%1 %2%3%4")
        .arg(role, face->text(QAccessible::Name), state.checked ? QStringLiteral(" checked") : QString(),
             state.focused ? QStringLiteral(" focused") : QString());
}

} // namespace

class TestUnit1Keyboard : public QObject, protected TFormFixture {
    Q_OBJECT

    QString html, movies, source;

    QWidget* focus() const { return QApplication::focusWidget(); }

    // The copy page ready to make: a movie taken in, both folders chosen.
    void fillCopyPage(const QString& Name = QStringLiteral("Clip01.amc"))
    {
        source = WriteFile(dir.filePath(QStringLiteral("src/") + Name), QByteArray(1234, 'x'));
        Choose(ui->bbtn_fileopen, source);
        ui->edt_html->setText(html);
        ui->edt_ezmovie->setText(movies);
        DialogSeam::TakeRecords();
    }

    QMenu* openMenu() const { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }

private slots:
    void initTestCase()
    {
        InitAppTests();
        QVERIFY(dir.isValid());
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("src"))));
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("site/html"))));
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("site/movie"))));
        html = Native(dir.filePath(QStringLiteral("site/html/")));
        movies = Native(dir.filePath(QStringLiteral("site/movie/")));
    }

    void init() { OpenForm(); }

    void cleanup()
    {
        while (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        CloseForm();
        QDir(movies).removeRecursively();
        QDir().mkpath(movies);
    }

    // Tab goes round the window once; 形式 and 音声 are one stop each, at the chosen button.
    void tabGoesRoundOnce()
    {
        ClickOn(ui->dltitle_history);
        QWidget* start = focus();
        QList<QWidget*> stops;
        for (int i = 0; i < 30; ++i) {
            PressKey(form.get(), Qt::Key_Tab);
            if (focus() == start)
                break;
            stops << focus();
        }
        QCOMPARE(focus(), start);
        QStringList names;
        for (QWidget* w : stops)
            names << (w == ui->pgc_page->tabBar()     ? QStringLiteral("pgc_page")
                          : w->objectName().isEmpty() ? w->parentWidget()->objectName() + QLatin1Char('.')
                              + static_cast<QAbstractButton*>(w)->text()
                                                      : w->objectName());
        QCOMPARE(names,
                 QStringList({"standby_history", "sb_dl", "rg_voice.QCELP", "cbx_nopic", "bbtn_make", "mem_tag",
                              "bbtn_close", "pgc_page", "bbtn_fileopen", "filename_history", "bbtn_diropenhtml",
                              "bbtn_diropenmovie"}));
    }

    // 形式: Tab lands on the button that is down, the arrow keys choose the other, and a screen
    // reader reads a pair of radio buttons.
    void kindWithArrowKeys()
    {
        QCOMPARE(Reading(ui->sb_dl), QStringLiteral("radio button ダウンロード checked"));
        QCOMPARE(Reading(ui->sb_ssm), QStringLiteral("radio button ショートストリーミング"));
        ClickOn(ui->standby_history);
        PressKey(form.get(), Qt::Key_Tab);
        QCOMPARE(focus(), static_cast<QWidget*>(ui->sb_dl));
        PressKey(form.get(), Qt::Key_Down);
        QCOMPARE(focus(), static_cast<QWidget*>(ui->sb_ssm));
        QVERIFY(ui->sb_ssm->isChecked() && !ui->sb_dl->isChecked());
        QCOMPARE(ui->rg_type->ItemIndex(), 1);
        QCOMPARE(Reading(ui->sb_ssm), QStringLiteral("radio button ショートストリーミング checked focused"));
        QCOMPARE(Reading(ui->sb_dl), QStringLiteral("radio button ダウンロード"));
        QVERIFY(Accessible(ui->sb_ssm)->state().focusable);
        // Down again stays: exactly one is down, and Tab leaves the pair.
        PressKey(form.get(), Qt::Key_Down);
        QCOMPARE(ui->rg_type->ItemIndex(), 1);
        PressKey(form.get(), Qt::Key_Tab);
        QCOMPARE(focus(), static_cast<QWidget*>(ui->rg_voice->Button(0)));
        // Back into the pair: the chosen one again.
        PressKey(form.get(), Qt::Key_Backtab);
        QCOMPARE(focus(), static_cast<QWidget*>(ui->sb_ssm));
        PressKey(form.get(), Qt::Key_Up);
        QCOMPARE(ui->rg_type->ItemIndex(), 0);
        QVERIFY(ui->sb_dl->isChecked() && !ui->sb_ssm->isChecked());
        // Space on the chosen one keeps it down.
        PressKey(form.get(), Qt::Key_Space);
        QVERIFY(ui->sb_dl->isChecked() && !ui->sb_ssm->isChecked());
    }

    // Right and Left choose as Down and Up do, in 形式 and in 音声, as radio buttons do; at the
    // last or first button the choice stays.
    void sidewaysArrowKeys_data()
    {
        QTest::addColumn<QString>("group");
        QTest::newRow("形式") << QStringLiteral("形式");
        QTest::newRow("音声") << QStringLiteral("音声");
    }
    void sidewaysArrowKeys()
    {
        QFETCH(QString, group);
        const bool kind = group == QLatin1String("形式");
        const QList<QAbstractButton*> buttons = kind
            ? QList<QAbstractButton*>{ui->sb_dl, ui->sb_ssm}
            : QList<QAbstractButton*>{ui->rg_voice->Button(0), ui->rg_voice->Button(1), ui->rg_voice->Button(2)};
        const auto chosen = [&] { return kind ? ui->rg_type->ItemIndex() : ui->rg_voice->ItemIndex(); };
        ClickOn(ui->standby_history);
        PressKey(form.get(), Qt::Key_Tab);
        if (!kind)
            PressKey(form.get(), Qt::Key_Tab);
        QCOMPARE(focus(), static_cast<QWidget*>(buttons[0]));
        for (qsizetype i = 1; i < buttons.size(); ++i) {
            PressKey(form.get(), Qt::Key_Right);
            QCOMPARE(chosen(), int(i));
            QCOMPARE(focus(), static_cast<QWidget*>(buttons[i]));
            QVERIFY(buttons[i]->isChecked());
        }
        PressKey(form.get(), Qt::Key_Right);
        QCOMPARE(chosen(), int(buttons.size() - 1));
        for (qsizetype i = buttons.size() - 2; i >= 0; --i) {
            PressKey(form.get(), Qt::Key_Left);
            QCOMPARE(chosen(), int(i));
            QCOMPARE(focus(), static_cast<QWidget*>(buttons[i]));
        }
        PressKey(form.get(), Qt::Key_Left);
        QCOMPARE(chosen(), 0);
    }

    // A click on 形式 chooses and leaves the focus where it was, as the speed buttons always did.
    void kindClickKeepsTheFocus()
    {
        ClickOn(ui->dltitle_history);
        QWidget* typing = focus();
        ClickOn(ui->sb_ssm);
        QCOMPARE(ui->rg_type->ItemIndex(), 1);
        QCOMPARE(focus(), typing);
        // Tab from the title's neighbour still lands on the kind chosen.
        PressKey(form.get(), Qt::Key_Tab);
        PressKey(form.get(), Qt::Key_Tab);
        QCOMPARE(focus(), static_cast<QWidget*>(ui->sb_ssm));
    }

    // A screen reader can choose through the button's own action, as a user's click does.
    void kindByTheScreenReadersAction()
    {
        QAccessibleActionInterface* action = Accessible(ui->sb_ssm)->actionInterface();
        QVERIFY(action);
        QVERIFY(action->actionNames().contains(QAccessibleActionInterface::pressAction()));
        action->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(ui->rg_type->ItemIndex(), 1);
    }

    // The chosen one looks chosen: the colours of a selection, not the face of the other.
    void chosenKindIsPlain()
    {
        const QImage down = ui->sb_dl->grab().toImage();
        const QImage up = ui->sb_ssm->grab().toImage();
        const QPoint inside(4, down.height() / 2);
        const auto distance = [](const QColor& A, const QColor& B) {
            return qAbs(A.red() - B.red()) + qAbs(A.green() - B.green()) + qAbs(A.blue() - B.blue());
        };
        const QColor highlight = ui->sb_dl->palette().color(QPalette::Active, QPalette::Highlight);
        const QColor face = ui->sb_dl->palette().color(QPalette::Active, QPalette::Button);
        QVERIFY(distance(down.pixelColor(inside), highlight) < distance(down.pixelColor(inside), face));
        QVERIFY(distance(up.pixelColor(inside), face) < distance(up.pixelColor(inside), highlight));
        QVERIFY(distance(up.pixelColor(inside), down.pixelColor(inside)) > 120);
    }

    // 音声: Tab lands on the chosen sound, whether the user or a movie chose it.
    void soundTabLandsOnTheChoice()
    {
        ClickOn(ui->rg_voice->Button(1));
        QCOMPARE(ui->rg_voice->ItemIndex(), 1);
        ClickOn(ui->standby_history);
        PressKey(form.get(), Qt::Key_Tab);
        PressKey(form.get(), Qt::Key_Tab);
        QCOMPARE(focus(), static_cast<QWidget*>(ui->rg_voice->Button(1)));
        PressKey(form.get(), Qt::Key_Down);
        QCOMPARE(ui->rg_voice->ItemIndex(), 2);
        QCOMPARE(focus(), static_cast<QWidget*>(ui->rg_voice->Button(2)));
        // Set by the program, as a movie's sound sets it.
        ClickOn(ui->standby_history);
        ui->rg_voice->SetItemIndex(0);
        PressKey(form.get(), Qt::Key_Tab);
        PressKey(form.get(), Qt::Key_Tab);
        QCOMPARE(focus(), static_cast<QWidget*>(ui->rg_voice->Button(0)));
        QCOMPARE(Reading(ui->rg_voice->Button(0)), QStringLiteral("radio button QCELP checked focused"));
    }

    // Alt and a menu's letter open it; a letter in it chooses its item; the captions carry the
    // letters a Japanese Windows program shows, each once in its menu.
    void menuMnemonics()
    {
        QStringList captions;
        for (QAction* menu : form->menuBar()->actions()) {
            captions << menu->text();
            QSet<QChar> letters;
            for (QAction* item : menu->menu()->actions()) {
                if (item->isSeparator())
                    continue;
                captions << item->text();
                const QKeySequence key = QKeySequence::mnemonic(item->text());
                QVERIFY2(!key.isEmpty(), qPrintable(item->text()));
                const QChar letter = item->text().at(item->text().indexOf(QLatin1Char('&')) + 1);
                QVERIFY2(!letters.contains(letter), qPrintable(item->text()));
                letters.insert(letter);
            }
        }
        QCOMPARE(captions,
                 QStringList({"ファイル(&F)", "サイトの確認(&K)…", "閉じる(&C)", "設定(&S)", "常に前面に表示(&T)",
                              "半角英数文字を小文字に変換(&L)", "入力項目の履歴数(&H)", "リンク(&K)", "サイト(&W)...",
                              "このソフトについて(&A)"}));
        QStringList counts;
        for (QAction* item : ui->MI_HisCount->menu()->actions())
            counts << item->text();
        QCOMPARE(counts, QStringList({"なし(&N)", "&5", "&10", "&20"}));
        QStringList kinds;
        for (QAction* item : ui->MI_Link->menu()->actions())
            kinds << item->text();
        QCOMPARE(kinds, QStringList({"ページからの相対パス(&P)", "サイトのルートからのパス(&R)", "絶対アドレス(&A)"}));

        ClickOn(ui->dltitle_history);
        PressKey(form.get(), Qt::Key_F, Qt::AltModifier);
        QTRY_VERIFY(openMenu());
        QVERIFY(openMenu()->actions().contains(ui->Close1));
        PressKey(openMenu(), Qt::Key_Escape);
        QTRY_VERIFY(!openMenu());

        // Alt+S, then L: the lower-case rule off.
        QVERIFY(ui->MI_LowerCase->isChecked());
        PressKey(form.get(), Qt::Key_S, Qt::AltModifier);
        QTRY_VERIFY(openMenu() && openMenu()->actions().contains(ui->MI_LowerCase));
        PressKey(openMenu(), Qt::Key_L);
        QTRY_VERIFY(!openMenu());
        QVERIFY(!ui->MI_LowerCase->isChecked());
        // Alt+S, the submenu's letter, the item's: the item chosen.
        const auto chooseInSubmenu = [&](Qt::Key Submenu, Qt::Key Key, QAction* Item) {
            PressKey(form.get(), Qt::Key_S, Qt::AltModifier);
            QTRY_VERIFY(openMenu());
            PressKey(openMenu(), Submenu);
            QTRY_VERIFY(openMenu() && openMenu()->actions().contains(Item));
            PressKey(openMenu(), Key);
            QTRY_VERIFY(!openMenu());
            QVERIFY(Item->isChecked());
        };
        // Alt+S, H, 2: twenty entries of history.
        chooseInSubmenu(Qt::Key_H, Qt::Key_2, ui->HisCount20);
        QCOMPARE(form->HistoryLimit(), 20);
        // Alt+S, K, A: links by the whole address.
        chooseInSubmenu(Qt::Key_K, Qt::Key_A, ui->LinkKind2);
        QVERIFY(!ui->LinkKind0->isChecked());
        QCOMPARE(ui->MI_Link->Tag(), 2);
        // Alt+F, C: the window closes.
        PressKey(form.get(), Qt::Key_F, Qt::AltModifier);
        QTRY_VERIFY(openMenu());
        PressKey(openMenu(), Qt::Key_C);
        QTRY_VERIFY(!form->isVisible());
    }

    // The menu bar opened from the keyboard or with the mouse is no leaving of a history box:
    // what is typed there stays as typed, out of the list, until the focus moves to another
    // control.
    void menuBarLeavesTheBoxAlone_data()
    {
        QTest::addColumn<bool>("mouse");
        QTest::newRow("Alt+S") << false;
        QTest::newRow("F10") << false;
        QTest::newRow("click on 設定") << true;
    }
    void menuBarLeavesTheBoxAlone()
    {
        QFETCH(bool, mouse);
        ClickOn(ui->filename_history);
        TypeKeys(form.get(), QStringLiteral("abc"));
        if (mouse) {
            QAction* settings = form->menuBar()->actions().at(1);
            ClickOn(form->menuBar(), Qt::LeftButton, form->menuBar()->actionGeometry(settings).center());
        } else if (QByteArray(QTest::currentDataTag()) == "F10") {
            PressKey(form.get(), Qt::Key_F10);
        } else {
            PressKey(form.get(), Qt::Key_S, Qt::AltModifier);
        }
        QTRY_VERIFY(openMenu());
        QCOMPARE(ui->filename_history->currentText(), QStringLiteral("abc"));
        QCOMPARE(ui->filename_history->count(), 0);
        // Escape closes the menu, and again leaves the bar, which still has the keys.
        PressKey(openMenu(), Qt::Key_Escape);
        QTRY_VERIFY(!openMenu());
        QCOMPARE(ui->filename_history->count(), 0);
        if (focus() == form->menuBar())
            PressKey(form.get(), Qt::Key_Escape);
        QTRY_VERIFY(focus() == ui->filename_history || ui->filename_history->isAncestorOf(focus()));
        QCOMPARE(ui->filename_history->currentText(), QStringLiteral("abc"));
        QCOMPARE(ui->filename_history->count(), 0);
        // Tab to the next control is a leaving.
        PressKey(form.get(), Qt::Key_Tab);
        QCOMPARE(Items(ui->filename_history), QStringList({"abc.amc"}));
    }

    // F10 opens the menu bar at ファイル with its first item, the arrows move along it, and F10
    // leaves it again.
    void f10OpensTheMenuBar()
    {
        ClickOn(ui->standby_history);
        PressKey(form.get(), Qt::Key_F10);
        QTRY_VERIFY(openMenu());
        QVERIFY(openMenu()->actions().contains(ui->Close1));
        QCOMPARE(openMenu()->activeAction(), form->findChild<QAction*>(QStringLiteral("MI_SiteCheck")));
        PressKey(openMenu(), Qt::Key_Right);
        QTRY_VERIFY(openMenu() && openMenu()->actions().contains(ui->MI_AlwaysTop));
        PressKey(openMenu(), Qt::Key_F10);
        QTRY_VERIFY(!openMenu());
        QVERIFY(form->isVisible());
        // Where it was, the focus and the texts are as they were.
        QTRY_VERIFY(focus() == ui->standby_history || ui->standby_history->isAncestorOf(focus()));
        // F10 opened, Up to the last item of ファイル and Enter: the window closes.
        PressKey(form.get(), Qt::Key_F10);
        QTRY_VERIFY(openMenu());
        PressKey(openMenu(), Qt::Key_Up);
        QTRY_COMPARE(openMenu()->activeAction(), static_cast<QAction*>(ui->Close1));
        PressKey(openMenu(), Qt::Key_Return);
        QTRY_VERIFY(!form->isVisible());
    }

    // The line that says what a make did: the copy and the tag on the clipboard, as a
    // notification a screen reader announces; gone with the next change.
    void madeIsSaid()
    {
        auto* made = form->findChild<TNotice*>(QStringLiteral("lbl_made"));
        QVERIFY(made);
        QVERIFY(made->isHidden());
        fillCopyPage();
        QVERIFY(Make(*ui).isEmpty());
        QVERIFY(made->isVisible());
        const QString said = QStringLiteral("clip01.amc を作成し、タグをクリップボードにコピーしました");
        QCOMPARE(made->text(), said);
        QAccessibleInterface* face = Accessible(made);
        QCOMPARE(face->role(), QAccessible::Notification);
        QCOMPARE(face->text(QAccessible::Name), said);
        QVERIFY(!face->state().invisible);
        QVERIFY(made->geometry().right() < ui->bbtn_close->geometry().left());

        // A change of any input clears it: a key typed into the title.
        ClickOn(ui->dltitle_history);
        TypeKeys(form.get(), QStringLiteral("x"));
        QVERIFY(made->isHidden());
        QVERIFY(face->text(QAccessible::Name).isEmpty());

        // The copy kept as it was.
        DialogSeam::QueueAnswer(false);
        Make(*ui);
        QCOMPARE(made->text(), QStringLiteral("clip01.amc は元のまま、タグをクリップボードにコピーしました"));
        ClickOn(ui->sb_ssm);
        QVERIFY(made->isHidden());

        // The direct page copies nothing.
        ShowPage(*ui, ui->ts_file);
        ui->edt_html_direct->setText(html);
        Choose(ui->bbtn_OpenMVFile, source);
        ClickOn(ui->sb_dl);
        QVERIFY(Make(*ui).isEmpty());
        QCOMPARE(made->text(), QStringLiteral("タグをクリップボードにコピーしました"));
        ShowPage(*ui, ui->TS_copy);
        QVERIFY(made->isHidden());
    }

    // A long copy name gives way in its middle; the tooltip and a screen reader have it whole.
    void longCopyNameIsShortened()
    {
        fillCopyPage();
        const QString name = QStringLiteral("a-very-long-name-for-a-copy-that-does-not-fit-the-line-at-all.amc");
        ui->filename_history->setEditText(name);
        QVERIFY(Make(*ui).isEmpty());
        auto* made = form->findChild<TNotice*>(QStringLiteral("lbl_made"));
        const QString said = name + QStringLiteral(" を作成し、タグをクリップボードにコピーしました");
        QCOMPARE(made->Message(), said);
        QCOMPARE(Accessible(made)->text(QAccessible::Name), said);
        QCOMPARE(made->toolTip(), said);
        QVERIFY(made->text().contains(QChar(0x2026)));
        QVERIFY(made->text().endsWith(QStringLiteral(" を作成し、タグをクリップボードにコピーしました")));
        QVERIFY(made->sizeHint().width() <= made->width());
    }
};

QTEST_MAIN(TestUnit1Keyboard)
#include "tst_Unit1Keyboard.moc"
