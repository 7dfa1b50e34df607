/*
 * Checks the about dialog TForm2 in two ways: built but not shown, to compare its controls, fonts
 * and colours with fixed values, and shown modally, to press keys and click links. The modal tests
 * go through ShowAbout, which blocks in exec() while a lambda acts on the dialog, then returns the
 * result code. The lambda therefore has to close the dialog itself. Link clicks end in LinkCatcher
 * instead of a browser, because initTestCase registers it as URL handler, and init empties its
 * list before each test.
 */
#include "app/Unit2.h"
#include "platform/widgets/ProgramStyle.h"
#include "components/LtLabel.h"

#include <QApplication>
#include <QDesktopServices>
#include <QEnterEvent>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <memory>

using namespace verandel;

// Receives every link the desktop is asked to open.
class LinkCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> Urls;

public slots:
    // QDesktopServices calls this by the name given as a string, so it has to stay a slot named
    // Open that takes one QUrl.
    void Open(const QUrl& Url) { Urls.append(Url); }
};

namespace {

// A link with a scheme outside this list would bypass the catcher and go to the real desktop.
const QStringList Schemes{"http", "https", "mailto", "file"};

// Searches the whole tree below Dlg. A control with the right name but another type counts as
// missing too. qFatal ends the test program, so callers use the result without a null check.
template <class T>
T* Child(QWidget* Dlg, const char* Name)
{
    T* w = Dlg->findChild<T*>(QString::fromLatin1(Name));
    if (!w)
        qFatal("no control %s", Name);
    return w;
}

// Delivers the event straight to the widget, so no real pointer has to move. The point is the
// middle: a 220 by 12 label gets (110, 6).
void SendEnter(QWidget* W)
{
    const QPointF p(W->width() / 2.0, W->height() / 2.0);
    QEnterEvent ev(p, p, W->mapToGlobal(p));
    QCoreApplication::sendEvent(W, &ev);
}

// Tells the light look of a link label from the other two, as only its LightFont is underlined.
bool ShowsUnderlined(const QLabel* Label)
{
    return Label->font().underline();
}

// Opens the dialog as the main window's About command does and runs WhileShown once it is the
// active modal window. A dialog still open after a few seconds is ended with -99.
int ShowAbout(QWidget* Owner, const std::function<void(TForm2*)>& WhileShown)
{
    // Has to be queued before exec() blocks, and fires inside the dialog's event loop. Capturing
    // by reference works because this function is still waiting in exec() then.
    QTimer::singleShot(0, [&] {
        auto* dlg = qobject_cast<TForm2*>(QApplication::activeModalWidget());
        QVERIFY(dlg);
        // With dlg as context the timer is dropped when the dialog is destroyed, so it can't reach
        // a freed form.
        QTimer::singleShot(5000, dlg, [dlg] { dlg->done(-99); });
        QVERIFY(QTest::qWaitForWindowActive(dlg));
        WhileShown(dlg);
    });
    // The dialog is destroyed on return, after exec() has given its result, so callers must not
    // use pointers to it or its controls past this call.
    auto dlg = std::make_unique<TForm2>(Owner);
    return dlg->exec();
}

} // namespace

class tst_Unit2 : public QObject {
    Q_OBJECT

    LinkCatcher Catcher;

private slots:
    void initTestCase()
    {
        UseProgramStyle();
        for (const QString& s : Schemes)
            QDesktopServices::setUrlHandler(s, &Catcher, "Open");
    }

    void cleanupTestCase()
    {
        // The handlers apply to the whole process and point at the Catcher member, so they are
        // removed while it still exists.
        for (const QString& s : Schemes)
            QDesktopServices::unsetUrlHandler(s);
    }

    void init() { Catcher.Urls.clear(); }

    void formAndControls()
    {
        QWidget owner;
        TForm2 dlg(&owner);

        QCOMPARE(dlg.objectName(), "Form2");
        QCOMPARE(dlg.windowTitle(), "このソフトについて");
        QCOMPARE(dlg.size(), QSize(303, 143));
        QCOMPARE(dlg.minimumSize(), dlg.maximumSize());
        const Qt::WindowFlags flags = dlg.windowFlags();
        // CustomizeWindowHint turns off the default title bar parts, leaving those asked for: a
        // caption without close button or system menu.
        QVERIFY(flags.testFlag(Qt::CustomizeWindowHint) && flags.testFlag(Qt::WindowTitleHint));
        QVERIFY(!flags.testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowSystemMenuHint));
        QCOMPARE(dlg.font().family(), "ＭＳ Ｐゴシック");
        QCOMPARE(dlg.font().pixelSize(), 12);

        struct Place {
            const char* name;
            QRect rect;
        };
        const Place places[] = {
            {"LightLabel1", {70, 59, 220, 12}}, {"LightLabel2", {70, 75, 151, 12}}, {"Label1", {70, 26, 63, 12}},
            {"Label2", {70, 43, 78, 12}},       {"Image1", {16, 20, 32, 32}},       {"Label3", {70, 10, 184, 12}},
            {"BitBtn1", {114, 101, 75, 25}},
        };
        for (const Place& p : places) {
            // For Label1, 66 by 13 at 70,26 passes against the designed 63 by 12, while 71,26
            // fails whatever the size.
            const QRect r = Child<QWidget>(&dlg, p.name)->geometry();
            // Places as designed; the font may need more room, never less.
            QVERIFY2(
                r.topLeft() == p.rect.topLeft() && r.height() >= p.rect.height() && r.width() >= p.rect.width(),
                qPrintable(
                    QStringLiteral("%1 %2,%3 %4x%5").arg(p.name).arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height())));
        }

        QCOMPARE(Child<QLabel>(&dlg, "Label1")->text(), "Version 1.04");
        QCOMPARE(Child<QLabel>(&dlg, "Label3")->text(), "Verandel");
        auto* author = Child<QLabel>(&dlg, "Label2");
        // The prefix is three characters long, so more than three means that a name follows it.
        QVERIFY(author->text().startsWith("作者：") && author->text().size() > 3);
        // Texts of any length stay whole.
        for (const char* name : {"Label2", "LightLabel1", "LightLabel2"}) {
            auto* l = Child<QLabel>(&dlg, name);
            QVERIFY2(l->width() >= l->sizeHint().width(), name);
        }

        auto* image = Child<QLabel>(&dlg, "Image1");
        QVERIFY(!image->pixmap().isNull());
        QVERIFY(image->hasScaledContents());

        auto* ok = Child<QPushButton>(&dlg, "BitBtn1");
        QCOMPARE(ok->text(), "OK");
        QVERIFY(ok->isDefault());
        QVERIFY(ok->icon().isNull());
        // With OK as the only widget that takes focus, Tab can't move the keyboard to a label.
        for (QWidget* w : dlg.findChildren<QWidget*>())
            QVERIFY2(w == ok || w->focusPolicy() == Qt::NoFocus, qPrintable(w->objectName()));

        const QColor btnFace = dlg.palette().color(QPalette::Button);
        QCOMPARE(dlg.palette().color(QPalette::Window), btnFace);
        for (const char* name : {"LightLabel1", "LightLabel2"}) {
            auto* l = Child<TLightLabel>(&dlg, name);
            QCOMPARE(l->cursor().shape(), Qt::PointingHandCursor);
            QVERIFY(l->LightEnabled() && l->DefaultEnabled() && l->ClickEnabled());
            QCOMPARE(l->LightColor(), btnFace);
            QCOMPARE(l->DefaultColor(), btnFace);
            QCOMPARE(l->ClickColor(), btnFace);
            QCOMPARE(l->LightFont().Color, QColor(Qt::blue));
            QCOMPARE(l->DefaultFont().Color, QColor(Qt::blue));
            QCOMPARE(l->ClickFont().Color, QColor(Qt::red));
            QVERIFY(l->LightFont().Font.underline());
            QVERIFY(!l->DefaultFont().Font.underline() && !l->ClickFont().Font.underline());
            for (const TLookFont& f : {l->LightFont(), l->DefaultFont(), l->ClickFont()}) {
                QCOMPARE(f.Font.family(), "ＭＳ Ｐゴシック");
                QCOMPARE(f.Font.pixelSize(), 12);
            }
            // Default look showing: blue, not underlined, on the button face.
            QCOMPARE(l->palette().color(QPalette::WindowText), QColor(Qt::blue));
            QCOMPARE(l->palette().color(QPalette::Window), btnFace);
            QVERIFY(!l->font().underline());
        }

        auto* home = Child<TLightLabel>(&dlg, "LightLabel1");
        QCOMPARE(home->JumpType(), TLightLabel::jtHome);
        QVERIFY(!home->JumpTo().isEmpty());
        QCOMPARE(home->text(), "url: " + home->JumpTo());
        auto* mail = Child<TLightLabel>(&dlg, "LightLabel2");
        QCOMPARE(mail->JumpType(), TLightLabel::jtMail);
        // JumpTo holds the bare address. The scheme is put in front when the link opens, as
        // linksOpenTheirAddresses checks.
        QVERIFY(mail->JumpTo().contains('@') && !mail->JumpTo().startsWith("mailto"));
        QCOMPARE(mail->text(), "mailto: " + mail->JumpTo());
    }

    void enterClosesWithOk_data()
    {
        QTest::addColumn<int>("key");
        // Qt has separate codes for the main Return key and the keypad's Enter, so each gets its
        // own row.
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Enter") << int(Qt::Key_Enter);
    }

    void enterClosesWithOk()
    {
        QFETCH(int, key);
        QWidget owner;
        owner.show();
        // A failed check inside the lambda leaves only the lambda, so this flag tells whether the
        // checks before the closing key press passed.
        bool ran = false;
        const int result = ShowAbout(&owner, [&](TForm2* Dlg) {
            QCOMPARE(Dlg->parentWidget(), &owner);
            QVERIFY(Dlg->isModal());
            auto* ok = Child<QPushButton>(Dlg, "BitBtn1");
            QCOMPARE(QApplication::focusWidget(), ok);

            // Centred on the screen, at its own size.
            const QRect screen = owner.screen()->availableGeometry();
            // Allows for rounding in integer rectangles: one pixel off on both axes adds up to 2
            // and passes, two and one make 3 and fail.
            QVERIFY((Dlg->geometry().center() - screen.center()).manhattanLength() <= 2);
            QCOMPARE(Dlg->size(), QSize(303, 143));

            // QDialog by default rejects on Escape, so staying visible shows that TForm2 doesn't.
            // The key goes to the focused button first, then directly to the dialog.
            QTest::keyClick(ok, Qt::Key_Escape);
            QTest::keyClick(Dlg, Qt::Key_Escape);
            QVERIFY(Dlg->isVisible());
            ran = true;
            QTest::keyClick(ok, Qt::Key(key));
        });
        QVERIFY(ran);
        QCOMPARE(result, int(QDialog::Accepted));
        QVERIFY(Catcher.Urls.isEmpty());
    }

    void linksOpenTheirAddresses()
    {
        QWidget owner;
        owner.show();
        // Copied out of the labels, because those are destroyed before ShowAbout returns.
        QString home, mail;
        const int result = ShowAbout(&owner, [&](TForm2* Dlg) {
            auto* homeLabel = Child<TLightLabel>(Dlg, "LightLabel1");
            auto* mailLabel = Child<TLightLabel>(Dlg, "LightLabel2");
            home = homeLabel->JumpTo();
            mail = mailLabel->JumpTo();

            SendEnter(homeLabel);
            QVERIFY(ShowsUnderlined(homeLabel));
            QTest::mouseClick(homeLabel, Qt::LeftButton, {}, homeLabel->rect().center());
            QCOMPARE(Catcher.Urls.size(), 1);
            QVERIFY(Dlg->isVisible());
            // After the click the label is back in the light look, since the click look has no
            // underline.
            QVERIFY(ShowsUnderlined(homeLabel));

            // Held down it turns red.
            SendEnter(mailLabel);
            QTest::mousePress(mailLabel, Qt::LeftButton, {}, mailLabel->rect().center());
            QCOMPARE(mailLabel->palette().color(QPalette::WindowText), QColor(Qt::red));
            QTest::mouseRelease(mailLabel, Qt::LeftButton, {}, mailLabel->rect().center());
            QCOMPARE(Catcher.Urls.size(), 2);
            QVERIFY(Dlg->isVisible());

            QTest::mouseClick(Child<QPushButton>(Dlg, "BitBtn1"), Qt::LeftButton);
        });
        QCOMPARE(result, int(QDialog::Accepted));
        QCOMPARE(Catcher.Urls, (QList<QUrl>{QUrl(home), QUrl("mailto:" + mail)}));
        QVERIFY(Catcher.Urls[0].scheme().startsWith("http"));
    }

    // Shows the dialog twice for one owner. The first run changes a caption and leaves a link lit;
    // the second has to start from the designed state.
    void eachShowingIsFreshAndNothingSurvives()
    {
        QWidget owner;
        owner.show();
        // Counted with the owner already shown, so that its own appearance doesn't alter the
        // numbers compared later.
        const qsizetype topLevels = QApplication::topLevelWidgets().size();
        const qsizetype children = owner.findChildren<QObject*>().size();

        QPointer<TForm2> first;
        QPointer<QLabel> firstLabel;
        ShowAbout(&owner, [&](TForm2* Dlg) {
            first = Dlg;
            firstLabel = Child<QLabel>(Dlg, "LightLabel1");
            SendEnter(firstLabel);
            Child<QLabel>(Dlg, "Label1")->setText("changed");
            Dlg->accept();
        });
        QVERIFY(first.isNull());
        QVERIFY(firstLabel.isNull());
        QCOMPARE(QApplication::topLevelWidgets().size(), topLevels);
        // The count is recursive: a dialog still parented to the owner would add itself and its
        // controls.
        QCOMPARE(owner.findChildren<QObject*>().size(), children);

        bool secondRan = false;
        const int result = ShowAbout(&owner, [&](TForm2* Dlg) {
            QVERIFY(first.isNull());
            QCOMPARE(Child<QLabel>(Dlg, "Label1")->text(), "Version 1.04");
            QVERIFY(!ShowsUnderlined(Child<QLabel>(Dlg, "LightLabel1")));
            secondRan = true;
            Dlg->accept();
        });
        QVERIFY(secondRan);
        QCOMPARE(result, int(QDialog::Accepted));
        QCOMPARE(QApplication::topLevelWidgets().size(), topLevels);
        QCOMPARE(owner.findChildren<QObject*>().size(), children);
    }
};

QTEST_MAIN(tst_Unit2)
#include "tst_Unit2.moc"
