// Qt's own open and folder dialogs as a user in a Japanese locale sees them: every column of
// the listing whole, dates written the Japanese way.
#include "platform/widgets/Dialogs.h"
#include "tests/support/NextModal.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

using namespace verandel;

using verandel::test::OnNextModal;

class tst_FileDialogs : public QObject {
    Q_OBJECT

    QTemporaryDir Dir;
    bool Checked = false;

    // Every column of the listing whole, dates in the Japanese short format.
    void checkListing(QWidget* Modal, bool Folders)
    {
        auto* dialog = qobject_cast<QFileDialog*>(Modal);
        QVERIFY(dialog);
        auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
        QVERIFY(view && view->isVisible());
        auto* model = qobject_cast<QFileSystemModel*>(view->model());
        QVERIFY(model);
        const QModelIndex root = view->rootIndex();
        QTRY_COMPARE(model->rowCount(root), Folders ? 1 : 3);
        QTest::qWait(50); // the columns follow their contents once the rows are laid out
        QHeaderView* header = view->header();
        auto* rows = static_cast<QAbstractItemView*>(view);
        for (int column = 0; column < header->count(); ++column) {
            if (header->isSectionHidden(column))
                continue;
            const int needed = qMax(header->sectionSizeHint(column), rows->sizeHintForColumn(column));
            QVERIFY2(header->sectionSize(column) >= needed,
                     qPrintable(QStringLiteral("column %1 '%2': %3 of %4 px")
                                    .arg(column)
                                    .arg(model->headerData(column, Qt::Horizontal).toString())
                                    .arg(header->sectionSize(column))
                                    .arg(needed)));
        }
        QCOMPARE(view->horizontalScrollBar()->maximum(), 0);
        // The date column in the user's (here Japanese) locale.
        for (int row = 0; row < model->rowCount(root); ++row) {
            const QModelIndex name = model->index(row, 0, root);
            if (model->isDir(name))
                continue;
            QCOMPARE(model->index(row, 3, root).data().toString(), QStringLiteral("2024/01/31 15:30"));
        }
        Checked = true;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(Dir.isValid());
        QDir(Dir.path()).mkdir(QStringLiteral("サブフォルダ"));
        for (const QString& name : {QStringLiteral("Clip01.amc"), QStringLiteral("映像 2024 年末の記録.amc")}) {
            QFile f(Dir.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(123456, 'x'));
            QVERIFY(f.setFileTime(QDateTime(QDate(2024, 1, 31), QTime(15, 30)), QFileDevice::FileModificationTime));
        }
    }

    void listingShowsWhole_data()
    {
        QTest::addColumn<bool>("folders");
        QTest::newRow("open dialog") << false;
        QTest::newRow("folder dialog") << true;
    }

    void listingShowsWhole()
    {
        QFETCH(bool, folders);
        QWidget owner;
        owner.show();
        Checked = false;
        OnNextModal(this, [&](QWidget* Modal) {
            checkListing(Modal, folders);
            QTest::keyClick(Modal->windowHandle(), Qt::Key_Escape); // also after a failed check
        });
        if (folders) {
            QString path = Dir.path();
            QVERIFY(!ChooseFolder(&owner, QStringLiteral("フォルダを選択してください。"), path));
        } else {
            TOpenDialog open;
            open.DefaultExt = QStringLiteral("amc");
            open.Filter = QStringLiteral("ezmovieファイル(*.amc)");
            open.InitialDir = Dir.path();
            QVERIFY(!open.Execute(&owner));
        }
        QVERIFY(Checked);
    }
};

int main(int argc, char** argv)
{
    // A user in a Japanese locale; the system locale is read when the application starts.
    qputenv("LC_ALL", "ja_JP.UTF-8");
    qputenv("LANG", "ja_JP.UTF-8");
    // Qt keeps the dialogs' column widths in the user's configuration: start from none.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    QApplication app(argc, argv);
    tst_FileDialogs test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_FileDialogs.moc"
