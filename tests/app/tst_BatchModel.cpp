// The rows of the list of several movies as a model, and the 音声 cells drawn and edited by
// their delegate: driven with real keys and clicks in a table as the list shows one.
#include <QAbstractItemModelTester>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTableView>

#include "app/BatchModel.h"
#include "app/VoiceDelegate.h"
#include "tests/support/AppTestSupport.h"

using namespace verandel;
using namespace verandel::test;

namespace {

using C = TBatchModel;

QList<TBatchRow> Rows(int Count)
{
    QList<TBatchRow> rows;
    for (int i = 0; i < Count; ++i) {
        TBatchRow row;
        row.File = QDir::toNativeSeparators(QStringLiteral("/camera/clip%1.amc").arg(i));
        row.CopyName = QStringLiteral("clip%1.amc").arg(i);
        row.Title = QStringLiteral("clip%1").arg(i);
        row.Standby = row.Title;
        row.Size = {1000 + i, true};
        row.Choices.Voice = VoiceAt(i % 3);
        rows << row;
    }
    return rows;
}

QStringList Files(const TBatchModel& Model)
{
    QStringList files;
    for (const TBatchRow& row : Model.Rows())
        files << NamePart(row.File);
    return files;
}

// A table set up as the list's.
void SetUp(QTableView* View, QAbstractItemModel* Model)
{
    View->setModel(Model);
    View->setSelectionBehavior(QAbstractItemView::SelectRows);
    View->setSelectionMode(QAbstractItemView::SingleSelection);
    View->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
}

// The list's table in a window of its own, with the delegate in the 音声 column.
struct TList {
    explicit TList(int Count) : Model(Rows(Count))
    {
        SetUp(View, &Model);
        View->setItemDelegateForColumn(C::cVoice, new TVoiceDelegate(View));
        View->viewport()->setAttribute(Qt::WA_Hover);
        Window.resize(1000, 380);
        auto* layout = new QHBoxLayout(&Window);
        layout->addWidget(View);
        Window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&Window));
        Window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&Window));
    }

    QPoint Centre(int Row, int Column) const
    {
        View->scrollTo(Model.index(Row, Column));
        return View->visualRect(Model.index(Row, Column)).center();
    }
    void Click(int Row, int Column) const { ClickOn(View->viewport(), Qt::LeftButton, Centre(Row, Column)); }
    // The combo box open in the table, if any.
    QComboBox* Box() const
    {
        for (QComboBox* box : View->viewport()->findChildren<QComboBox*>())
            if (box->isVisible())
                return box;
        return nullptr;
    }
    TVoice Voice(int Row) const { return Model.Rows()[Row].Choices.Voice; }

    TBatchModel Model;
    QAbstractItemModelTester Tester{&Model, QAbstractItemModelTester::FailureReportingMode::QtTest};
    QWidget Window;
    QTableView* View = new QTableView;
};

// Under a combo box of the cell's own, the view draws the cell empty.
class TEmptyVoiceCells : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* Option, const QModelIndex& Index) const override
    {
        QStyledItemDelegate::initStyleOption(Option, Index);
        Option->features &= ~QStyleOptionViewItem::HasDisplay;
        Option->text.clear();
    }
};

} // namespace

class TestBatchModel : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { InitAppTests(); }

    // What each column shows and which a user can edit, as the list's cells always did.
    void columns()
    {
        QList<TBatchRow> rows = Rows(2);
        rows[1].Size = TPageSize(TSizeFailure::sfMissing);
        rows[1].Choices.NoPicture = true;
        TBatchModel model(rows);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(model.columnCount(), int(C::cCount));
        QStringList captions;
        for (int c = 0; c < model.columnCount(); ++c)
            captions << model.headerData(c, Qt::Horizontal).toString();
        QCOMPARE(captions,
                 QStringList({"ファイル", "コピー後ファイル名", "保存されるファイル名", "リンクのメッセージ", "音声",
                              "映像なし", "サイズ", "内容", "結果"}));
        QCOMPARE(model.headerData(C::cTitle, Qt::Horizontal, Qt::ToolTipRole).toString(),
                 QStringLiteral("データフォルダに保存されるファイル名"));
        QCOMPARE(model.headerData(C::cStandby, Qt::Horizontal, Qt::ToolTipRole).toString(),
                 QStringLiteral("ダウンロードリンクに表示されるメッセージ"));
        QCOMPARE(model.headerData(1, Qt::Vertical).toInt(), 2);
        auto at = [&](int Row, int Column, int Role = Qt::DisplayRole) { return model.index(Row, Column).data(Role); };
        QCOMPARE(at(1, C::cFile).toString(), QStringLiteral("clip1.amc"));
        // The file's tooltip: its path, then what the hidden columns サイズ and 内容 hold.
        const QString clip1 = QDir::toNativeSeparators(QStringLiteral("/camera/clip1.amc"));
        const QString clip0 = QDir::toNativeSeparators(QStringLiteral("/camera/clip0.amc"));
        QCOMPARE(
            at(1, C::cFile, Qt::ToolTipRole).toString(),
            clip1
                + QStringLiteral("\nファイルサイズの取得に失敗しました 「%1」というファイルはありません。").arg(clip1));
        QCOMPARE(at(1, C::cSize, Qt::ToolTipRole).toString(),
                 QStringLiteral("ファイルサイズの取得に失敗しました\n「%1」というファイルはありません。").arg(clip1));
        QCOMPARE(at(0, C::cFile, Qt::ToolTipRole).toString(),
                 clip0 + QStringLiteral("\n1,000 byte · ") + MovieSummary(rows[0].Movie));
        // A screen reader's names of the cells without a text of their own, or only a choice's.
        QCOMPARE(at(1, C::cNoPicture, Qt::AccessibleTextRole).toString(), QStringLiteral("映像なし: はい"));
        QCOMPARE(at(0, C::cNoPicture, Qt::AccessibleTextRole).toString(), QStringLiteral("映像なし: いいえ"));
        QCOMPARE(at(1, C::cVoice, Qt::AccessibleTextRole).toString(), QStringLiteral("音声: MP3"));
        QCOMPARE(at(0, C::cSize).toString(), QStringLiteral("1,000 byte"));
        QCOMPARE(at(1, C::cSize).toString(), QStringLiteral("ファイルサイズの取得に失敗しました"));
        QCOMPARE(at(1, C::cVoice).toString(), QStringLiteral("MP3"));
        QCOMPARE(at(1, C::cVoice, Qt::EditRole).toInt(), 1);
        QCOMPARE(at(1, C::cNoPicture, Qt::CheckStateRole).toInt(), int(Qt::Checked));
        QCOMPARE(at(0, C::cNoPicture, Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        QVERIFY(!at(0, C::cTitle, Qt::CheckStateRole).isValid());
        for (int c = 0; c < C::cCount; ++c) {
            const Qt::ItemFlags flags = model.flags(model.index(0, c));
            QVERIFY(flags & Qt::ItemIsEnabled && flags & Qt::ItemIsSelectable);
            const bool editable = c == C::cCopyName || c == C::cTitle || c == C::cStandby || c == C::cVoice;
            QCOMPARE(bool(flags & Qt::ItemIsEditable), editable);
            QCOMPARE(bool(flags & Qt::ItemIsUserCheckable), c == C::cNoPicture);
        }

        // Edits reach the row; a cell that is not edited takes nothing.
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QVERIFY(model.setData(model.index(0, C::cStandby), QStringLiteral("見てね")));
        QVERIFY(model.setData(model.index(0, C::cVoice), 2));
        QVERIFY(model.setData(model.index(0, C::cNoPicture), Qt::Checked, Qt::CheckStateRole));
        QVERIFY(!model.setData(model.index(0, C::cFile), QStringLiteral("x")));
        QVERIFY(!model.setData(model.index(0, C::cSize), QStringLiteral("x")));
        QCOMPARE(changed.size(), 3);
        QCOMPARE(model.Rows()[0].Standby, QStringLiteral("見てね"));
        QCOMPARE(model.Rows()[0].Choices, (TMovieChoices{true, TVoice::vcNone}));
        QCOMPARE(model.Rows()[0].File, rows[0].File);
    }

    // Rows move up and down, alone or together, and go; their results go with them.
    void moveAndRemove()
    {
        TBatchModel model(Rows(5));
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.SetResults({"r0", "r1", "r2", "r3", "r4"});
        QVERIFY(model.moveRow(QModelIndex(), 4, QModelIndex(), 3)); // up
        QCOMPARE(Files(model), QStringList({"clip0.amc", "clip1.amc", "clip2.amc", "clip4.amc", "clip3.amc"}));
        QVERIFY(model.moveRow(QModelIndex(), 0, QModelIndex(), 2)); // down
        QCOMPARE(Files(model), QStringList({"clip1.amc", "clip0.amc", "clip2.amc", "clip4.amc", "clip3.amc"}));
        QVERIFY(model.moveRows(QModelIndex(), 1, 2, QModelIndex(), 5)); // two to the end
        QCOMPARE(Files(model), QStringList({"clip1.amc", "clip4.amc", "clip3.amc", "clip0.amc", "clip2.amc"}));
        QVERIFY(model.moveRows(QModelIndex(), 3, 2, QModelIndex(), 0)); // two to the top
        QCOMPARE(Files(model), QStringList({"clip0.amc", "clip2.amc", "clip1.amc", "clip4.amc", "clip3.amc"}));
        QCOMPARE(model.index(1, C::cResult).data().toString(), QStringLiteral("r2"));
        // Onto themselves, or past either end: nothing moves.
        QVERIFY(!model.moveRow(QModelIndex(), 2, QModelIndex(), 3));
        QVERIFY(!model.moveRow(QModelIndex(), 2, QModelIndex(), 2));
        QVERIFY(!model.moveRow(QModelIndex(), 4, QModelIndex(), 6));
        QVERIFY(!model.moveRows(QModelIndex(), 4, 2, QModelIndex(), 0));
        QVERIFY(model.removeRow(1));
        QCOMPARE(Files(model), QStringList({"clip0.amc", "clip1.amc", "clip4.amc", "clip3.amc"}));
        QCOMPARE(model.index(1, C::cResult).data().toString(), QStringLiteral("r1"));
        QVERIFY(!model.removeRows(3, 2));
        model.SetResults({});
        QCOMPARE(model.index(3, C::cResult).data().toString(), QString());
    }

    // The drawn box is the combo box the list had in each row: the same pixels, the same width.
    void drawnAsAComboBox()
    {
        TBatchModel drawn(Rows(3));
        TBatchModel widgets(Rows(3));
        QWidget window;
        auto* layout = new QHBoxLayout(&window);
        auto* left = new QTableView;
        auto* right = new QTableView;
        auto* focus = new QLineEdit; // the focus elsewhere, as when the list opens on a button
        for (auto [view, model] : {std::pair(left, &drawn), std::pair(right, &widgets)}) {
            SetUp(view, model);
            view->setFixedSize(640, 200);
            layout->addWidget(view);
        }
        layout->addWidget(focus);
        left->setItemDelegateForColumn(C::cVoice, new TVoiceDelegate(left));
        right->setItemDelegateForColumn(C::cVoice, new TEmptyVoiceCells(right));
        for (int r = 0; r < 3; ++r) {
            auto* box = new QComboBox;
            box->addItems(VoiceLabels());
            box->setCurrentIndex(r);
            right->setIndexWidget(widgets.index(r, C::cVoice), box);
        }
        window.resize(1400, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        focus->setFocus();
        for (QTableView* view : {left, right})
            view->selectRow(1);
        QCOMPARE(left->columnWidth(C::cVoice), right->columnWidth(C::cVoice));
        QCOMPARE(left->viewport()->size(), right->viewport()->size());
        const QImage a = left->viewport()->grab().toImage();
        const QImage b = right->viewport()->grab().toImage();
        int differing = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                differing += a.pixel(x, y) != b.pixel(x, y);
        QCOMPARE(differing, 0);
    }

    // 音声 by keys alone, as the keyboard edits the other cells: F2 or a key opens the box,
    // arrows and letters choose, Return or Escape leave it; a space opens its choices.
    void voiceByKeys()
    {
        TList list(3);
        list.Click(0, C::cStandby);
        PressKey(&list.Window, Qt::Key_Right);
        QCOMPARE(list.View->currentIndex(), list.Model.index(0, C::cVoice));
        QVERIFY(!list.Box());
        PressKey(&list.Window, Qt::Key_F2);
        QPointer<QComboBox> box = list.Box();
        QVERIFY(box);
        QVERIFY(box->hasFocus());
        QVERIFY(!box->view()->isVisible());
        QCOMPARE(box->currentText(), QStringLiteral("QCELP"));
        PressKey(&list.Window, Qt::Key_Down);
        QCOMPARE(list.Voice(0), TVoice::vcMp3); // in the model at once
        PressKey(&list.Window, Qt::Key_Return);
        QTRY_VERIFY(!box);
        QVERIFY(list.View->hasFocus());
        QCOMPARE(list.Model.index(0, C::cVoice).data().toString(), QStringLiteral("MP3"));

        // A letter opens the box and chooses by it; Escape leaves with the choice kept.
        PressKey(&list.Window, Qt::Key_Q);
        box = list.Box();
        QVERIFY(box);
        QCOMPARE(list.Voice(0), TVoice::vcQcelp);
        PressKey(&list.Window, Qt::Key_Escape);
        QTRY_VERIFY(!box);
        QCOMPARE(list.Voice(0), TVoice::vcQcelp);

        // A space opens the choices, as on a combo box.
        PressKey(&list.Window, Qt::Key_Space);
        box = list.Box();
        QVERIFY(box);
        QTRY_VERIFY(box->view()->isVisible());
        PressKey(box->view()->window(), Qt::Key_End);
        PressKey(box->view()->window(), Qt::Key_Return);
        QTRY_VERIFY(!box->view()->isVisible());
        QCOMPARE(list.Voice(0), TVoice::vcNone);
        PressKey(&list.Window, Qt::Key_Tab); // on to 映像なし, which has no box
        QTRY_VERIFY(!box);
        QCOMPARE(list.View->currentIndex(), list.Model.index(0, C::cNoPicture));
        // The other rows are as they were.
        QCOMPARE(list.Voice(1), TVoice::vcMp3);
        QCOMPARE(list.Voice(2), TVoice::vcNone);
    }

    // A click on the box opens its choices, as on a combo box, and leaves the selection alone.
    void voiceByMouse()
    {
        TList list(3);
        list.Click(0, C::cFile);
        QCOMPARE(list.View->selectionModel()->selectedRows(), QModelIndexList{list.Model.index(0, 0)});
        list.Click(2, C::cVoice);
        QComboBox* box = list.Box();
        QVERIFY(box);
        // The click's release does not choose for the user.
        QTRY_VERIFY(box->view()->isVisible());
        QTest::qWait(QApplication::doubleClickInterval() + 50);
        QVERIFY(box->view()->isVisible());
        QVERIFY(list.View->visualRect(list.Model.index(2, C::cVoice)).contains(box->geometry()));
        QAbstractItemView* choices = box->view();
        const QPoint mp3 = choices->visualRect(choices->model()->index(1, 0)).center();
        QTest::mouseClick(choices->viewport(), Qt::LeftButton, Qt::NoModifier, mp3);
        QTRY_VERIFY(!box->view()->isVisible());
        QCOMPARE(list.Voice(2), TVoice::vcMp3);
        QCOMPARE(list.View->selectionModel()->selectedRows(), QModelIndexList{list.Model.index(0, 0)});
        QCOMPARE(list.View->currentIndex().row(), 0);
        // Outside the box, the cell is a cell: the row is selected.
        list.Click(1, C::cNoPicture);
        QCOMPARE(list.View->selectionModel()->selectedRows(), QModelIndexList{list.Model.index(1, 0)});
    }

    // While the list copies it takes no edits: the box does not open.
    void lockedWhileCopying()
    {
        TList list(2);
        list.View->setEditTriggers(QAbstractItemView::NoEditTriggers);
        list.Click(1, C::cVoice);
        QVERIFY(!list.Box());
        PressKey(&list.Window, Qt::Key_F2);
        QVERIFY(!list.Box());
        QCOMPARE(list.Voice(1), TVoice::vcMp3);
    }

    // Thousands of rows hold no widget but the one box open, and are edited as a few are.
    void thousandsOfRows()
    {
        TList list(5000);
        QVERIFY(list.View->viewport()->findChildren<QWidget*>().isEmpty());
        list.Click(4999, C::cVoice);
        QComboBox* box = list.Box();
        QVERIFY(box);
        QTRY_VERIFY(box->view()->isVisible());
        PressKey(box->view()->window(), Qt::Key_Home);
        PressKey(box->view()->window(), Qt::Key_Return);
        QTRY_VERIFY(!box->view()->isVisible());
        QCOMPARE(list.Voice(4999), TVoice::vcQcelp);
        list.Click(4998, C::cTitle);
        QTRY_VERIFY(list.View->viewport()->findChildren<QWidget*>().isEmpty());
        PressKey(&list.Window, Qt::Key_F2);
        PressKey(&list.Window, Qt::Key_A, Qt::ControlModifier);
        TypeKeys(&list.Window, QStringLiteral("last but one"));
        PressKey(&list.Window, Qt::Key_Return);
        QCOMPARE(list.Model.Rows()[4998].Title, QStringLiteral("last but one"));
        QVERIFY(list.Model.moveRow(QModelIndex(), 4998, QModelIndex(), 0));
        QCOMPARE(list.Model.index(0, C::cTitle).data().toString(), QStringLiteral("last but one"));
        QTRY_VERIFY(list.View->viewport()->findChildren<QWidget*>().isEmpty());
    }
};

QTEST_MAIN(TestBatchModel)
#include "tst_BatchModel.moc"
