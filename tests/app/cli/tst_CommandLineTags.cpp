/*
 * Each row of sameTags is played twice, first with clicks and keys on the form and then as
 * arguments to the command, and the two tags are compared as cp932 bytes. The window goes first
 * because its results feed the second half: the clipboard gives the expected tag, and the name box
 * gives the copy's name. On the copy page both halves write the same destination, so the window's
 * copy is checked and removed before the command runs. A form is opened and closed around each
 * row, while the folders made at the start stay for the whole run.
 */
#include "tests/support/AppTestSupport.h"

#include <QRadioButton>

#include "platform/movie/MovieProbe.h"
#include "platform/system/Sjis.h"
#include "tests/support/MovieFixtures.h"
#include "tests/support/CommandRun.h"

using namespace verandel;
using namespace verandel::test;

// The window and `verandel make` given the same inputs write the same tag, byte for byte.
class TestCommandLineTags : public QObject, protected TFormFixture {
    Q_OBJECT
    QString root, html, movies;

    // Clicks into the box, replaces its text by typing and leaves it with Tab.
    void TypeInto(QComboBox* box, const QString& text)
    {
        // The keys are sent to the form and not to the box, so the click has to come first to put
        // the focus there. Ctrl+A selects the old text, which the first typed character then
        // replaces.
        ClickOn(box);
        PressKey(form.get(), Qt::Key_A, Qt::ControlModifier);
        TypeKeys(form.get(), text);
        PressKey(form.get(), Qt::Key_Tab);
    }

private slots:
    void initTestCase()
    {
        InitAppTests();
        QVERIFY(dir.isValid());
        root = QDir(dir.path()).canonicalPath();
        html = root + QStringLiteral("/site/html");
        movies = root + QStringLiteral("/site/movie");
        // mkpath also makes the missing parent folder "site", and gives true for a folder that is
        // already there.
        QVERIFY(QDir().mkpath(html) && QDir().mkpath(movies));
    }

    // Qt Test calls init and cleanup around each data row, not once for the whole function, so a
    // row does not find the boxes filled in by the one before.
    void init() { OpenForm(); }

    void cleanup() { CloseForm(); }

    void sameTags_data()
    {
        QTest::addColumn<bool>("copy"); // the copy page, else the direct page
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("file"); // where the movie lies
        QTest::addColumn<bool>("stream");
        QTest::addColumn<int>("voice"); // QCELP, MP3, なし
        QTest::addColumn<bool>("noPicture");
        QTest::addColumn<bool>("fromMovie"); // the command takes 音声 and 映像なし from the movie
        QTest::addColumn<bool>("keepCase");
        QTest::addColumn<QString>("typedName"); // "=" passes the window's proposal
        QTest::addColumn<QString>("typedTitle");

        QTest::newRow("copy, plain name") << true << "video-qcelp.amc"
                                          << "src/Clip01.amc" << false << 0 << false << true << false << ""
                                          << "";
        QTest::newRow("copy, marks in the name, short stream")
            << true << "video-mp3.amc"
            << "src/My Clip #1 & 50%.amc" << true << 1 << false << false << false << ""
            << "";
        // The only row with "=". A name proposed from the time could differ between the two runs,
        // so the command is given the one that the window used.
        QTest::newRow("copy, half-width katakana, proposal by time")
            << true << "mp3-only.amc"
            << "src/ﾃｽﾄ ｸﾘｯﾌﾟ.amc" << false << 1 << true << true << false << "="
            << "";
        QTest::newRow("copy, letter case kept") << true << "video-only.amc"
                                                << "src/UPPER Case.AMC" << false << 2 << false << true << true << ""
                                                << "";
        QTest::newRow("copy, typed copy name")
            << true << "qcelp-sqcp-only.amc"
            << "src/clip.amc" << false << 0 << true << false << false << "sub\\Other.3gp"
            << "";
#ifndef Q_OS_WIN
        // Windows does not allow a double quote in a file name, so this movie could not be written
        // there.
        QTest::newRow("copy, quotes in the name") << true << "video-qcelp.amc"
                                                  << "src/say \"hi\".amc" << false << 0 << false << true << false << ""
                                                  << "";
#endif
        QTest::newRow("direct, Japanese folder with a blank, short stream")
            << false << "video-qcelp.amc"
            << "site/movie/表示 Clips/動画 1.amc" << true << 0 << false << true << false << ""
            << "";
        // The title holds a double quote, an ampersand and angle brackets, which have a meaning of
        // their own in HTML; both sides must write them alike.
        QTest::newRow("direct, typed title, beside the page folder")
            << false << "video-mp3.amc"
            << "site/other/deep/clip 7.amc" << false << 1 << false << false << false << ""
            << "My \"Best\" & <Clip>";
        QTest::newRow("direct, no picture") << false << "qcelp-mp4a-only.amc"
                                            << "site/movie/qcelp.amc" << false << 0 << true << true << false << ""
                                            << "";
    }
    void sameTags()
    {
        QFETCH(bool, copy);
        QFETCH(QString, fixture);
        QFETCH(QString, file);
        QFETCH(bool, stream);
        QFETCH(int, voice);
        QFETCH(bool, noPicture);
        QFETCH(bool, fromMovie);
        QFETCH(bool, keepCase);
        QFETCH(QString, typedName);
        QFETCH(QString, typedTitle);
        QDir().mkpath(QFileInfo(root + QLatin1Char('/') + file).path());
        // The fixture gives the content and the row gives the name and place, so one fixture can
        // stand under several names. The folder is made first because rows name folders that do
        // not exist yet.
        const QString movie = WriteFile(root + QLatin1Char('/') + file, ReadFile(MovieFixture(fixture)));

        // The window, as a user fills it in.
        if (keepCase)
            ChooseMenu(form.get(), {QStringLiteral("設定"), QStringLiteral("半角英数文字を小文字に変換")});
        // Also checks the starting state: with keepCase false nothing was clicked, so the menu
        // item has to be on in a newly opened form.
        QCOMPARE(ui->MI_LowerCase->isChecked(), !keepCase);
        ShowPage(*ui, copy ? ui->TS_copy : ui->ts_file);
        Choose(copy ? ui->bbtn_diropenhtml : ui->BitBtn2, Native(html));
        if (copy)
            Choose(ui->bbtn_diropenmovie, Native(movies));
        // Choosing the movie may bring up its file dialog but no message; a message fails the row
        // with its text.
        for (const auto& shown : Choose(copy ? ui->bbtn_fileopen : ui->bbtn_OpenMVFile, movie))
            QVERIFY2(shown.Kind != QLatin1String("message"), qPrintable(shown.Text));
        if (!typedName.isEmpty() && typedName != QLatin1String("="))
            TypeInto(ui->filename_history, typedName);
        if (!typedTitle.isEmpty())
            TypeInto(ui->dltitle_history, typedTitle);
        ClickOn(stream ? ui->sb_ssm : ui->sb_dl);
        ClickOn(ui->rg_voice->Button(voice));
        // A click toggles the box, so it is made only where the state differs from the row's. It
        // comes after the movie and the sound are chosen, and so judges the state they left.
        if (ui->cbx_nopic->isChecked() != noPicture)
            ClickOn(ui->cbx_nopic);
        const auto shown = Make(*ui);
        // constFirst() must not be called on an empty list, hence the second isEmpty() within the
        // message.
        QVERIFY2(shown.isEmpty(), qPrintable(shown.isEmpty() ? QString() : shown.constFirst().Text));
        const auto windowTag = ToSjis(QGuiApplication::clipboard()->text());
        QVERIFY(windowTag && windowTag->find("</object>") != std::string::npos);
        // Read after the tag is made, so it is the name the box holds then, be it typed or
        // proposed. It locates the copy and, for "=", goes to the command.
        const QString copyName = ui->filename_history->currentText();
        const QString copied = movies + QLatin1Char('/') + copyName;
        if (copy) {
            QCOMPARE(ReadFile(copied), ReadFile(movie));
            // With the window's copy gone, the comparison at the end can only succeed on a file
            // that the command itself copied.
            QVERIFY(QFile::remove(copied));
        }

        // The command, on a machine without a display.
        const bool inspects = fromMovie && !TMovieProbe::ReaderFileName().isEmpty();
        // voice indexes this array as well as the buttons of rg_voice, so both must keep one
        // order: 0 is qcelp, 1 is mp3, 2 is none.
        const char* sounds[] = {"qcelp", "mp3", "none"};
        QStringList arguments{"make",
                              "-p",
                              Native(html),
                              "--sound",
                              inspects ? "auto" : sounds[voice],
                              "--picture",
                              inspects        ? "auto"
                                  : noPicture ? "no"
                                              : "yes"};
        if (copy)
            arguments << "-c" << Native(movies);
        // The window's bytes, whatever the locale.
        arguments << "--encoding" << "cp932";
        if (stream)
            arguments << "--stream";
        if (keepCase)
            arguments << "--keep-case";
        // An empty typedName passes no -n, which leaves the command to find the same name as the
        // window by itself.
        if (typedName == QLatin1String("="))
            arguments << "-n" << copyName;
        else if (!typedName.isEmpty())
            arguments << "-n" << typedName;
        if (!typedTitle.isEmpty())
            arguments << "-t" << typedTitle;
        // The movie is the last argument, after the options; << appends it to the list in place
        // and returns that list.
        const TCommandRun run = RunProgram(arguments << movie, root);
        QCOMPARE(run.Err, QString());
        QCOMPARE(run.Exit, 0);
        // Out holds raw bytes and toStdString() copies them undecoded, so a difference in encoding
        // or line ends fails the row too.
        QCOMPARE(run.Out.toStdString(), *windowTag);
        if (copy)
            QCOMPARE(ReadFile(copied), ReadFile(movie));
    }
};

// The form and the clipboard need a GUI application object, which the guiless main would not
// create.
QTEST_MAIN(TestCommandLineTags)
#include "tst_CommandLineTags.moc"
