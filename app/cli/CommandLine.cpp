/*
 * Decides whether the arguments ask for a command and runs it, and examines the arguments for the
 * start of the window. RunCommandLine strips the command word and passes the rest to RunCheck or
 * RunMake; help and version requests without a command also end in RunMake. There the switches are
 * read into one TMakeOptions, in steps that give an exit status to stop or nothing to go on, and
 * MakeMovies then writes a tag or a message for each movie. For the window, WindowStartError looks
 * at the raw arguments and FilesToOpen turns the file names into paths.
 */
#include "app/cli/CommandLine.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cstring>
#include <optional>

#include "app/cli/CheckCli.h"
#include "app/cli/CommandParts.h"
#include "app/cli/MakeCli.h"
#include "app/rules/InputRules.h"
#include "platform/system/NativePath.h"
#include "platform/system/Console.h"
#include "platform/system/Sjis.h"
#include "app/rules/Site.h"
#include "platform/system/ShownName.h"

namespace verandel {

namespace {

// Serves "verandel --help" and "verandel help" as well as make's own --help, so it covers the
// three forms of the command line. The switches of TMakeSwitches carry no descriptions, so a
// change to them has to be made here too, in both languages.
const char16_t HelpText[] = uR"(使い方: verandel make [オプション] 動画...
        verandel check [オプション] [パス...]
        verandel [動画]
Usage:  verandel make [options] MOVIE...
        verandel check [options] [PATH...]
        verandel [MOVIE]

make は動画ごとにタグを作り、指定の順に標準出力へ書きます。窓は開かず、画面も
設定ファイルも使いません。動画だけを指定すると、窓を開いてその動画をコピー作成の
ページに取り込みます。同じ画面に窓が既に開いていれば、動画はその窓に渡ります。
make writes one tag per movie to standard output, in the order given, with the
window's rules; it opens no window and uses neither a display nor the settings
file. Given only a movie, Verandel opens its window with the movie taken in on
the copy page; when the window is open already on the same display, the movie
goes to it.
check checks a site's movie tags against their movies: verandel check --help.

オプション / Options:
  -p, --page-dir DIR    HTMLページのフォルダ (必須)
                        the folder of the HTML page (required)
  -c, --copy-to DIR     動画を DIR にコピーしてリンクする (コピー作成)。
                        ないときは動画のある場所にリンクする (直接作成)
                        copy each movie into DIR (the copy page); without it
                        each movie is linked where it lies (the direct page)
  -n, --name NAME       コピー後のファイル名 (動画が一つのとき)。ないときは提案
                        の名前で、同じ実行で使った名前には -2, -3 ... を付ける
                        the copy name (one movie only); without it each movie
                        gets its proposal, with -2, -3 ... when already used
  -t, --title TEXT      データフォルダに保存されるファイル名 (既定: ファイル名から)
                        the title (default: proposed from the file name)
  -s, --standby TEXT    ダウンロードリンクに表示されるメッセージ (既定: タイトル)
                        the standby text (default: the title)
      --stream          ショートストリーミング (既定: ダウンロード)
                        short streaming (default: download)
      --sound auto|qcelp|mp3|none
                        音声 (既定 auto: 動画の内容から)
                        the sound (default auto: what the movie holds)
      --picture auto|yes|no
                        映像があるか (既定 auto: 動画の内容から)
                        whether the movie has a picture (default auto)
      --encoding cp932|utf-8
                        出力の文字コード。cp932 はタグそのもののバイト。既定は
                        ロケールに従う (UTF-8 のロケールでは utf-8)
                        the output's encoding; cp932 is the tag's own bytes.
                        By default the locale's (utf-8 in a UTF-8 locale)
      --overwrite       既にあるコピーを置き換える
                        replace an existing copy
      --force           動画でないファイルや、選択が動画の内容と違うとき、動画が
                        サイトの外にあるときも作る
                        make the tag of a file that is no movie, with choices
                        that contradict the movie, or of a movie outside the site
      --keep-case       半角英数文字を小文字に変換しない
                        keep the letter case of the copy page's source
      --site-root DIR   サイトのルートフォルダ (Webサーバーが公開するフォルダ)
                        the site's root folder, the one a web server publishes
      --site-address URL
                        サイトのアドレス (http:// か https://、--site-root と)
                        the site's address (http:// or https://, with
                        --site-root)
      --link relative|root|absolute
                        リンクの種類: ページからの相対パス (既定)、サイトの
                        ルートからのパス、絶対アドレス
                        the kind of link: relative to the page (default),
                        from the site's root, or the whole address
  -h, --help            この説明 / this help
      --version         版 / the version

失敗した動画はメッセージを標準エラーに出し、コピーもタグも作りません。
動画が複数のときは、最後の行に作成数と失敗数を標準エラーに出します。
A movie that fails prints its message on standard error and gets no copy
and no tag; the others go on. With several movies, the last line on
standard error counts the tags made and the movies failed.

終了コード / Exit status:
  0  すべての動画のタグを作成 / every movie gave a tag
  1  タグを作れなかった動画がある / a movie failed
  2  使い方の誤り / usage error

例 / Examples:
  verandel make -p ~/site/pages -c ~/site/movies --encoding cp932 \
      ~/camera/*.amc > tags.txt
  verandel make -p ~/site/pages --sound mp3 --picture no ~/site/movies/song.amc
  verandel make -p ~/site/pages --site-root ~/site \
      --site-address https://example.jp/~user/ --link absolute ~/site/movies/clip.amc
)";

// A folder as the window's folder fields hold it: with a final separator.
QString FolderPath(const QString& Path)
{
    return WithTrailingDelimiter(AbsolutePath(Path));
}

// A failed movie is reported and counted and the next one goes on, while a failed write to
// standard output ends the run at once, as later tags would have nowhere to go.
int MakeMovies(const TMakeOptions& Options, const QStringList& Movies, bool Utf8)
{
    // One maker serves the whole run, since proposed names already used in the run get -2, -3 and
    // so on; a maker for each movie would forget them. The time is taken once, too, so it is the
    // same for every movie.
    TMakeCli Maker(Options, QDateTime::currentDateTime());
    QStringList absolute;
    for (const QString& movie : Movies)
        absolute << AbsolutePath(movie);
    Maker.ReadAhead(absolute);
    const bool Progress = Movies.size() > 1 && IsTerminal(TStdStream::Err);
    qsizetype Failures = 0;
    for (qsizetype i = 0; i < Movies.size(); ++i) {
        const QString& Movie = Movies.at(i);
        if (Progress)
            RewriteLine(TStdStream::Err, ProgressLine(i, Movies.size(), ShownName(NamePart(Movie))));
        const TMovieResult Result = Maker.Make(AbsolutePath(Movie));
        if (const auto* Failure = std::get_if<TMovieFailure>(&Result)) {
            // The progress line is emptied first, so that the message does not continue it; the
            // next movie draws it anew.
            if (Progress)
                RewriteLine(TStdStream::Err, QString());
            WriteText(TStdStream::Err, ShownName(Movie) + QStringLiteral(": ") + Failure->Message + QLatin1Char('\n'));
            ++Failures;
            continue;
        }
        const std::string& Tag = std::get<std::string>(Result);
        // The tag starts on a line of its own where the progress line shares the terminal; the
        // line stays above it, naming its movie.
        if (Progress && IsTerminal(TStdStream::Out))
            WriteText(TStdStream::Err, QStringLiteral("\n"));
        // Tag holds CP932 bytes. They go out untouched for cp932, and are decoded and encoded
        // again for utf-8.
        const bool Written = Utf8 ? WriteBytes(TStdStream::Out, FromSjis(Tag).toUtf8())
                                  : WriteBytes(TStdStream::Out, QByteArrayView(Tag.data(), qsizetype(Tag.size())));
        if (!Written) {
            if (Progress)
                RewriteLine(TStdStream::Err, QString());
            // A reader that stopped reading (head) wants no more: no message.
            if (ReaderGone())
                return ExitFailed;
            WriteText(TStdStream::Err,
                      QStringLiteral("verandel make: 標準出力に書けません / cannot write to standard output\n"));
            return ExitFailed;
        }
    }
    if (Progress)
        RewriteLine(TStdStream::Err, QString());
    // Not reached after a failed write. %1 stands twice and the first arg fills both: 5 movies
    // with 2 failures give "タグ 3 件を作成、失敗 2 件 / 3 tags made, 2 failed".
    if (Movies.size() > 1)
        WriteText(TStdStream::Err,
                  QStringLiteral("タグ %1 件を作成、失敗 %2 件 / %1 tags made, %2 failed\n")
                      .arg(Movies.size() - Failures)
                      .arg(Failures));
    return Failures ? ExitFailed : 0;
}

// The options of verandel make.
struct TMakeSwitches {
    // The QString() is the description, left empty as HelpText describes the options; an option
    // with a value name after it takes a value.
    QCommandLineOption Page{{QStringLiteral("p"), QStringLiteral("page-dir")}, QString(), QStringLiteral("DIR")};
    QCommandLineOption CopyTo{{QStringLiteral("c"), QStringLiteral("copy-to")}, QString(), QStringLiteral("DIR")};
    QCommandLineOption Name{{QStringLiteral("n"), QStringLiteral("name")}, QString(), QStringLiteral("NAME")};
    QCommandLineOption Title{{QStringLiteral("t"), QStringLiteral("title")}, QString(), QStringLiteral("TEXT")};
    QCommandLineOption Standby{{QStringLiteral("s"), QStringLiteral("standby")}, QString(), QStringLiteral("TEXT")};
    QCommandLineOption Stream{QStringLiteral("stream")};
    // The default "auto" is what value() gives when the option is absent, so ReadChoices can pass
    // it to Choice without asking isSet; Picture and Link work the same way. Encoding has no
    // default, as the locale decides there.
    QCommandLineOption Sound{QStringLiteral("sound"), QString(), QStringLiteral("KIND"), QStringLiteral("auto")};
    QCommandLineOption Picture{QStringLiteral("picture"), QString(), QStringLiteral("KIND"), QStringLiteral("auto")};
    QCommandLineOption Encoding{QStringLiteral("encoding"), QString(), QStringLiteral("NAME")};
    QCommandLineOption Overwrite{QStringLiteral("overwrite")};
    QCommandLineOption Force{QStringLiteral("force")};
    QCommandLineOption KeepCase{QStringLiteral("keep-case")};
    QCommandLineOption SiteRoot{QStringLiteral("site-root"), QString(), QStringLiteral("DIR")};
    QCommandLineOption SiteAddress{QStringLiteral("site-address"), QString(), QStringLiteral("URL")};
    QCommandLineOption Link{QStringLiteral("link"), QString(), QStringLiteral("KIND"), QStringLiteral("relative")};
    QCommandLineOption Help{QStringList{QStringLiteral("h"), QStringLiteral("help")}};
    QCommandLineOption Version{QStringLiteral("version")};

    void AddTo(QCommandLineParser& Parser) const
    {
        Parser.addOptions({Page, CopyTo, Name, Title, Standby, Stream, Sound, Picture, Encoding, Overwrite, Force,
                           KeepCase, SiteRoot, SiteAddress, Link, Help, Version});
    }
};

// The folder an option names, which must exist; a usage error's status where it does not.
std::optional<int> ReadFolder(const QString& Given, QString& Folder)
{
    // An empty value, as an unset shell variable leaves behind, skips this test and is refused by
    // the next one rather than taken for the current folder. Folder is changed only on success.
    if (!Given.isEmpty() && QFileInfo(Given).exists() && !QFileInfo(Given).isDir())
        return UsageError(QStringLiteral("make"),
                          QStringLiteral("フォルダではなくファイルです / a file, not a folder: ") + ShownName(Given));
    if (Given.isEmpty() || !QFileInfo(Given).isDir())
        return UsageError(QStringLiteral("make"),
                          QStringLiteral("フォルダがありません / no such folder: ") + ShownName(Given));
    Folder = FolderPath(Given);
    return std::nullopt;
}

// The folders of -p and -c, each an existing folder.
std::optional<int> ReadFolders(const QCommandLineParser& Parser, const TMakeSwitches& Switches, TMakeOptions& Options)
{
    // Each option is paired with the field it fills, and the first folder that fails ends the
    // loop. Without -c nothing is stored in CopyDir, which ReadChoices tests before it accepts
    // --name.
    for (const auto& [Option, Folder] :
         {std::pair{&Switches.Page, &Options.PageDir}, std::pair{&Switches.CopyTo, &Options.CopyDir}})
        if (Parser.isSet(*Option))
            if (const auto status = ReadFolder(Parser.value(*Option), *Folder))
                return status;
    return std::nullopt;
}

// The site of the run and the kind of link; a usage error's status where one is wrong.
std::optional<int> ReadSite(const QCommandLineParser& Parser, const TMakeSwitches& Switches, TMakeOptions& Options)
{
    // The address is read only together with the root below, so alone it would be dropped without
    // a word; it is refused instead.
    if (Parser.isSet(Switches.SiteAddress) && !Parser.isSet(Switches.SiteRoot))
        return UsageError(
            QStringLiteral("make"),
            QStringLiteral("--site-address は --site-root と使います / --site-address goes with --site-root"));
    if (Parser.isSet(Switches.SiteRoot)) {
        QString root;
        if (const auto status = ReadFolder(Parser.value(Switches.SiteRoot), root))
            return status;
        const QString given = Parser.value(Switches.SiteAddress);
        const TSiteAddressCheck address = NormalizeSiteAddress(given);
        if (!address.Error.isEmpty())
            return UsageError(QStringLiteral("make"),
                              QStringLiteral("%1: %2 / %3").arg(address.Error, given, address.English));
        Options.Site = TSite{SiteRootPath(root), address.Address};
    }
    const auto linkChoice = Choice(Parser.value(Switches.Link), {"relative", "root", "absolute"});
    if (!linkChoice)
        return UsageError(QStringLiteral("make"),
                          QStringLiteral("--link は relative、root、absolute のどれかです / "
                                         "--link takes relative, root or absolute"));
    // The position in the list is cast straight to TLinkKind, so the list must keep the order of
    // the enumeration; a new kind goes at the same place in both.
    Options.LinkKind = TLinkKind(*linkChoice);
    return std::nullopt;
}

// The choices of the tag: texts, kind, sound and picture; a usage error's status where one is wrong.
std::optional<int> ReadChoices(const QCommandLineParser& Parser, const TMakeSwitches& Switches, qsizetype MovieCount,
                               TMakeOptions& Options)
{
    if (Parser.isSet(Switches.Name)) {
        if (Options.CopyDir.isEmpty())
            return UsageError(QStringLiteral("make"),
                              QStringLiteral("--name は --copy-to と使います / --name goes with --copy-to"));
        // One name cannot serve several copies; with several movies each gets its own proposal.
        if (MovieCount > 1)
            return UsageError(QStringLiteral("make"),
                              QStringLiteral("--name は動画が一つのときだけ使えます / --name takes one movie only"));
        Options.Name = Parser.value(Switches.Name);
    }
    if (Parser.isSet(Switches.Title))
        Options.Title = Parser.value(Switches.Title);
    if (Parser.isSet(Switches.Standby))
        Options.Standby = Parser.value(Switches.Standby);
    if (Parser.isSet(Switches.Stream))
        Options.DataKind = TDataKind::dkShortStream;

    const auto SoundChoice = Choice(Parser.value(Switches.Sound), {"auto", "qcelp", "mp3", "none"});
    if (!SoundChoice)
        return UsageError(QStringLiteral("make"),
                          QStringLiteral("--sound は auto、qcelp、mp3、none のどれかです / "
                                         "--sound takes auto, qcelp, mp3 or none"));
    // Position 0 is auto and leaves Voice as it is. The rest move down by one onto TVoice: qcelp
    // (1) becomes 0, mp3 (2) becomes 1, none (3) becomes 2, so the list has to follow the order of
    // that enumeration.
    if (*SoundChoice > 0)
        Options.Voice = TVoice(*SoundChoice - 1);
    const auto PictureChoice = Choice(Parser.value(Switches.Picture), {"auto", "yes", "no"});
    if (!PictureChoice)
        return UsageError(QStringLiteral("make"),
                          QStringLiteral("--picture は auto、yes、no のどれかです / --picture takes auto, yes or no"));
    // The option asks for a picture, the field for its absence, so the sense turns: yes (1) stores
    // false, no (2) stores true, and auto (0) stores nothing and leaves the movie to decide.
    if (*PictureChoice > 0)
        Options.NoPicture = *PictureChoice == 2;
    Options.Overwrite = Parser.isSet(Switches.Overwrite);
    Options.Force = Parser.isSet(Switches.Force);
    Options.LowerCase = !Parser.isSet(Switches.KeepCase);
    return std::nullopt;
}

// verandel make, its arguments after the command word.
int RunMake(const QStringList& Arguments)
{
    QCommandLineParser Parser;
    const TMakeSwitches Switches;
    Switches.AddTo(Parser);
    if (!Parser.parse(Arguments))
        return ParseFailure(QStringLiteral("make"), Parser);
    // Help and version come before the checks for a page folder and movies, because "verandel
    // --help" and "verandel --version" arrive here with neither.
    if (Parser.isSet(Switches.Help))
        return WriteText(TStdStream::Out, QString::fromUtf16(HelpText)) ? 0 : ExitFailed;
    if (Parser.isSet(Switches.Version))
        return WriteText(TStdStream::Out, QStringLiteral("Verandel " VERANDEL_VERSION "\n")) ? 0 : ExitFailed;

    const QStringList Movies = Parser.positionalArguments();
    if (!Parser.isSet(Switches.Page))
        return UsageError(
            QStringLiteral("make"),
            QStringLiteral("HTMLページのフォルダを -p で指定してください / the page folder (-p) is required"));
    if (Movies.isEmpty())
        return UsageError(QStringLiteral("make"), QStringLiteral("動画を指定してください / no movie given"));
    TMakeOptions Options;
    // The order counts: ReadChoices looks at the CopyDir that ReadFolders fills, and would refuse
    // every --name if it ran first. The first step that gives a status ends the run, before a
    // movie is touched.
    if (const auto Status = ReadFolders(Parser, Switches, Options))
        return *Status;
    if (const auto Status = ReadChoices(Parser, Switches, Movies.size(), Options))
        return *Status;
    if (const auto Status = ReadSite(Parser, Switches, Options))
        return *Status;
    // Text follows the locale, as other tools' output does; cp932 is the page's own bytes.
    const auto EncodingChoice = Parser.isSet(Switches.Encoding)
        ? Choice(Parser.value(Switches.Encoding), {"cp932", "utf-8"})
        : std::optional<int>(UserTextIsUtf8() ? 1 : 0);
    if (!EncodingChoice)
        return UsageError(QStringLiteral("make"),
                          QStringLiteral("--encoding は cp932 か utf-8 です / --encoding takes cp932 or utf-8"));
    return MakeMovies(Options, Movies, *EncodingChoice == 1);
}

} // namespace

// Looks at the first argument alone and at its raw bytes, so it can be asked before a Qt
// application object exists. A movie named like a command word is still reachable: "verandel make"
// is a command, "verandel ./make" is not.
bool IsCommandLine(int argc, char** argv)
{
    if (argc < 2)
        return false;
    for (const char* Word : {"make", "check", "help", "-h", "--help", "--version"})
        if (std::strcmp(argv[1], Word) == 0)
            return true;
    return false;
}

int RunCommandLine(int argc, char** argv)
{
    UseParentConsole();
    KeepRunningWithoutReader();
    // A core application needs no display, and it has to exist before arguments() is asked for the
    // command line below.
    QCoreApplication App(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Verandel"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VERANDEL_VERSION));

    // The program's name stays at position 0, where the parsers expect it. "verandel check a"
    // becomes {verandel, a}; "verandel help" becomes {verandel, --help} and is answered by
    // RunMake. Only position 1 is looked at, so a later argument called check stays a path.
    QStringList Arguments = QCoreApplication::arguments();
    if (Arguments.size() > 1 && Arguments.at(1) == QLatin1String("check")) {
        Arguments.removeAt(1);
        return RunCheck(Arguments);
    }
    if (Arguments.size() > 1 && Arguments.at(1) == QLatin1String("make"))
        Arguments.removeAt(1);
    else if (Arguments.size() > 1 && Arguments.at(1) == QLatin1String("help"))
        Arguments[1] = QStringLiteral("--help");
    return RunMake(Arguments);
}

namespace {

#ifndef Q_OS_WIN
// A name whose bytes may be no text in the file names' encoding: what decodes is shown as
// ShownName shows it, each other byte as \xNN.
QString ShownBytes(const QByteArray& Name)
{
    // shown holds what is finished, text the characters decoded since the last bad byte, so that
    // ShownName gets whole stretches and not single characters.
    QString shown;
    QString text;
    for (qsizetype i = 0; i < Name.size();) {
        qsizetype length = 0;
        // A UTF-8 character has one to four bytes, and the shortest length that decodes is taken.
        // With the bytes 61 83 62, the first gives a, no length fits at 83, which becomes \x83,
        // and the last gives b.
        for (qsizetype tried = 1; tried <= 4 && !length && i + tried <= Name.size(); ++tried) {
            const QByteArray part = Name.mid(i, tried);
            const QString character = QString::fromUtf8(part);
            // Decoding puts U+FFFD in place of bad bytes, so the text has to give back the same
            // bytes and hold no U+FFFD; a real U+FFFD in the name is thus shown as bytes, too. An
            // empty result fails the first comparison, so at(0) has a character to look at.
            if (character.toUtf8() == part && !character.contains(QChar::ReplacementCharacter)
                && (character.size() == 1 || character.at(0).isHighSurrogate()))
                length = tried;
        }
        if (length == 0) {
            // The pending text goes in first, to keep the order of the name. The cast to uchar
            // keeps bytes from 0x80 up from turning negative, and arg works on the literal alone,
            // so a "%1" in the name is not replaced.
            shown += ShownName(text) + QStringLiteral("\\x%1").arg(uchar(Name.at(i)), 2, 16, QLatin1Char('0'));
            text.clear();
            ++i;
            continue;
        }
        text += QString::fromUtf8(Name.mid(i, length));
        i += length;
    }
    return shown + ShownName(text);
}
#endif

// A file name whose bytes the file-name encoding cannot decode names another file, or none,
// once the program has it as text. Windows passes the arguments as text already.
int RefuseUnnamable(const char* Argument)
{
#ifdef Q_OS_WIN
    Q_UNUSED(Argument);
#else
    const QByteArray bytes(Argument);
    // The comparison is made on bytes, as a bad byte still decodes to some text and the loss shows
    // only on the way back. The message is built from the bytes for the same reason.
    if (QFile::encodeName(QFile::decodeName(bytes)) != bytes) {
        WriteText(TStdStream::Err,
                  QStringLiteral("verandel: このファイル名は文字コードが正しくないため使えません / cannot use a "
                                 "file name that is not valid in the file names' encoding: %1\n")
                      .arg(ShownBytes(bytes)));
        return ExitFailed;
    }
#endif
    // Exit statuses are 0 or more, so -1 tells the caller to go on with the next argument.
    return -1;
}

} // namespace

// Goes through argv with Qt's own options still in place, and gives -1 where nothing stands
// against the start, otherwise the status to end with. An option found in neither list is reported
// as unknown, so one that Qt should receive has to be named in the list that fits it.
int WindowStartError(int argc, char** argv)
{
    // Qt's own options, which QApplication takes out of the arguments.
    static const QStringList WithValue{
        "platform",    "platformpluginpath", "platformtheme", "plugin", "qmljsdebugger", "qwindowgeometry",
        "qwindowicon", "qwindowtitle",       "session",       "style",  "stylesheet",    "display",
        "geometry"};
    static const QStringList Flags{"reverse", "widgetcount", "nograb", "dograb", "sync"};
    // True until "--"; after it a leading dash no longer makes an option, so "verandel --
    // -clip.amc" names a file.
    bool Options = true;
    for (int i = 1; i < argc; ++i) {
        const QString Argument = QString::fromLocal8Bit(argv[i]);
        if (Options && Argument == QLatin1String("--")) {
            Options = false;
            continue;
        }
        if (!Options || !Argument.startsWith(QLatin1Char('-')) || Argument == QLatin1String("-")) {
            // The raw argv[i] is passed on, not Argument, whose decoding may already have replaced
            // the bytes in question.
            if (const int Status = RefuseUnnamable(argv[i]); Status >= 0)
                return Status;
            continue;
        }
        // One dash or two, with or without a value: "-style" and "--style=fusion" both give
        // "style".
        const QString Name =
            Argument.mid(Argument.startsWith(QLatin1String("--")) ? 2 : 1).section(QLatin1Char('='), 0, 0);
        if (WithValue.contains(Name)) {
            // "-platform xcb" spends the next argument as its value, "-platform=xcb" does not;
            // without the skip xcb would be taken for a file name. With nothing after the option,
            // i goes past the end and the loop stops.
            if (!Argument.contains(QLatin1Char('=')))
                ++i;
            continue;
        }
        if (Flags.contains(Name))
            continue;
        WriteText(TStdStream::Err,
                  QStringLiteral("verandel: 不明なオプションです / unknown option: %1\n"
                                 "使い方 / usage: verandel --help\n")
                      .arg(ShownName(Argument)));
        return ExitUsage;
    }
    return -1;
}

QString NoDisplayMessage()
{
    return QStringLiteral("verandel: 窓を開く画面がありません / no display for the window; "
                          "tags without one: verandel make --help; a virtual display: xvfb-run verandel");
}

// Knows no option that takes a value: "-style fusion" would give a file called fusion here, so
// Arguments must be a list from which Qt has already taken its own options. The paths are made
// absolute, since a window already open, with a current folder of its own, may receive them.
QStringList FilesToOpen(const QStringList& Arguments)
{
    QStringList Files;
    bool Options = true;
    for (const QString& Argument : Arguments.mid(1)) {
        // The first "--" is dropped, and from then on every argument is a file, a second "--"
        // included.
        if (Options && Argument == QLatin1String("--"))
            Options = false;
        else if (!Options || !Argument.startsWith(QLatin1Char('-')))
            Files << AbsolutePath(Argument);
    }
    return Files;
}

} // namespace verandel
