#include "app/Unit2.h"
#include "tests/support/AppTestSupport.h"

#include <QLabel>

using namespace verandel;
using namespace verandel::test;

// The windows' icons are pictures drawn at the sizes shown, so showing them loads no icon
// engine (an SVG icon costs the SVG icon engine at every start).
class tst_Icons : public QObject, public TFormFixture {
    Q_OBJECT
private slots:
    void initTestCase() { InitAppTests(); }
    void shownAtTheirSizesWithoutIconEngine();
};

void tst_Icons::shownAtTheirSizesWithoutIconEngine()
{
    OpenForm();
    QCOMPARE(form->windowIcon().availableSizes(), (QList<QSize>{{16, 16}, {32, 32}}));
    for (QPushButton* button : {ui->bbtn_fileopen, ui->bbtn_diropenhtml, ui->bbtn_diropenmovie, ui->BitBtn2,
                                ui->bbtn_OpenMVFile, ui->bbtn_make})
        QCOMPARE(button->icon().availableSizes(), (QList<QSize>{{16, 16}}));
    {
        // Gone before the window that owns it.
        TForm2 about(form.get());
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        const QLabel* image = about.findChild<QLabel*>(QStringLiteral("Image1"));
        QVERIFY(image);
        QCOMPARE(image->pixmap().size(), QSize(32, 32));
    }
#ifdef Q_OS_LINUX
    const QByteArray maps = ReadFile(QStringLiteral("/proc/self/maps"));
    QVERIFY(!maps.isEmpty());
    QVERIFY2(!maps.contains("/iconengines/"), "an icon engine was loaded to show the icons");
#endif
    CloseForm();
}

QTEST_MAIN(tst_Icons)
#include "tst_Icons.moc"
