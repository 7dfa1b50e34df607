// The forms at their design size with the installed Japanese gothic: nothing overlaps, no text
// is cut, the group boxes hold their children below the title.
#include "app/BatchForm.h"
#include "app/BatchModel.h"
#include "app/Unit1.h"
#include "app/Unit2.h"
#include "platform/widgets/DesignFont.h"
#include "platform/widgets/Dialogs.h"
#include "platform/movie/ProbeThread.h"
#include "platform/widgets/ProgramStyle.h"
#include "tests/support/NextModal.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFile>
#include <QFontInfo>
#include <QMap>
#include <QXmlStreamReader>
#include <QGlyphRun>
#include <QRawFont>
#include <QRegularExpression>
#include <QTextLayout>
#include <QHeaderView>
#include <QMessageBox>
#include <QScrollBar>
#include <QTableView>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QAbstractButton>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOption>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QScopeGuard>
#include <QToolButton>

using namespace verandel;

namespace {

QString Name(const QWidget* W)
{
    return W->objectName().isEmpty() ? QString::fromLatin1(W->metaObject()->className()) + QLatin1Char('(')
            + W->parentWidget()->objectName() + QLatin1Char(')')
                                     : W->objectName();
}

// Qt's own inner parts (scroll areas, tab widgets) are laid out by Qt.
bool Ours(const QWidget* W)
{
    return !W->objectName().startsWith(QLatin1String("qt_"));
}

QList<QWidget*> ShownChildren(const QWidget* Parent)
{
    QList<QWidget*> shown;
    for (QWidget* w : Parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!w->isWindow() && !w->isHidden())
            shown.append(w);
    return shown;
}

QList<QWidget*> ShownWidgets(QWidget* Root)
{
    QList<QWidget*> all;
    for (QWidget* w : ShownChildren(Root)) {
        all.append(w);
        all.append(ShownWidgets(w));
    }
    return all;
}

// Room for content: inside the frame, and for a group box below its title.
QRect Room(const QWidget* Parent)
{
    return qobject_cast<const QGroupBox*>(Parent) ? Parent->contentsRect() : Parent->rect();
}

QStringList Overlaps(QWidget* Root)
{
    QStringList faults;
    const QList<QWidget*> parents = QList<QWidget*>{Root} + ShownWidgets(Root);
    for (QWidget* parent : parents) {
        QList<QWidget*> kids;
        for (QWidget* w : ShownChildren(parent))
            if (Ours(w))
                kids.append(w);
        for (QWidget* w : kids)
            if (!Room(parent).contains(w->geometry()))
                faults << QStringLiteral("%1 leaves the room of %2").arg(Name(w), Name(parent));
        for (int i = 0; i < kids.size(); ++i)
            for (int j = i + 1; j < kids.size(); ++j) {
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
QString HintFault(const QWidget* W, const QString& Text)
{
    const QSize hint = W->sizeHint();
    if (Text.isEmpty() || (hint.width() <= W->width() && hint.height() <= W->height()))
        return QString();
    return QStringLiteral("%1: '%2' needs %3x%4, has %5x%6")
        .arg(Name(W), Text)
        .arg(hint.width())
        .arg(hint.height())
        .arg(W->width())
        .arg(W->height());
}

QString TextFault(QWidget* W)
{
    const QFontMetrics fm = W->fontMetrics();
    const auto cut = [&](const QString& What) { return QStringLiteral("%1: %2").arg(Name(W), What); };
    if (auto* label = qobject_cast<QLabel*>(W)) {
        // A label that wraps needs the height of its lines at its width.
        if (label->wordWrap() && !label->text().isEmpty()) {
            const int needed = label->heightForWidth(label->width());
            return needed <= label->height() ? QString()
                                             : cut(QStringLiteral("'%1' needs %2 px of height, has %3")
                                                       .arg(label->text())
                                                       .arg(needed)
                                                       .arg(label->height()));
        }
        return HintFault(W, label->text());
    } else if (qobject_cast<QPushButton*>(W) || qobject_cast<QCheckBox*>(W) || qobject_cast<QRadioButton*>(W)) {
        // The style's room for the content against the text and icon it holds.
        auto* button = static_cast<QAbstractButton*>(W);
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        option.icon = button->icon();
        option.iconSize = button->iconSize();
        const QStyle::SubElement element = qobject_cast<QPushButton*>(W) ? QStyle::SE_PushButtonContents
            : qobject_cast<QCheckBox*>(W)                                ? QStyle::SE_CheckBoxContents
                                                                         : QStyle::SE_RadioButtonContents;
        const QRect room = button->style()->subElementRect(element, &option, button);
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
    } else if (auto* button = qobject_cast<QToolButton*>(W)) {
        return HintFault(W, button->text());
    } else if (auto* box = qobject_cast<QGroupBox*>(W)) {
        QStyleOptionGroupBox option;
        option.initFrom(box);
        option.text = box->title();
        option.lineWidth = 1;
        option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        const QRect title = box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);
        const QRect frame = box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxFrame, box);
        if (title.width() < fm.horizontalAdvance(box->title()) || title.height() < fm.height()
            || !box->rect().contains(title))
            return cut(QStringLiteral("title '%1' does not fit").arg(box->title()));
        // The title sits in the frame's top edge, not above it.
        if (frame.top() < title.top() || frame.top() > title.bottom())
            return cut(QStringLiteral("title '%1' floats off the frame").arg(box->title()));
    } else if (auto* edit = qobject_cast<QLineEdit*>(W)) {
        // The edit field of a combo box has no frame of its own.
        const int frame =
            edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edit) : 0;
        if (edit->height() - 2 * frame < fm.height())
            return cut(QStringLiteral("a line of text does not fit its height %1").arg(edit->height()));
    }
    return QString();
}

QStringList TextFaults(QWidget* Root)
{
    QStringList faults;
    for (QWidget* w : QList<QWidget*>{Root} + ShownWidgets(Root))
        if (const QString fault = TextFault(w); !fault.isEmpty())
            faults << fault;
    return faults;
}

// Every widget shown of the window is in the design's font, as the window itself is: the family
// the design font resolves to, never a fixed-pitch one.
QStringList FontFaults(QWidget* Root)
{
    QStringList faults;
    const QFontInfo design(DesignFont(12));
    for (QWidget* w : QList<QWidget*>{Root} + ShownWidgets(Root)) {
        const QFontInfo used(w->font());
        if (used.family() != design.family() || used.fixedPitch())
            faults << QStringLiteral("%1: %2%3")
                          .arg(Name(w), used.family(),
                               used.fixedPitch() ? QStringLiteral(" (fixed pitch)") : QString());
    }
    return faults;
}

// Latin letters are drawn in the design font where it has them, else in a sans-serif stand-in:
// never in what an unconfigured system takes for a default (a serif).
QStringList LatinFaults(QWidget* Root)
{
    const QString design = QFontInfo(DesignFont(12)).family();
    QStringList faults;
    for (QWidget* w : QList<QWidget*>{Root} + ShownWidgets(Root)) {
        auto* button = qobject_cast<QAbstractButton*>(w);
        auto* label = qobject_cast<QLabel*>(w);
        const QString text = button ? button->text() : label ? label->text() : QString();
        if (!text.contains(QRegularExpression(QStringLiteral("[A-Za-z]"))))
            continue;
        QTextLayout layout(text, w->font());
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        for (const QGlyphRun& run : layout.glyphRuns()) {
            const QString family = run.rawFont().familyName();
            if (family.compare(design, Qt::CaseInsensitive) != 0
                && !LatinFamilies().contains(family, Qt::CaseInsensitive)
                && !DesignFamilies().contains(family, Qt::CaseInsensitive))
                faults << QStringLiteral("%1: '%2' in %3").arg(Name(w), text, family);
        }
    }
    return faults;
}

template <class T>
T* Find(QWidget* Root, const char* Name)
{
    T* w = Root->findChild<T*>(QString::fromLatin1(Name));
    if (!w)
        qFatal("no %s", Name);
    return w;
}

} // namespace

class tst_Layout : public QObject {
    Q_OBJECT

    QTemporaryDir Dir;

    std::unique_ptr<TMainForm> shownForm()
    {
        auto form = std::make_unique<TMainForm>(nullptr, Dir.filePath(QStringLiteral("layout.ini")));
        form->show();
        if (!QTest::qWaitForWindowExposed(form.get()))
            qFatal("the main window was not shown");
        return form;
    }

    // Checks the next dialog once it shows, then closes it (also after a failed check); Checked
    // says the check ran.
    void checkNextDialog(bool& Checked, const std::function<void(QWidget*)>& Check)
    {
        test::OnNextModal(this, [&Checked, Check](QWidget* Modal) {
            const auto close = qScopeGuard([&] {
                Checked = true;
                static_cast<QDialog*>(Modal)->done(QDialog::Rejected);
            });
            Check(Modal);
        });
    }

private slots:
    void initTestCase()
    {
        QApplication::setApplicationDisplayName(QStringLiteral("Verandel"));
        UseProgramStyle();
        QVERIFY(Dir.isValid());
        // Run again with only DejaVu and Droid's fallback font (tests/CMakeLists.txt): none of
        // the design's stand-ins, a Japanese font of other metrics and without Latin letters.
        if (qEnvironmentVariableIsSet("VERANDEL_FALLBACK_FONTS")) {
            for (const QString& family : DesignFamilies())
                QVERIFY2(!QFontDatabase::hasFamily(family), qPrintable(family));
            QVERIFY(QFontDatabase::hasFamily(QStringLiteral("Droid Sans Fallback")));
        }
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
        auto form = shownForm();
        auto* tabs = Find<QTabWidget>(form.get(), "pgc_page");
        QTabBar* bar = tabs->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(page).center());
        QCOMPARE(tabs->currentIndex(), page);

        // The design's client size, below the menu bar.
        QCOMPARE(Find<QWidget>(form.get(), "centralwidget")->size(), QSize(458, 484));
        const QStringList overlaps = Overlaps(form.get());
        QVERIFY2(overlaps.isEmpty(), qPrintable(overlaps.join(QLatin1Char('\n'))));
        const QStringList cut = TextFaults(form.get());
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
        const QStringList latin = LatinFaults(form.get());
        QVERIFY2(latin.isEmpty(), qPrintable(latin.join(QLatin1Char('\n'))));
    }

    // With the design's font (or a stand-in of its metrics) every control keeps its place in
    // the form's design (app/Unit1.ui; a label may be wider); only where the font is missing does
    // the form make room.
    void designKept()
    {
        if (qEnvironmentVariableIsSet("VERANDEL_FALLBACK_FONTS"))
            QSKIP("the design's font is not installed here");
        QFile ui(QStringLiteral(VERANDEL_FIXTURES "/../../app/Unit1.ui"));
        QVERIFY(ui.open(QIODevice::ReadOnly));
        QXmlStreamReader xml(&ui);
        QMap<QString, QRect> design;
        QString widget;
        while (!xml.atEnd()) {
            xml.readNext();
            if (!xml.isStartElement())
                continue;
            if (xml.name() == QLatin1String("widget"))
                widget = xml.attributes().value(QLatin1String("name")).toString();
            else if (xml.name() == QLatin1String("rect") && !widget.isEmpty()) {
                QRect r;
                while (xml.readNextStartElement()) {
                    const int v = xml.readElementText().toInt();
                    if (xml.name() == QLatin1String("x"))
                        r.moveLeft(v);
                    else if (xml.name() == QLatin1String("y"))
                        r.moveTop(v);
                    else if (xml.name() == QLatin1String("width"))
                        r.setWidth(v);
                    else if (xml.name() == QLatin1String("height"))
                        r.setHeight(v);
                }
                design[widget] = r;
                widget.clear();
            }
        }
        QVERIFY(design.size() > 30);
        auto form = shownForm();
        for (auto it = design.cbegin(); it != design.cend(); ++it) {
            // The window and its panels are laid out by the window's layout.
            if (it.key() == QLatin1String("MainForm") || it.key().startsWith(QLatin1String("Panel"))
                || it.key() == QLatin1String("pgc_page"))
                continue;
            auto* w = Find<QWidget>(form.get(), qPrintable(it.key()));
            if (qobject_cast<QLabel*>(w))
                QCOMPARE(w->pos(), it.value().topLeft());
            else
                QCOMPARE(w->geometry(), it.value());
        }
    }

    void aboutBox()
    {
        QWidget owner;
        TForm2 about(&owner);
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        QCOMPARE(about.size(), QSize(303, 143));
        const QStringList overlaps = Overlaps(&about);
        QVERIFY2(overlaps.isEmpty(), qPrintable(overlaps.join(QLatin1Char('\n'))));
        const QStringList cut = TextFaults(&about);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
        const QStringList latin = LatinFaults(&about);
        QVERIFY2(latin.isEmpty(), qPrintable(latin.join(QLatin1Char('\n'))));
    }

    // The design font is a proportional Japanese gothic, and the whole program's font.
    void oneFont()
    {
        const QFontInfo design(DesignFont(12));
        QVERIFY2(!design.fixedPitch(), qPrintable(design.family()));
        QCOMPARE(design.pixelSize(), 12);
        QCOMPARE(QFontInfo(QApplication::font()).family(), design.family());
        auto form = shownForm();
        const QStringList faults = FontFaults(form.get());
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
        // The family is the design's where any of its stand-ins is installed, else the system's.
        const QStringList families = DesignFamilies();
        QCOMPARE(families.constFirst(), QStringLiteral("ＭＳ Ｐゴシック"));
        QCOMPARE(ChooseFamily(
                     families, [](const QString& f) { return f == QLatin1String("IPAPGothic"); },
                     QStringLiteral("System UI")),
                 QStringLiteral("ＭＳ Ｐゴシック"));
        QCOMPARE(ChooseFamily(
                     families, [](const QString&) { return false; }, QStringLiteral("System UI")),
                 QStringLiteral("System UI"));
    }

    // The boxes the program shows: the design's font, nothing cut or overlapping.
    void messageBoxes_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("error") << "error";
        QTest::newRow("question") << "question";
        QTest::newRow("question to all") << "all";
    }
    void messageBoxes()
    {
        QFETCH(QString, kind);
        auto form = shownForm();
        bool checked = false;
        checkNextDialog(checked, [&](QWidget* Modal) {
            QVERIFY(qobject_cast<QMessageBox*>(Modal));
            const QStringList fonts = FontFaults(Modal);
            QVERIFY2(fonts.isEmpty(), qPrintable(fonts.join(QLatin1Char('\n'))));
            const QStringList cut = TextFaults(Modal);
            QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
            // "html" in the message, as the proportional font draws it: narrower than in a fixed pitch.
            auto* label = Modal->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
            QVERIFY(label && label->text().contains(QLatin1String("html")));
            const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
            QVERIFY(QFontInfo(label->font()).family() != QFontInfo(fixed).family());
        });
        const QString text = QStringLiteral("htmlディレクトリとezMovieの置き場所を同じドライブにしてください");
        if (kind == QLatin1String("error"))
            ShowMessage(form.get(), mtError, QStringLiteral("エラー"), text);
        else if (kind == QLatin1String("question"))
            AskYesNo(form.get(), QStringLiteral("確認"), text);
        else
            AskYesNoToAll(form.get(), QStringLiteral("ファイルの上書き確認"), text);
        QVERIFY(checked);
    }

    // Qt's file dialog, as the open buttons show it: the design's font too.
    void fileDialog()
    {
        auto form = shownForm();
        bool checked = false;
        checkNextDialog(checked, [&](QWidget* Modal) {
            QVERIFY(qobject_cast<QFileDialog*>(Modal));
            const QStringList fonts = FontFaults(Modal);
            QVERIFY2(fonts.isEmpty(), qPrintable(fonts.join(QLatin1Char('\n'))));
        });
        TOpenDialog dialog;
        dialog.Filter = QStringLiteral("ezmovieファイル(*.amc)");
        dialog.InitialDir = Dir.path();
        QVERIFY(!dialog.Execute(form.get()));
        QVERIFY(checked);
    }

    // The list of several movies at its own size: the design's font, every column a user edits and
    // 結果 within the list's width, without a sideways scroll; resized, the columns follow.
    void batchList()
    {
        QList<TBatchRow> rows;
        for (const char* name : {"first clip.amc", "second.amc", "a movie with a longer name.amc"}) {
            TBatchRow row;
            row.File = Dir.filePath(QString::fromUtf8(name));
            row.CopyName = QString::fromUtf8(name);
            row.Title = QStringLiteral("ダウンロードの題 ") + QString::fromUtf8(name);
            row.Standby = QStringLiteral("携帯に出るメッセージ ") + QString::fromUtf8(name);
            row.Size = {20104, true};
            rows << row;
        }
        TMakeInputs window;
        TProbeThread probes{QStringList()};
        QWidget owner;
        TBatchForm list(rows, window, probes, &owner);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        auto* table = Find<QTableView>(&list, "tbl_movies");
        auto* model = qobject_cast<TBatchModel*>(table->model());
        QVERIFY(model);
        // A long result, as a rule's message is.
        model->SetResults({QStringLiteral("作成しました"), QString(),
                           QStringLiteral("ショートストリーミングでは140kより大きいファイルは設定できません")});

        const QStringList fonts = FontFaults(&list);
        QVERIFY2(fonts.isEmpty(), qPrintable(fonts.join(QLatin1Char('\n'))));
        const QStringList cut = TextFaults(&list);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));

        const auto inView = [&] {
            QStringList faults;
            QHeaderView* header = table->horizontalHeader();
            for (const int c : {TBatchModel::cFile, TBatchModel::cCopyName, TBatchModel::cTitle, TBatchModel::cStandby,
                                TBatchModel::cVoice, TBatchModel::cNoPicture, TBatchModel::cResult}) {
                const QString caption = model->headerData(c, Qt::Horizontal).toString();
                const int left = header->sectionViewportPosition(c);
                if (table->isColumnHidden(c) || left < 0 || left + header->sectionSize(c) > table->viewport()->width())
                    faults << QStringLiteral("%1 at %2+%3 of %4")
                                  .arg(caption)
                                  .arg(left)
                                  .arg(header->sectionSize(c))
                                  .arg(table->viewport()->width());
                else if (header->sectionSize(c) < qMin(header->sectionSizeHint(c), 40))
                    faults << QStringLiteral("%1 only %2 px").arg(caption).arg(header->sectionSize(c));
            }
            // The boxes keep their width.
            if (header->sectionSize(TBatchModel::cVoice)
                < static_cast<QAbstractItemView*>(table)->sizeHintForColumn(TBatchModel::cVoice))
                faults << QStringLiteral("音声 narrower than its box");
            if (table->horizontalScrollBar()->maximum() > 0)
                faults << QStringLiteral("a sideways scroll of %1 px").arg(table->horizontalScrollBar()->maximum());
            return faults;
        };
        QTRY_VERIFY2(inView().isEmpty(), qPrintable(inView().join(QLatin1Char('\n'))));
        // A short result shows whole at this size.
        QHeaderView* header = table->horizontalHeader();
        QTRY_VERIFY(header->sectionSize(TBatchModel::cResult)
                    >= table->fontMetrics().horizontalAdvance(QStringLiteral("作成しました")));
        QVERIFY2(inView().isEmpty(), qPrintable(inView().join(QLatin1Char('\n'))));

        // Narrower and wider: the columns follow the list.
        for (const int width : {620, 1100}) {
            list.resize(width, list.height());
            QTRY_COMPARE(list.width(), width);
            QTRY_VERIFY2(inView().isEmpty(),
                         qPrintable(QString::number(width) + QLatin1Char(' ') + inView().join(QLatin1Char('\n'))));
            int used = 0;
            for (int c = 0; c < TBatchModel::cCount; ++c)
                if (!table->isColumnHidden(c))
                    used += header->sectionSize(c);
            QVERIFY2(qAbs(used - table->viewport()->width()) <= 1,
                     qPrintable(QStringLiteral("%1 of %2").arg(used).arg(table->viewport()->width())));
        }
        // サイズ and 内容 are in the line under the list, for the current row.
        auto* details = Find<QLabel>(&list, "lbl_details");
        QVERIFY(details->isVisible());
        QVERIFY(details->text().startsWith(rows[0].File + QLatin1Char('\n')));
        QVERIFY(details->text().contains(QStringLiteral("20,104 byte")));
    }

    // The rows of a history box's list leave room above and below their text.
    void dropDownRows()
    {
        auto form = shownForm();
        for (const char* name : {"filename_history", "dltitle_history", "standby_history"}) {
            auto* box = Find<QComboBox>(form.get(), name);
            box->addItem(QStringLiteral("gjpq テスト"));
            const int row = box->view()->sizeHintForRow(0);
            QVERIFY2(row >= box->fontMetrics().height() + 4,
                     qPrintable(QStringLiteral("%1: rows of %2 px").arg(QLatin1String(name)).arg(row)));
        }
    }
};

QTEST_MAIN(tst_Layout)
#include "tst_Layout.moc"
