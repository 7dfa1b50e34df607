/*
 * Checks a label that opens a link when clicked and changes its look on hover, press and leave.
 * makeLabel() gives it three looks that are easy to tell apart, LookOf() reduces what shows to one
 * letter, and record() logs each event with the letter showing at that moment. No link reaches a
 * browser: initTestCase() routes the URL schemes to Catcher, and the tests read its list.
 * eventTable() sends events straight to the label, while realPointer() moves the pointer over the
 * window and leaves it to Qt to work out enter and leave.
 */
#include "components/LtLabel.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QEnterEvent>
#include <QMetaProperty>
#include <QPointer>
#include <QStringList>
#include <QTest>
#include <QUrl>
#include <memory>

using namespace verandel;

namespace {

// A scheme used by a test link has to be listed here, or the link would go to the desktop's own
// program instead of Catcher.
const QStringList Schemes{"http", "https", "mailto", "file"};

// Three looks that differ in background, text colour and font.
const QColor DefaultBg(Qt::white);
const QColor LightBg(Qt::yellow);
const QColor ClickBg(Qt::cyan);

// Starts from the default font and sets just underline and italic, so building the same look twice
// gives equal values, which Shows() relies on.
TLookFont MakeFont(const QColor& Color, bool Underline, bool Italic)
{
    TLookFont f{QFont(), Color};
    f.Font.setUnderline(Underline);
    f.Font.setItalic(Italic);
    return f;
}

// Fonts only once the application exists.
TLookFont DefaultLook()
{
    return MakeFont(Qt::blue, false, false);
}
TLookFont LightLook()
{
    return MakeFont(Qt::darkBlue, true, false);
}
TLookFont ClickLook()
{
    return MakeFont(Qt::red, false, true);
}

// All four parts have to match, so a look applied by half fits none of them. The fill flag is one
// of them because a child widget does not paint its Window colour without it.
bool Shows(const QLabel& Label, const QColor& Bg, const TLookFont& Font)
{
    return Label.autoFillBackground() && Label.palette().color(QPalette::Window) == Bg
        && Label.palette().color(QPalette::WindowText) == Font.Color && Label.font() == Font.Font;
}

// 'D' default, 'H' light (hover), 'C' click, '?' anything else.
char LookOf(const TLightLabel& Label)
{
    if (Shows(Label, DefaultBg, DefaultLook()))
        return 'D';
    if (Shows(Label, LightBg, LightLook()))
        return 'H';
    if (Shows(Label, ClickBg, ClickLook()))
        return 'C';
    // For instance the light background with the default font, or colours that a test has set
    // itself; such tests call Shows() directly.
    return '?';
}

// Goes to the widget without the window system, so the real pointer position plays no part.
// sendEvent() returns after the event is handled, which lets the event live on the stack and the
// caller read the look at once.
void SendEnter(QWidget* W)
{
    const QPointF p(W->width() / 2.0, W->height() / 2.0);
    QEnterEvent ev(p, p, W->mapToGlobal(p));
    QCoreApplication::sendEvent(W, &ev);
}

void SendLeave(QWidget* W)
{
    QEvent ev(QEvent::Leave);
    QCoreApplication::sendEvent(W, &ev);
}

QPoint Inside(QWidget* W)
{
    return W->rect().center();
}
QPoint Outside(QWidget* W)
{
    // In the widget's own coordinates, 20 pixels past its size: (170, 40) for the 150 by 20 label
    // of makeLabel().
    return QPoint(W->width() + 20, W->height() + 20);
}

} // namespace

// Receives every link the desktop is asked to open.
class LinkCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> Urls;
    // Runs after the URL is stored; makeLabel() uses it to log the look that shows while a link is
    // being opened. May be empty.
    std::function<void()> OnOpen;

public slots:
    // Found by its name through setUrlHandler(), so it has to stay a slot named Open that takes
    // one QUrl.
    void Open(const QUrl& Url)
    {
        Urls.append(Url);
        if (OnOpen)
            OnOpen();
    }
};

class tst_LtLabel : public QObject {
    Q_OBJECT

    LinkCatcher Catcher;
    std::unique_ptr<QWidget> Window;
    // Turns null by itself when the label is deleted, which clickHandlerMayDeleteTheLabel()
    // checks.
    QPointer<TLightLabel> Label;
    // One entry per event, the event letter followed by the look letter: eH is an enter with the
    // hover look already showing.
    QStringList Log;

    // A label on a shown window with the three test looks, recording its events and the look
    // that shows at each of them.
    TLightLabel* makeLabel()
    {
        Window = std::make_unique<QWidget>();
        Window->resize(200, 60);
        // Window owns the label, so resetting Window in cleanup() deletes both.
        auto* label = new TLightLabel(Window.get());
        label->setGeometry(10, 10, 150, 20);
        label->setText("link");
        label->SetLightColor(LightBg);
        label->SetLightFont(LightLook());
        label->SetClickColor(ClickBg);
        label->SetClickFont(ClickLook());
        // The default look shows as soon as it is set, so after these two calls the label stands
        // at 'D' without any event.
        label->SetDefaultColor(DefaultBg);
        label->SetDefaultFont(DefaultLook());
        label->SetJumpType(TLightLabel::jtHome);
        label->SetJumpTo("https://example.org/home/");
        Label = label;
        // init() does not clear the log, so it is done here, before a handler can write to it.
        Log.clear();
        label->OnMouseEnter = [this](QObject* S) { record(S, 'e'); };
        label->OnMouseLeave = [this](QObject* S) { record(S, 'l'); };
        label->OnClick = [this](QObject* S) { record(S, 'c'); };
        // The catcher knows no sender, so the label itself is passed; the sender check in record()
        // therefore only tells something for e, l and c.
        Catcher.OnOpen = [this] { record(Label, 'j'); };
        Window->show();
        return label;
    }

    void record(QObject* Sender, char What)
    {
        // A failed QVERIFY returns from this helper alone: the test is marked as failed and the
        // entry is missing from the log, but the event goes on.
        QVERIFY(Sender == Label);
        Log << QString(QChar(What)) + QChar(LookOf(*Label));
    }

private slots:
    void initTestCase()
    {
        // These handlers hold for the whole process, so they are set once and removed in
        // cleanupTestCase().
        for (const QString& s : Schemes)
            QDesktopServices::setUrlHandler(s, &Catcher, "Open");
    }

    void cleanupTestCase()
    {
        for (const QString& s : Schemes)
            QDesktopServices::unsetUrlHandler(s);
    }

    void init()
    {
        Catcher.Urls.clear();
        Catcher.OnOpen = nullptr;
    }

    void cleanup()
    {
        // OnOpen uses the label through record(), so it is dropped before the label is deleted.
        Catcher.OnOpen = nullptr;
        Window.reset();
    }

    void newLabelShowsDefaultLook()
    {
        QWidget w;
        TLightLabel label(&w);
        // Taken from the label's palette and not fixed, so the test does not depend on the
        // desktop's colours.
        const QColor btnFace = label.palette().color(QPalette::Button);

        QCOMPARE(label.JumpType(), TLightLabel::jtCust);
        QVERIFY(label.JumpTo().isEmpty());
        QVERIFY(label.LightEnabled() && label.DefaultEnabled() && label.ClickEnabled());
        QVERIFY(!label.OnMouseEnter && !label.OnMouseLeave);

        // All three looks start with the same background. Hover differs from the default look by
        // its underline and the click look by its red text.
        QCOMPARE(label.LightColor(), btnFace);
        QCOMPARE(label.LightFont().Color, QColor(Qt::blue));
        QVERIFY(label.LightFont().Font.underline());
        QCOMPARE(label.DefaultColor(), btnFace);
        QCOMPARE(label.DefaultFont().Color, QColor(Qt::blue));
        QVERIFY(!label.DefaultFont().Font.underline());
        QCOMPARE(label.ClickColor(), btnFace);
        QCOMPARE(label.ClickFont().Color, QColor(Qt::red));
        QVERIFY(!label.ClickFont().Font.underline());

        // The default look is on from the start, with no setter called and no event sent.
        QVERIFY(Shows(label, btnFace, label.DefaultFont()));
    }

    // Each row: a run of events on a label with one enable switch off (or none), the look after
    // each event, and the log of events with the look showing when each fired
    // (e enter, l leave, j link opened, c OnClick).
    // Events: E enter, L leave, P/R/M press left/right/middle over the label,
    // u/r/m release left/right/middle over it, o release left off it.
    void eventTable_data()
    {
        QTest::addColumn<QString>("off");
        QTest::addColumn<QString>("events");
        QTest::addColumn<QString>("looks");
        QTest::addColumn<QString>("log");

        // The first index of expect chooses the switch that is off, the second chooses looks (0)
        // or log (1).
        struct Scenario {
            const char* name;
            const char* events;
            // looks and log with: nothing off, light off, default off, click off
            const char* expect[4][2];
        };
        // Take click with nothing off, EPuL: enter shows H and logs eH, press shows C and logs
        // nothing, release opens the link and calls OnClick while C still shows (jC cC) and then
        // goes to H, leave shows D and logs lD. That makes HCHD. A look that is switched off is
        // not applied on enter, press or leave, and the one before it stays: hover with the
        // default look off gives HH, not HD.
        const Scenario scenarios[] = {
            {"hover", "EL", {{"HD", "eH lD"}, {"DD", "eD lD"}, {"HH", "eH lH"}, {"HD", "eH lD"}}},
            {"click",
             "EPuL",
             {{"HCHD", "eH jC cC lD"}, {"DCHD", "eD jC cC lD"}, {"HCHH", "eH jC cC lH"}, {"HHHD", "eH jH cH lD"}}},
            {"drag off", "EPLo", {{"HCDD", "eH lD"}, {"DCDD", "eD lD"}, {"HCCD", "eH lC"}, {"HHDD", "eH lD"}}},
            {"right button", "ERrL", {{"HCHD", "eH lD"}, {"DCHD", "eD lD"}, {"HCHH", "eH lH"}, {"HHHD", "eH lD"}}},
            {"middle button", "EMmL", {{"HCHD", "eH lD"}, {"DCHD", "eD lD"}, {"HCHH", "eH lH"}, {"HHHD", "eH lD"}}},
            {"press from outside", "Po", {{"CD", ""}, {"CD", ""}, {"CD", ""}, {"DD", ""}}},
            {"second click",
             "EPuPuL",
             {{"HCHCHD", "eH jC cC jC cC lD"},
              {"DCHCHD", "eD jC cC jC cC lD"},
              {"HCHCHH", "eH jC cC jC cC lH"},
              {"HHHHHD", "eH jH cH jH cH lD"}}},
        };
        // Must keep the order of the first index of expect, or the switches would be paired with
        // the wrong results.
        const char* offs[] = {"none", "light", "default", "click"};
        for (const Scenario& s : scenarios)
            for (int i = 0; i < 4; ++i)
                QTest::addRow("%s, %s off", s.name, offs[i]) << offs[i] << s.events << s.expect[i][0] << s.expect[i][1];
    }

    void eventTable()
    {
        QFETCH(QString, off);
        QFETCH(QString, events);
        QFETCH(QString, looks);
        QFETCH(QString, log);

        TLightLabel* label = makeLabel();
        QCOMPARE(LookOf(*label), 'D');
        // At most one switch goes off, and only after the default look is on, so the row with the
        // default look off starts at D too.
        label->SetLightEnabled(off != "light");
        label->SetDefaultEnabled(off != "default");
        label->SetClickEnabled(off != "click");

        QString seen;
        for (QChar ev : events) {
            switch (ev.toLatin1()) {
            case 'E':
                SendEnter(label);
                break;
            case 'L':
                SendLeave(label);
                break;
            case 'P':
                QTest::mousePress(label, Qt::LeftButton, {}, Inside(label));
                break;
            case 'R':
                // Right and middle buttons bring up the click look, but their release neither
                // opens the link nor calls OnClick: ERrL logs just eH lD.
                QTest::mousePress(label, Qt::RightButton, {}, Inside(label));
                break;
            case 'M':
                QTest::mousePress(label, Qt::MiddleButton, {}, Inside(label));
                break;
            case 'u':
                QTest::mouseRelease(label, Qt::LeftButton, {}, Inside(label));
                break;
            case 'r':
                QTest::mouseRelease(label, Qt::RightButton, {}, Inside(label));
                break;
            case 'm':
                QTest::mouseRelease(label, Qt::MiddleButton, {}, Inside(label));
                break;
            case 'o':
                // A release off the label opens nothing and puts the default look back even when
                // that look is switched off: drag off then reads HCCD.
                QTest::mouseRelease(label, Qt::LeftButton, {}, Outside(label));
                break;
            }
            // Read after the event is done, whereas Log holds the look during it. A left release
            // adds H here but jC cC to the log.
            seen += QChar(LookOf(*label));
        }
        QCOMPARE(seen, looks);
        QCOMPARE(Log.join(' '), log);
        // The j entries in the log already give the number of links; this checks where they lead.
        for (const QUrl& url : Catcher.Urls)
            QCOMPARE(url, QUrl("https://example.org/home/"));
    }

    // The pointer as the window system moves it: enter and leave come from the window, and
    // none arrives while a button is held.
    void realPointer_data()
    {
        QTest::addColumn<QString>("off");
        QTest::addColumn<QString>("moves");
        QTest::addColumn<QChar>("look");
        QTest::addColumn<int>("opened");
        // i move inside, o move outside, P/u press/release left, d double click.
        QTest::newRow("click") << "none"
                               << "iPu" << QChar('H') << 1;
        // One link for the pair of clicks, unlike the second click row of eventTable(), where two
        // single clicks open it twice.
        QTest::newRow("double click opens once") << "none"
                                                 << "id" << QChar('H') << 1;
        QTest::newRow("drag off") << "none"
                                  << "iPou" << QChar('D') << 0;
        QTest::newRow("drag off, default look off") << "default"
                                                    << "iPou" << QChar('D') << 0;
        // The pointer is back over the label at the release, so it counts as a click and ends in
        // the hover look.
        QTest::newRow("drag off and back") << "default"
                                           << "iPoiu" << QChar('H') << 1;
    }
    void realPointer()
    {
        QFETCH(QString, off);
        QFETCH(QString, moves);
        QFETCH(QChar, look);
        QFETCH(int, opened);
        TLightLabel* label = makeLabel();
        label->SetDefaultEnabled(off != "default");
        QVERIFY(QTest::qWaitForWindowExposed(Window.get()));
        // Null until the native window exists, so it is fetched after the window has been shown.
        QWindow* window = Window->windowHandle();
        // In window coordinates: the label's centre (74, 9) plus its position (10, 10) gives (84,
        // 19).
        const QPoint inside = label->mapTo(Window.get(), Inside(label));
        const QPoint outside(Window->width() - 5, Window->height() - 5);
        QVERIFY(!label->geometry().contains(outside));
        // Starts off the label, so that the first i crosses its edge and causes an enter. Presses
        // and releases happen wherever the last move ended.
        QPoint at = outside;
        QTest::mouseMove(window, at);
        for (QChar m : moves) {
            switch (m.toLatin1()) {
            case 'i':
                QTest::mouseMove(window, at = inside);
                break;
            case 'o':
                QTest::mouseMove(window, at = outside);
                break;
            case 'P':
                QTest::mousePress(window, Qt::LeftButton, {}, at);
                break;
            case 'u':
                QTest::mouseRelease(window, Qt::LeftButton, {}, at);
                break;
            case 'd':
                QTest::mouseDClick(window, Qt::LeftButton, {}, at);
                break;
            }
        }
        QCOMPARE(QChar(LookOf(*label)), look);
        QCOMPARE(Catcher.Urls.size(), opened);
    }

    void defaultSettersShowAtOnceWhileEnabled_data()
    {
        QTest::addColumn<bool>("defaultEnabled");
        QTest::newRow("enabled") << true;
        QTest::newRow("disabled") << false;
    }

    void defaultSettersShowAtOnceWhileEnabled()
    {
        QFETCH(bool, defaultEnabled);
        TLightLabel* label = makeLabel();
        label->SetDefaultEnabled(defaultEnabled);
        // With the hover look on, a default setter that shows at once can be seen to change
        // something.
        SendEnter(label);
        QCOMPARE(LookOf(*label), 'H');

        // The same colour again changes nothing even while enabled.
        label->SetDefaultColor(DefaultBg);
        QCOMPARE(LookOf(*label), 'H');

        const QColor newBg(Qt::green);
        label->SetDefaultColor(newBg);
        QCOMPARE(label->DefaultColor(), newBg);
        // Enabled, the new background replaces the hover one while the light font stays: green
        // with the light font. Disabled, yellow stays.
        QVERIFY(Shows(*label, defaultEnabled ? newBg : LightBg, LightLook()));

        const TLookFont newFont = MakeFont(Qt::magenta, false, true);
        label->SetDefaultFont(newFont);
        QCOMPARE(label->DefaultFont(), newFont);
        if (defaultEnabled)
            QVERIFY(Shows(*label, newBg, newFont)); // background stays as set, font replaced
        else
            QCOMPARE(LookOf(*label), 'H');

        // Values set while the default look was disabled are kept, and show on the first leave
        // after it is enabled.
        label->SetDefaultEnabled(true);
        SendLeave(label);
        QVERIFY(Shows(*label, newBg, newFont));
    }

    void otherSettersWaitForTheNextLook()
    {
        TLightLabel* label = makeLabel();
        SendEnter(label);
        QCOMPARE(LookOf(*label), 'H');

        const QColor newLightBg(Qt::gray);
        const TLookFont newLightFont = MakeFont(Qt::darkGreen, true, true);
        const QColor newClickBg(Qt::darkYellow);
        const TLookFont newClickFont = MakeFont(Qt::darkRed, true, false);
        label->SetLightColor(newLightBg);
        label->SetLightFont(newLightFont);
        label->SetClickColor(newClickBg);
        label->SetClickFont(newClickFont);
        label->SetJumpType(TLightLabel::jtNone);
        // The light setters have only stored their values; the hover look on display is still the
        // old one.
        QCOMPARE(LookOf(*label), 'H');

        // The right button is enough to bring up the click look. Its release then applies the
        // light look afresh, now with the new values.
        QTest::mousePress(label, Qt::RightButton, {}, Inside(label));
        QVERIFY(Shows(*label, newClickBg, newClickFont));
        QTest::mouseRelease(label, Qt::RightButton, {}, Inside(label));
        QVERIFY(Shows(*label, newLightBg, newLightFont));

        SendLeave(label);
        SendEnter(label);
        QVERIFY(Shows(*label, newLightBg, newLightFont));
    }

    void lookFontsAreTheLabelsOwn()
    {
        TLightLabel* label = makeLabel();
        QFont other("Serif");
        other.setPixelSize(30);
        // Changes the font on display but none of the stored looks, so the next enter shows the
        // hover look in full again.
        label->setFont(other);
        QCOMPARE(label->DefaultFont(), DefaultLook());
        QCOMPARE(label->LightFont(), LightLook());
        QCOMPARE(label->ClickFont(), ClickLook());
        SendEnter(label);
        QCOMPARE(LookOf(*label), 'H');
    }

    // A click with each jump type: the links opened, in order, and OnClick after them.
    void jumpTypes_data()
    {
        QTest::addColumn<TLightLabel::TJumpType>("type");
        QTest::addColumn<QString>("jumpTo");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QStringList>("opened");

        // A custom target without a scheme is looked up in the application's folder: readme.txt
        // becomes a file URL below appDir.
        const QString appDir = QCoreApplication::applicationDirPath();
        QTest::newRow("home") << TLightLabel::jtHome << "https://example.org/v/"
                              << "x" << QStringList{"https://example.org/v/"};
        QTest::newRow("home, empty") << TLightLabel::jtHome << ""
                                     << "x" << QStringList{};
        QTest::newRow("cust") << TLightLabel::jtCust << "http://example.org/a?b=1#c"
                              << "x" << QStringList{"http://example.org/a?b=1#c"};
        QTest::newRow("cust, relative") << TLightLabel::jtCust << "readme.txt"
                                        << "x" << QStringList{QUrl::fromLocalFile(appDir + "/readme.txt").toString()};
        QTest::newRow("mail") << TLightLabel::jtMail << "someone@example.org"
                              << "x" << QStringList{"mailto:someone@example.org"};
        // An empty address opens nothing at all, not a bare mailto: link.
        QTest::newRow("mail, empty") << TLightLabel::jtMail << ""
                                     << "x" << QStringList{};
        QTest::newRow("file, windows path") << TLightLabel::jtFile << "C:\\movies\\a b.amc"
                                            << "x" << QStringList{"file:///C:\\movies\\a b.amc"};
        QTest::newRow("file, unix path") << TLightLabel::jtFile << "/home/u/ムービー.amc"
                                         << "x" << QStringList{"file:///home/u/ムービー.amc"};
        // This type opens the label's text and pays no heed to JumpTo: an empty caption opens
        // nothing even when JumpTo is filled.
        QTest::newRow("caption") << TLightLabel::jtCaption << "https://example.org/ignored"
                                 << "https://example.org/caption" << QStringList{"https://example.org/caption"};
        QTest::newRow("caption, no target") << TLightLabel::jtCaption << ""
                                            << "mailto:a@example.org" << QStringList{"mailto:a@example.org"};
        QTest::newRow("caption, empty") << TLightLabel::jtCaption << "https://example.org/ignored"
                                        << "" << QStringList{};
        QTest::newRow("none") << TLightLabel::jtNone << "https://example.org/"
                              << "https://example.org/c" << QStringList{};
    }

    void jumpTypes()
    {
        QFETCH(TLightLabel::TJumpType, type);
        QFETCH(QString, jumpTo);
        QFETCH(QString, caption);
        QFETCH(QStringList, opened);

        TLightLabel* label = makeLabel();
        label->SetJumpType(type);
        label->SetJumpTo(jumpTo);
        label->setText(caption);
        QTest::mouseClick(label, Qt::LeftButton, {}, Inside(label));

        // QUrl keeps a backslash percent-encoded.
        QStringList got;
        // Puts the backslash back so that the Windows path can be compared as the table has it.
        // PrettyDecoded already leaves spaces and Japanese characters readable.
        for (const QUrl& url : Catcher.Urls)
            got << url.toString(QUrl::PrettyDecoded).replace("%5C", "\\");
        QCOMPARE(got, opened);
        // One jC for each link expected, then a single cC: OnClick is called even when nothing was
        // opened, as with jtNone.
        QStringList expectedLog(opened.size(), "jC");
        expectedLog << "cC";
        QCOMPARE(Log, expectedLog);
    }

    void fileLinksNameTheFile()
    {
        TLightLabel* label = makeLabel();
        label->SetJumpType(TLightLabel::jtFile);
        label->SetJumpTo("/tmp/dir/a b.amc");
        // Jump() opens the link without a click, so no mouse event is needed here.
        label->Jump();
        label->SetJumpTo("C:\\dir\\a.amc");
        label->Jump();
        QCOMPARE(Catcher.Urls.size(), 2);
        QCOMPARE(Catcher.Urls[0].scheme(), "file");
        QVERIFY(Catcher.Urls[0].host().isEmpty());
        QCOMPARE(Catcher.Urls[0].toLocalFile(), "/tmp/dir/a b.amc");
        // path() returns decoded text, so the backslashes show as typed. The drive letter stays in
        // the path, behind a slash.
        QCOMPARE(Catcher.Urls[1].path(), "/C:\\dir\\a.amc");
    }

    void clickHandlerMayDeleteTheLabel()
    {
        TLightLabel* label = makeLabel();
        // The label is deleted in the middle of handling its own release, so it must not touch its
        // members once OnClick returns. The link was opened before that, hence the one URL below.
        label->OnClick = [](QObject* S) { delete S; };
        QTest::mouseClick(label, Qt::LeftButton, {}, Inside(label));
        QVERIFY(Label.isNull());
        QCOMPARE(Catcher.Urls.size(), 1);
    }

    void publishedProperties()
    {
        const QMetaObject& mo = TLightLabel::staticMetaObject;
        QStringList names;
        // Starting at propertyOffset() leaves out the properties inherited from QLabel and its
        // bases.
        for (int i = mo.propertyOffset(); i < mo.propertyCount(); ++i)
            names << mo.property(i).name();
        // The lists are compared item by item, so the order of declaration counts as well as the
        // names.
        QCOMPARE(names,
                 (QStringList{"LightColor", "LightFont", "LightEnabled", "DefaultColor", "DefaultFont",
                              "DefaultEnabled", "ClickColor", "ClickFont", "ClickEnabled", "JumpType", "JumpTo"}));

        TLightLabel* label = makeLabel();
        // An enum property can be written by the name of a value or by its number; both have to
        // arrive as the same type.
        QVERIFY(label->setProperty("JumpType", "jtMail"));
        QCOMPARE(label->JumpType(), TLightLabel::jtMail);
        QVERIFY(label->setProperty("JumpType", int(TLightLabel::jtFile)));
        QCOMPARE(label->property("JumpType").value<TLightLabel::TJumpType>(), TLightLabel::jtFile);
        QVERIFY(label->setProperty("JumpTo", "x@example.org"));
        QCOMPARE(label->JumpTo(), "x@example.org");
        QVERIFY(label->setProperty("LightEnabled", false));
        QVERIFY(!label->LightEnabled());

        // Writing through the property goes through the setter and shows at once.
        const TLookFont f = MakeFont(Qt::darkCyan, true, true);
        // TLookFont is not a type QVariant knows by itself, so it is wrapped with fromValue().
        QVERIFY(label->setProperty("DefaultFont", QVariant::fromValue(f)));
        QVERIFY(Shows(*label, DefaultBg, f));
        QCOMPARE(label->property("DefaultFont").value<TLookFont>(), f);
        QVERIFY(label->setProperty("DefaultColor", QColor(Qt::black)));
        // The font written just before stays when the colour changes.
        QVERIFY(Shows(*label, Qt::black, f));
    }
};

// The moc output included below also serves LinkCatcher, whose slot is looked up by name at run
// time.
QTEST_MAIN(tst_LtLabel)
#include "tst_LtLabel.moc"
