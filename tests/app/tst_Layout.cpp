// The forms at their design size with the installed Japanese gothic: nothing overlaps, no text
// is cut, the group boxes hold their children below the title.
#include "app/Unit1.h"
#include "platform/ProgramStyle.h"
#include "app/Unit2.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOption>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace verandel;

namespace {

// The name used in fault messages. A widget without an object name shows as its class with its
// parent's name in brackets, so an unnamed widget passed here must have a parent.
QString Name(const QWidget* w)
{
    return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) + QLatin1Char('(')
            + w->parentWidget()->objectName() + QLatin1Char(')')
                                     : w->objectName();
}

// Qt's own inner parts (scroll areas, tab widgets) are laid out by Qt.
bool Ours(const QWidget* w)
{
    return !w->objectName().startsWith(QLatin1String("qt_"));
}

// Direct children that take up room in the parent. Dialogs and popups are windows of their own and
// are left out. isHidden() is true for a tab page that is not current, so its contents are not
// reached either.
QList<QWidget*> ShownChildren(const QWidget* parent)
{
    QList<QWidget*> shown;
    for (QWidget* w : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!w->isWindow() && !w->isHidden())
            shown.append(w);
    return shown;
}

// Walks down from the root, each widget before its children. A hidden widget ends the walk on its
// branch, which is why the tests have to bring each tab page to the front.
QList<QWidget*> ShownWidgets(QWidget* root)
{
    QList<QWidget*> all;
    for (QWidget* w : ShownChildren(root)) {
        all.append(w);
        all.append(ShownWidgets(w));
    }
    return all;
}

// Room for content: inside the frame, and for a group box below its title.
QRect Room(const QWidget* parent)
{
    return qobject_cast<const QGroupBox*>(parent) ? parent->contentsRect() : parent->rect();
}

// Checks each parent, the root included, for children that leave its room and for siblings that
// overlap. All faults are collected, so one run shows every one of them.
QStringList Overlaps(QWidget* root)
{
    QStringList faults;
    const QList<QWidget*> parents = QList<QWidget*>{root} + ShownWidgets(root);
    for (QWidget* parent : parents) {
        QList<QWidget*> kids;
        for (QWidget* w : ShownChildren(parent))
            if (Ours(w))
                kids.append(w);
        // A child's geometry and the parent's room are both in the parent's coordinates, so they
        // compare directly.
        for (QWidget* w : kids)
            if (!Room(parent).contains(w->geometry()))
                faults << QStringLiteral("%1 leaves the room of %2").arg(Name(w), Name(parent));
        for (int i = 0; i < kids.size(); ++i)
            for (int j = i + 1; j < kids.size(); ++j) {
                // The rectangles are copies, so growing them moves no widget. A label covering x
                // 10 to 49 counts as 9 to 50: a button may start at 51, while another label, which
                // grows too, may not start before 52.
                QRect a = kids[i]->geometry(), b = kids[j]->geometry();
                // A label keeps a pixel of air to every neighbour.
                if (qobject_cast<QLabel*>(kids[i]))
                    a.adjust(-1, -1, 1, 1);
                if (qobject_cast<QLabel*>(kids[j]))
                    b.adjust(-1, -1, 1, 1);
                if (a.intersects(b))
                    faults << QStringLiteral("%1 overlaps %2").arg(Name(kids[i]), Name(kids[j]));
            }
    }
    return faults;
}

// The widget's preferred size for a text of its own fits within its size.
QString HintFault(const QWidget* w, const QString& text)
{
    // A widget without text, such as a label that shows a picture, passes whatever its size.
    const QSize hint = w->sizeHint();
    if (text.isEmpty() || (hint.width() <= w->width() && hint.height() <= w->height()))
        return QString();
    return QStringLiteral("%1: '%2' needs %3x%4, has %5x%6")
        .arg(Name(w), text)
        .arg(hint.width())
        .arg(hint.height())
        .arg(w->width())
        .arg(w->height());
}

// Picks the measurement by the widget's class and returns an empty string when the text fits.
// Classes not named here, such as QComboBox, also give an empty string, so no fault does not mean
// the widget was measured.
QString TextFault(QWidget* w)
{
    const QFontMetrics fm = w->fontMetrics();
    const auto cut = [&](const QString& what) { return QStringLiteral("%1: %2").arg(Name(w), what); };
    if (auto* label = qobject_cast<QLabel*>(w)) {
        return HintFault(w, label->text());
    } else if (qobject_cast<QPushButton*>(w) || qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w)) {
        // The style's room for the content against the text and icon it holds.
        auto* button = static_cast<QAbstractButton*>(w);
        // The buttons' own initStyleOption() is protected, so the fields the style needs are
        // filled in by hand.
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        option.icon = button->icon();
        option.iconSize = button->iconSize();
        // The contents of a check box or radio button leave out its indicator, so the text is held
        // against the room that is really left for it.
        const QStyle::SubElement element = qobject_cast<QPushButton*>(w) ? QStyle::SE_PushButtonContents
            : qobject_cast<QCheckBox*>(w)                                ? QStyle::SE_CheckBoxContents
                                                                         : QStyle::SE_RadioButtonContents;
        const QRect room = button->style()->subElementRect(element, &option, button);
        // An icon adds its width, and 4 pixels of gap if there is text beside it. Text of 40x14
        // with a 16x16 icon needs 60x16, and the icon without text needs a width of 16.
        QSize needed(fm.horizontalAdvance(button->text()), fm.height());
        if (!button->icon().isNull())
            needed = QSize(needed.width() + button->iconSize().width() + (button->text().isEmpty() ? 0 : 4),
                           qMax(needed.height(), button->iconSize().height()));
        if (needed.width() > room.width() || needed.height() > room.height())
            return cut(QStringLiteral("'%1' needs %2x%3, has %4x%5")
                           .arg(button->text())
                           .arg(needed.width())
                           .arg(needed.height())
                           .arg(room.width())
                           .arg(room.height()));
    } else if (auto* button = qobject_cast<QToolButton*>(w)) {
        return HintFault(w, button->text());
    } else if (auto* box = qobject_cast<QGroupBox*>(w)) {
        QStyleOptionGroupBox option;
        option.initFrom(box);
        option.text = box->title();
        option.lineWidth = 1;
        // Both parts are named because the check below needs the title and the frame and compares
        // their positions.
        option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        const QRect title = box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);
        const QRect frame = box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxFrame, box);
        if (title.width() < fm.horizontalAdvance(box->title()) || title.height() < fm.height()
            || !box->rect().contains(title))
            return cut(QStringLiteral("title '%1' does not fit").arg(box->title()));
        // The title sits in the frame's top edge, not above it.
        if (frame.top() < title.top() || frame.top() > title.bottom())
            return cut(QStringLiteral("title '%1' floats off the frame").arg(box->title()));
    } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        // The frame takes its width at the top and at the bottom: an edit 20 pixels high with a
        // frame of 2 leaves 16 for the line.
        if (edit->height() - 2 * edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edit) < fm.height())
            return cut(QStringLiteral("a line of text does not fit its height %1").arg(edit->height()));
    }
    return QString();
}

QStringList TextFaults(QWidget* root)
{
    QStringList faults;
    for (QWidget* w : QList<QWidget*>{root} + ShownWidgets(root))
        if (const QString fault = TextFault(w); !fault.isEmpty())
            faults << fault;
    return faults;
}

// Looks through all levels below the root. A missing name or a wrong type ends the program, so
// callers use the pointer without a check.
template <class T>
T* Find(QWidget* root, const char* name)
{
    T* w = root->findChild<T*>(QString::fromLatin1(name));
    if (!w)
        qFatal("no %s", name);
    return w;
}

} // namespace

class tst_Layout : public QObject {
    Q_OBJECT

    QTemporaryDir Dir;

    // Sizes are final only once the window is shown, so the tests measure a form from here. The
    // ini path lies in the temporary folder and is the same for every form of the run.
    std::unique_ptr<TMainForm> ShownForm()
    {
        auto form = std::make_unique<TMainForm>(nullptr, Dir.filePath(QStringLiteral("layout.ini")));
        form->show();
        // QVERIFY returns without a value and so cannot stand in a function that returns one,
        // hence qFatal.
        if (!QTest::qWaitForWindowExposed(form.get()))
            qFatal("the main window was not shown");
        return form;
    }

private slots:
    void initTestCase()
    {
        // The name and the style are set before the first form is built, so each form is measured
        // in the program's style.
        QApplication::setApplicationDisplayName(QStringLiteral("Verandel"));
        UseProgramStyle();
        QVERIFY(Dir.isValid());
    }

    void mainWindowPages_data()
    {
        QTest::addColumn<int>("page");
        QTest::newRow("コピー作成") << 0;
        QTest::newRow("直接作成") << 1;
    }

    void mainWindowPages()
    {
        QFETCH(int, page);
        auto form = ShownForm();
        auto* tabs = Find<QTabWidget>(form.get(), "pgc_page");
        QTabBar* bar = tabs->tabBar();
        // The comparison after the click matters: if the page had not changed, the walk would skip
        // the wanted page as hidden and measure the other one again.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(page).center());
        QCOMPARE(tabs->currentIndex(), page);

        // The design's client size, below the menu bar.
        QCOMPARE(Find<QWidget>(form.get(), "centralwidget")->size(), QSize(458, 484));
        const QStringList overlaps = Overlaps(form.get());
        QVERIFY2(overlaps.isEmpty(), qPrintable(overlaps.join(QLatin1Char('\n'))));
        const QStringList cut = TextFaults(form.get());
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
    }

    void aboutBox()
    {
        // The owner is declared first, so the box is destroyed before it and is not deleted a
        // second time as its child.
        QWidget owner;
        TForm2 about(&owner);
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        QCOMPARE(about.size(), QSize(303, 143));
        const QStringList overlaps = Overlaps(&about);
        QVERIFY2(overlaps.isEmpty(), qPrintable(overlaps.join(QLatin1Char('\n'))));
        const QStringList cut = TextFaults(&about);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
    }

    // The rows of a history box's list leave room above and below their text.
    void dropDownRows()
    {
        auto form = ShownForm();
        for (const char* name : {"filename_history", "dltitle_history", "standby_history"}) {
            auto* box = Find<QComboBox>(form.get(), name);
            // The row is added because an empty list has no row to measure and would give -1. Its
            // text has letters that reach below the line as well as Japanese ones.
            box->addItem(QStringLiteral("gjpq テスト"));
            const int row = box->view()->sizeHintForRow(0);
            // The 4 pixels are for above and below together: text 15 pixels high needs a row of at
            // least 19.
            QVERIFY2(row >= box->fontMetrics().height() + 4,
                     qPrintable(QStringLiteral("%1: rows of %2 px").arg(QLatin1String(name)).arg(row)));
        }
    }
};

QTEST_MAIN(tst_Layout)
#include "tst_Layout.moc"
