#include "platform/widgets/Dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QAbstractItemView>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTreeView>
#include <deque>

namespace verandel {

namespace {
bool seamEnabled = false;
std::deque<QVariant> answers;
QList<DialogSeam::Record> records;

QVariant nextAnswer()
{
    if (answers.empty())
        return {};
    QVariant a = answers.front();
    answers.pop_front();
    return a;
}

// Qt's own dialog, opened large enough that the name, size, type and date columns show whole.
void PrepareFileDialog(QFileDialog& dialog, QWidget* parent)
{
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setViewMode(QFileDialog::Detail);
    if (auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        QHeaderView* header = view->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int column = 1; column < header->count(); ++column)
            header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    }
    QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    const QSize room = screen ? screen->availableGeometry().size() * 9 / 10 : QSize(800, 560);
    dialog.resize(QSize(800, 560).boundedTo(room).expandedTo(dialog.minimumSizeHint()));
}

QMessageBox::Icon iconOf(TMsgDlgType type)
{
    switch (type) {
    case mtWarning:
        return QMessageBox::Warning;
    case mtError:
        return QMessageBox::Critical;
    case mtInformation:
        return QMessageBox::Information;
    case mtConfirmation:
        return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}
} // namespace

void ShowMessage(QWidget* parent, TMsgDlgType type, const QString& caption, const QString& text)
{
    if (seamEnabled) {
        records.append({QStringLiteral("message"), type, caption, text, {}});
        nextAnswer();
        return;
    }
    QMessageBox box(iconOf(type), caption, text, QMessageBox::NoButton, parent);
    box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.exec();
}

bool AskYesNo(QWidget* parent, const QString& caption, const QString& text)
{
    if (seamEnabled) {
        records.append({QStringLiteral("question"), mtConfirmation, caption, text, {}});
        return nextAnswer().toBool();
    }
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::NoButton, parent);
    QPushButton* yes = box.addButton(QStringLiteral("はい"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QStringLiteral("いいえ"), QMessageBox::NoRole);
    box.setDefaultButton(no);
    box.setEscapeButton(no);
    box.exec();
    return box.clickedButton() == yes;
}

TAnswer AskYesNoToAll(QWidget* parent, const QString& caption, const QString& text)
{
    if (seamEnabled) {
        records.append({QStringLiteral("question to all"), mtConfirmation, caption, text, {}});
        const QVariant answer = nextAnswer();
        return answer.isValid() ? static_cast<TAnswer>(answer.toInt()) : TAnswer::No;
    }
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::NoButton, parent);
    QPushButton* yes = box.addButton(QStringLiteral("はい"), QMessageBox::YesRole);
    QPushButton* yesToAll = box.addButton(QStringLiteral("すべてはい"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QStringLiteral("いいえ"), QMessageBox::NoRole);
    QPushButton* noToAll = box.addButton(QStringLiteral("すべていいえ"), QMessageBox::NoRole);
    box.setDefaultButton(no);
    box.setEscapeButton(no);
    box.exec();
    const QAbstractButton* clicked = box.clickedButton();
    return clicked == yes     ? TAnswer::Yes
        : clicked == yesToAll ? TAnswer::YesToAll
        : clicked == noToAll  ? TAnswer::NoToAll
                              : TAnswer::No;
}

bool ChooseFolder(QWidget* parent, const QString& title, QString& path)
{
    QString chosen;
    if (seamEnabled) {
        records.append({QStringLiteral("folder"), -1, title, path, {}});
        chosen = nextAnswer().toString();
    } else {
        QFileDialog dialog(parent, title);
        PrepareFileDialog(dialog, parent);
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly, true);
        if (!path.isEmpty() && QFileInfo(path).isDir())
            dialog.setDirectory(path);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return false;
        chosen = dialog.selectedFiles().constFirst();
    }
    if (chosen.isEmpty() || !QFileInfo(chosen).isDir())
        return false;
    path = QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(chosen).absoluteFilePath()));
    return true;
}

bool TOpenDialog::Execute(QWidget* parent)
{
    // Never the program's working folder, which a user does not choose.
    if (InitialDir.isEmpty() || !QFileInfo(InitialDir).isDir())
        InitialDir = QDir::toNativeSeparators(QDir::homePath());
    QStringList chosen;
    if (seamEnabled) {
        records.append({QStringLiteral("open"), -1, QString(), QString(), {InitialDir, FileName, Filter, DefaultExt}});
        const QVariant answer = nextAnswer();
        chosen = answer.typeId() == QMetaType::QStringList ? answer.toStringList() : QStringList{answer.toString()};
    } else {
        QFileDialog dialog(parent);
        PrepareFileDialog(dialog, parent);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        // Any name, even one that does not exist; the list still takes several at once.
        dialog.setFileMode(QFileDialog::AnyFile);
        if (AllowMultiple)
            for (auto* view : dialog.findChildren<QAbstractItemView*>())
                view->setSelectionMode(QAbstractItemView::ExtendedSelection);
        dialog.setNameFilter(Filter);
        dialog.setDefaultSuffix(DefaultExt);
        dialog.setDirectory(InitialDir);
        // A whole path would move the dialog to its folder, away from InitialDir.
        if (!FileName.isEmpty())
            dialog.selectFile(QFileInfo(FileName).fileName());
        if (dialog.exec() != QDialog::Accepted)
            return false;
        chosen = dialog.selectedFiles();
    }
    chosen.removeAll(QString());
    if (chosen.isEmpty())
        return false;
    if (!AllowMultiple)
        chosen = chosen.mid(0, 1);
    for (QString& file : chosen) {
        file = QDir::toNativeSeparators(file);
        if (!DefaultExt.isEmpty() && QFileInfo(file).suffix().isEmpty())
            file += QLatin1Char('.') + DefaultExt;
    }
    Files = chosen;
    FileName = chosen.constFirst();
    InitialDir = QDir::toNativeSeparators(QFileInfo(FileName).absolutePath());
    return true;
}

void ReportError(const QString& message)
{
    ShowMessage(QApplication::activeWindow(), mtError, QApplication::applicationDisplayName(), message);
}

void ReportException(const std::exception& e)
{
    ReportError(QString::fromUtf8(e.what()));
}

namespace DialogSeam {
void SetEnabled(bool enabled)
{
    seamEnabled = enabled;
}
bool Enabled()
{
    return seamEnabled;
}
void QueueAnswer(const QVariant& answer)
{
    answers.push_back(answer);
}
QList<Record> TakeRecords()
{
    QList<Record> r;
    r.swap(records);
    return r;
}
void Clear()
{
    answers.clear();
    records.clear();
}
} // namespace DialogSeam

} // namespace verandel
