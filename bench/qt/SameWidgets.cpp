// The reference for start-up and memory: the program's main window as its form file
// (app/Unit1.ui) describes it, with the program's font, style, icons, menu and size, and
// nothing behind it: no settings, no handlers. Quits when the window is closed.
#include "app/icons/ProgramIcon.h"
#include "platform/widgets/DesignFont.h"
#include "platform/widgets/ProgramStyle.h"
#include "platform/widgets/RadioGroup.h"
#include "ui_Unit1.h"

#include <QActionGroup>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

using namespace verandel;

namespace {

// The main window's menu: the same items, with their ticks, and no actions behind them.
void AddMenu(QMainWindow& window)
{
    QMenuBar* bar = window.menuBar();
    bar->addMenu(QStringLiteral("ファイル"))->addAction(QStringLiteral("閉じる"))->setShortcut(Qt::CTRL | Qt::Key_Q);
    QMenu* settings = bar->addMenu(QStringLiteral("設定"));
    for (const QString& text : {QStringLiteral("常に前面に表示"), QStringLiteral("半角英数文字を小文字に変換")})
        settings->addAction(text)->setCheckable(true);
    settings->actions().last()->setChecked(true);
    QMenu* counts = settings->addMenu(QStringLiteral("入力項目の履歴数"));
    auto* group = new QActionGroup(&window);
    for (const QString& text :
         {QStringLiteral("なし"), QStringLiteral("5"), QStringLiteral("10"), QStringLiteral("20")}) {
        QAction* a = group->addAction(counts->addAction(text));
        a->setCheckable(true);
        a->setChecked(text == QStringLiteral("10"));
    }
    settings->addSeparator();
    settings->addAction(QStringLiteral("このソフトについて"));
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    UseProgramStyle();
    QMainWindow window;
    Ui::MainForm ui;
    ui.setupUi(&window);
    window.setFont(DesignFont(12));
    ui.bbtn_make->setFont(DesignFont(15));
    ui.rg_type->SetItems({QStringLiteral("ダウンロード"), QStringLiteral("ショートストリーミング")});
    ui.rg_type->SetItemIndex(0);
    ui.rg_voice->SetItems({QStringLiteral("QCELP"), QStringLiteral("MP3"), QStringLiteral("なし")});
    ui.rg_voice->SetItemIndex(0);
    AddMenu(window);
    window.setWindowIcon(ProgramIcon());
    window.setFixedSize(458, 484 + window.menuBar()->sizeHint().height());
    window.show();
    return app.exec();
}
