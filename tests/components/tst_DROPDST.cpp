/*
 * Sends drags to a form full of text fields and checks that the drop target on the form receives
 * the file names, while the fields stay unchanged. init() builds a new form and TDropDst for each
 * test, and the OnFileDrop handler set there fills calls, which the tests read after the drag.
 * DragAndDrop aims at one widget and tells whether the drag was let in and whether it was dropped.
 * The other tests cover refused data, dialogs, the menu bar, a changed window flag, a throwing
 * handler and a deleted target.
 */
#include <QTest>
#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QDialog>
#include <QMainWindow>
#include <QMenuBar>
#include <QVBoxLayout>
#include "components/DROPDST.h"
#include "platform/system/ComponentError.h"
#include "platform/widgets/Dialogs.h"
#include "tests/support/WindowDrag.h"

#include <memory>

using namespace verandel;
using verandel::test::DragAndDrop;
using verandel::test::TDragResult;

namespace {
struct TDropCall {
    QObject* Sender;
    QStringList Files;
    QPoint At;
};

// Mime data as a file manager offers it: the URLs and the same as text.
std::unique_ptr<QMimeData> UrlDrag(const QList<QUrl>& Urls)
{
    auto data = std::make_unique<QMimeData>();
    data->setUrls(Urls);
    // One URL per line, so a field that handled the drop itself would end up with text in it.
    QStringList text;
    for (const QUrl& u : Urls)
        text << u.toString();
    data->setText(text.join('\n'));
    return data;
}

QUrl Local(const QString& Path)
{
    return QUrl::fromLocalFile(Path);
}
// The names as the drop target hands them on: with the system's separators.
QStringList Native(QStringList Paths)
{
    // Paths is a copy, so it can be changed in place. /tmp/b becomes \tmp\b on Windows and stays
    // as it is elsewhere.
    for (QString& p : Paths)
        p = QDir::toNativeSeparators(p);
    return Paths;
}
} // namespace

class TestDropDst : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> form;
    // The four fields belong to the form through its layouts, so these pointers are valid only
    // from init() to cleanup().
    QLineEdit* edit = nullptr;
    QComboBox* combo = nullptr;
    QPlainTextEdit* memo = nullptr;
    QLineEdit* panelEdit = nullptr;
    TDropDst* drop = nullptr;
    QList<TDropCall> calls;

    // Four empty strings mean that no field took a drop as text.
    QStringList childTexts() const
    {
        return {edit->text(), combo->currentText(), memo->toPlainText(), panelEdit->text()};
    }

private slots:
    // Lets throwingHandlerIsReportedThenNextDropWorks() read the error message back as a record.
    void initTestCase() { DialogSeam::SetEnabled(true); }

    void init()
    {
        // Tests compare exact counts, so nothing may be left over from the test before.
        DialogSeam::Clear();
        calls.clear();
        form = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(form.get());
        layout->addWidget(edit = new QLineEdit);
        combo = new QComboBox;
        combo->setEditable(true);
        layout->addWidget(combo);
        layout->addWidget(memo = new QPlainTextEdit);
        // Puts one field a level deeper, so that a grandchild of the form is tested too.
        auto* panel = new QFrame;
        auto* panelLayout = new QVBoxLayout(panel);
        panelLayout->addWidget(panelEdit = new QLineEdit);
        layout->addWidget(panel);

        drop = new TDropDst(form.get());
        drop->SetTarget(htForm);
        drop->OnFileDrop = [this](QObject* Sender, const QStringList& Files, int X, int Y) {
            calls.append({Sender, Files, QPoint(X, Y)});
        };
        drop->Loaded();
        form->resize(300, 300);
        form->show();
        // If this fails, Qt Test does not run the test function itself.
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }

    void cleanup() { form.reset(); }

    // Without the drop target, this drag would change a line edit's text.
    void childrenTakeSuchDragsByThemselves()
    {
        QLineEdit alone;
        alone.show();
        QVERIFY(QTest::qWaitForWindowExposed(&alone));
        auto data = UrlDrag({Local("/tmp/a.amc")});
        QVERIFY(DragAndDrop(&alone, data.get(), QPoint(2, 2)).Dropped);
        // Gives the empty childTexts() checks elsewhere their meaning: a drag of this kind does
        // leave text in a field.
        QVERIFY(!alone.text().isEmpty());
    }

    void filesReachTheFormWherever_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QList<QUrl>>("urls");
        QTest::addColumn<QStringList>("files");
        // Not in alphabetical order, with a space and Japanese characters, so that sorted or still
        // percent-encoded names would show up.
        const QList<QUrl> three{Local("/tmp/c.amc"), Local("/tmp/a b/映像1.amc"), Local("/tmp/b")};
        const QStringList names = Native({"/tmp/c.amc", "/tmp/a b/映像1.amc", "/tmp/b"});
        QTest::newRow("form") << "form" << three << names;
        QTest::newRow("line edit") << "edit" << three << names;
        QTest::newRow("editable combo") << "combo" << three << names;
        QTest::newRow("memo") << "memo" << three << names;
        QTest::newRow("edit on a panel") << "panel" << three << names;
        QTest::newRow("edit added later") << "late" << three << names;
        // The remote URL comes first, yet the drop is still taken and hands on /tmp/d.amc alone.
        QTest::newRow("remote ones skipped")
            << "edit" << QList<QUrl>{QUrl("https://example.org/x.amc"), Local("/tmp/d.amc")} << Native({"/tmp/d.amc"});
    }
    void filesReachTheFormWherever()
    {
        QFETCH(QString, where);
        QFETCH(QList<QUrl>, urls);
        QFETCH(QStringList, files);
        // For the combo and the memo, the widget under the pointer is an inner one: the line edit
        // and the viewport.
        QWidget* target = form.get();
        if (where == "edit")
            target = edit;
        else if (where == "combo")
            target = combo->lineEdit();
        else if (where == "memo")
            target = memo->viewport();
        else if (where == "panel")
            target = panelEdit;
        else if (where == "late") {
            // Created after Loaded() has run and outside the layout, so it has to be placed and
            // shown by hand.
            target = new QLineEdit(form.get());
            target->move(40, 50);
            target->show();
        }
        auto data = UrlDrag(urls);
        const TDragResult r = DragAndDrop(target, data.get(), QPoint(5, 7));
        QVERIFY(r.Entered);
        QVERIFY(r.Dropped);
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls[0].Sender, static_cast<QObject*>(drop));
        QCOMPARE(calls[0].Files, files);
        // The point counts from the form, not from the widget hit: the late edit at (40, 50)
        // dropped on at (5, 7) gives (45, 57).
        QCOMPARE(calls[0].At, form->mapFromGlobal(target->mapToGlobal(QPoint(5, 7))));
        QCOMPARE(childTexts(), QStringList({"", "", "", ""}));
        // The late edit is not among the four in childTexts().
        if (where == "late")
            QCOMPARE(static_cast<QLineEdit*>(target)->text(), QString());
    }

    // A dialog of the form is a window of its own: its drags are its own.
    void dialogsOfTheFormKeepTheirDrops()
    {
        QDialog dialog(form.get());
        auto* field = new QLineEdit(&dialog);
        new QVBoxLayout(&dialog);
        dialog.layout()->addWidget(field);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto data = UrlDrag({Local("/tmp/a.amc")});
        QVERIFY(DragAndDrop(field, data.get(), QPoint(3, 3)).Dropped);
        QVERIFY(calls.isEmpty());
        // The whole URL, not a native file name: the field inserted the plain text of the drag.
        QCOMPARE(field->text(), QStringLiteral("file:///tmp/a.amc"));
    }

    // The point is counted from the client area, below a main window's menu bar.
    void dropPointBelowTheMenuBar()
    {
        QMainWindow main;
        main.menuBar()->addMenu(QStringLiteral("File"));
        main.setCentralWidget(new QLineEdit);
        auto* target = new TDropDst(&main);
        target->SetTarget(htForm);
        target->OnFileDrop = [this](QObject* Sender, const QStringList& Files, int X, int Y) {
            calls.append({Sender, Files, QPoint(X, Y)});
        };
        target->Loaded();
        main.resize(200, 150);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        const int menuHeight = main.menuBar()->height();
        // With no height, window and client area would start at the same point and the test would
        // prove nothing.
        QVERIFY(menuHeight > 0);
        auto data = UrlDrag({Local("/tmp/a.amc")});
        QVERIFY(DragAndDrop(&main, data.get(), QPoint(10, menuHeight + 20)).Dropped);
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls[0].At, QPoint(10, 20));
    }

    // Two separate grounds for refusal: data without a local file, and good files while AcceptDrop
    // is off.
    void refused_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("kind");
        QTest::newRow("text on the form") << "form"
                                          << "text";
        QTest::newRow("text on a line edit") << "edit"
                                             << "text";
        QTest::newRow("remote url on the combo") << "combo"
                                                 << "remote";
        QTest::newRow("files, AcceptDrop off, form") << "form"
                                                     << "off";
        QTest::newRow("files, AcceptDrop off, memo") << "memo"
                                                     << "off";
    }
    void refused()
    {
        QFETCH(QString, where);
        QFETCH(QString, kind);
        QWidget* target = where == "edit" ? static_cast<QWidget*>(edit)
            : where == "combo"            ? combo->lineEdit()
            : where == "memo"             ? memo->viewport()
                                          : form.get();
        std::unique_ptr<QMimeData> data;
        if (kind == "text") {
            data = std::make_unique<QMimeData>();
            // Reads like a path, but the data holds no URLs, so it does not count as a file.
            data->setText("/tmp/a.amc");
        } else if (kind == "remote") {
            data = UrlDrag({QUrl("https://example.org/a.amc")});
        } else {
            data = UrlDrag({Local("/tmp/a.amc")});
            drop->SetAcceptDrop(false);
            // Switching off reaches the form at once, although Loaded() has already run.
            QVERIFY(!form->acceptDrops());
        }
        const TDragResult r = DragAndDrop(target, data.get(), QPoint(3, 3));
        QVERIFY(!r.Entered);
        QVERIFY(!r.Dropped);
        QVERIFY(calls.isEmpty());
        QCOMPARE(childTexts(), QStringList({"", "", "", ""}));
    }

    void acceptDropBackOnAndAfterRecreation()
    {
        auto data = UrlDrag({Local("/tmp/a.amc")});
        drop->SetAcceptDrop(false);
        QVERIFY(!DragAndDrop(form.get(), data.get(), QPoint(1, 1)).Dropped);
        drop->SetAcceptDrop(true);
        QVERIFY(form->acceptDrops());
        // Aimed at a field, since switching back on has to cover the children as well as the form.
        QVERIFY(DragAndDrop(edit, data.get(), QPoint(1, 1)).Dropped);

        // Changing a window flag hides the form, hence the second show().
        form->setWindowFlag(Qt::WindowStaysOnTopHint, true);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        // The target must follow the form to the native handle it has now.
        QCOMPARE(drop->HookHandle(), form->internalWinId());
        QVERIFY(form->acceptDrops());
        QVERIFY(DragAndDrop(form.get(), data.get(), QPoint(1, 1)).Dropped);
        // One drop before the flag change and one after it; the refused one adds nothing.
        QCOMPARE(calls.size(), 2);
    }

    void throwingHandlerIsReportedThenNextDropWorks()
    {
        bool fail = true;
        drop->OnFileDrop = [&](QObject*, const QStringList& Files, int, int) {
            if (fail) {
                fail = false;
                throw EComponentError("読めません");
            }
            calls.append({nullptr, Files, {}});
        };
        auto data = UrlDrag({Local("/tmp/a.amc")});
        // Still counts as dropped: the exception ends up in an error message and does not leave
        // the drop.
        QVERIFY(DragAndDrop(edit, data.get(), QPoint(1, 1)).Dropped);
        const auto records = DialogSeam::TakeRecords();
        QCOMPARE(records.size(), 1);
        QCOMPARE(records[0].Kind, QStringLiteral("message"));
        QCOMPARE(records[0].Type, int(mtError));
        QCOMPARE(records[0].Text, QStringLiteral("読めません"));

        QVERIFY(DragAndDrop(form.get(), data.get(), QPoint(1, 1)).Dropped);
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls[0].Files, Native({"/tmp/a.amc"}));
        // The first message was taken out above, so an empty list means the second drop raised
        // none.
        QVERIFY(DialogSeam::TakeRecords().isEmpty());
        QCOMPARE(edit->text(), QString());
    }

    void childrenAreTheirOwnOnceTheTargetIsGone()
    {
        // Goes before the form it was attached to; the fields must then handle drops themselves
        // again.
        delete drop;
        auto data = UrlDrag({Local("/tmp/a.amc")});
        QVERIFY(DragAndDrop(edit, data.get(), QPoint(2, 2)).Dropped);
        QVERIFY(!edit->text().isEmpty());
        QVERIFY(calls.isEmpty());
    }
};

// The test class is declared in a .cpp file, so its moc output has to be included below.
QTEST_MAIN(TestDropDst)
#include "tst_DROPDST.moc"
