/*
 * Runs the modal message boxes, questions and file or folder choosers, and can answer them from a
 * queue instead of showing them. Each dialog function branches on the shared seamEnabled flag:
 * when set, it appends a record and takes the next queued answer; otherwise it builds and executes
 * a Qt dialog. The two choosers then send the result of either branch through the same checks
 * before changing the caller's path or the object's fields. Error reports go through ShowMessage,
 * so they are recorded too. The flag, queue and records are plain globals without locking.
 */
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

// An empty queue gives an invalid QVariant, which converts to false or to an empty string; callers
// rely on this to mean no or cancel.
QVariant NextAnswer()
{
    if (answers.empty())
        return {};
    QVariant a = answers.front();
    answers.pop_front();
    return a;
}

// Qt's own dialog, opened large enough that the name, size, type and date columns show whole.
void PrepareFileDialog(QFileDialog& Dialog, QWidget* Parent)
{
    // The lookup below needs Qt's own widgets, which a native dialog would not offer. The name
    // "treeView" is internal to Qt, hence the null check.
    Dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    Dialog.setViewMode(QFileDialog::Detail);
    if (auto* view = Dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        QHeaderView* header = view->header();
        // Only the name column takes up spare width; the others follow their contents.
        header->setStretchLastSection(false);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int column = 1; column < header->count(); ++column)
            header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    }
    QScreen* screen = Parent ? Parent->screen() : QGuiApplication::primaryScreen();
    // At most nine tenths of the usable screen: 800x600 gives 720x540, so the dialog opens at that
    // instead of 800x560. The minimum size hint is applied last and wins even over the screen
    // limit.
    const QSize room = screen ? screen->availableGeometry().size() * 9 / 10 : QSize(800, 560);
    Dialog.resize(QSize(800, 560).boundedTo(room).expandedTo(Dialog.minimumSizeHint()));
}

QMessageBox::Icon IconOf(TMsgDlgType Type)
{
    switch (Type) {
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

void ShowMessage(QWidget* Parent, TMsgDlgType Type, const QString& Caption, const QString& Text)
{
    if (seamEnabled) {
        records.append({QStringLiteral("message"), Type, Caption, Text, {}});
        // The answer is dropped, but a message still uses up one queue entry, so answers queued
        // for later questions must allow for it.
        NextAnswer();
        return;
    }
    QMessageBox box(IconOf(Type), Caption, Text, QMessageBox::NoButton, Parent);
    box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.exec();
}

bool AskYesNo(QWidget* Parent, const QString& Caption, const QString& Text)
{
    if (seamEnabled) {
        records.append({QStringLiteral("question"), mtConfirmation, Caption, Text, {}});
        return NextAnswer().toBool();
    }
    QMessageBox box(QMessageBox::Question, Caption, Text, QMessageBox::NoButton, Parent);
    QPushButton* yes = box.addButton(QStringLiteral("はい"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QStringLiteral("いいえ"), QMessageBox::NoRole);
    // Enter and Escape both lead to no, so yes takes a deliberate choice.
    box.setDefaultButton(no);
    box.setEscapeButton(no);
    box.exec();
    return box.clickedButton() == yes;
}

TAnswer AskYesNoToAll(QWidget* Parent, const QString& Caption, const QString& Text)
{
    if (seamEnabled) {
        records.append({QStringLiteral("question to all"), mtConfirmation, Caption, Text, {}});
        const QVariant answer = NextAnswer();
        // Validity is tested first because an invalid answer converts to 0, which is TAnswer::Yes.
        return answer.isValid() ? static_cast<TAnswer>(answer.toInt()) : TAnswer::No;
    }
    QMessageBox box(QMessageBox::Question, Caption, Text, QMessageBox::NoButton, Parent);
    QPushButton* yes = box.addButton(QStringLiteral("はい"), QMessageBox::YesRole);
    QPushButton* yesToAll = box.addButton(QStringLiteral("すべてはい"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QStringLiteral("いいえ"), QMessageBox::NoRole);
    QPushButton* noToAll = box.addButton(QStringLiteral("すべていいえ"), QMessageBox::NoRole);
    box.setDefaultButton(no);
    box.setEscapeButton(no);
    box.exec();
    const QAbstractButton* clicked = box.clickedButton();
    // Whatever is not one of the three tested buttons counts as No.
    return clicked == yes     ? TAnswer::Yes
        : clicked == yesToAll ? TAnswer::YesToAll
        : clicked == noToAll  ? TAnswer::NoToAll
                              : TAnswer::No;
}

// Path is both the starting folder and the result; it stays untouched whenever false is returned.
bool ChooseFolder(QWidget* Parent, const QString& Title, QString& Path)
{
    QString chosen;
    if (seamEnabled) {
        records.append({QStringLiteral("folder"), -1, Title, Path, {}});
        chosen = NextAnswer().toString();
    } else {
        QFileDialog dialog(Parent, Title);
        PrepareFileDialog(dialog, Parent);
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly, true);
        if (!Path.isEmpty() && QFileInfo(Path).isDir())
            dialog.setDirectory(Path);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return false;
        chosen = dialog.selectedFiles().constFirst();
    }
    // Applies to queued answers too: one that names no existing folder cancels.
    if (chosen.isEmpty() || !QFileInfo(chosen).isDir())
        return false;
    // Made absolute before cleaning, so a relative answer no longer depends on the working folder;
    // "/data/x/" becomes "/data/x".
    Path = QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(chosen).absoluteFilePath()));
    return true;
}

// On cancel Files and FileName keep their earlier values, though InitialDir may already have been
// replaced by the home folder.
bool TOpenDialog::Execute(QWidget* Parent)
{
    // Never the program's working folder, which a user does not choose.
    if (InitialDir.isEmpty() || !QFileInfo(InitialDir).isDir())
        InitialDir = QDir::toNativeSeparators(QDir::homePath());
    QStringList chosen;
    if (seamEnabled) {
        records.append({QStringLiteral("open"), -1, QString(), QString(), {InitialDir, FileName, Filter, DefaultExt}});
        const QVariant answer = NextAnswer();
        // A single answer becomes a list of one; a missing answer becomes one empty string, which
        // is removed below and so cancels.
        chosen = answer.typeId() == QMetaType::QStringList ? answer.toStringList() : QStringList{answer.toString()};
    } else {
        QFileDialog dialog(Parent);
        PrepareFileDialog(dialog, Parent);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        // Any name, even one that does not exist; the list still takes several at once.
        dialog.setFileMode(QFileDialog::AnyFile);
        // Has to follow setFileMode, which puts the views back to single selection for this mode.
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
        // Done here as well as by the dialog, so queued names get it too: with "txt", "report"
        // becomes "report.txt" while "report.old" stays.
        if (!DefaultExt.isEmpty() && QFileInfo(file).suffix().isEmpty())
            file += QLatin1Char('.') + DefaultExt;
    }
    Files = chosen;
    FileName = chosen.constFirst();
    // The next use opens in the folder of the file just chosen.
    InitialDir = QDir::toNativeSeparators(QFileInfo(FileName).absolutePath());
    return true;
}

void ReportError(const QString& Message)
{
    // With no active window the parent is null and the box stands alone.
    ShowMessage(QApplication::activeWindow(), mtError, QApplication::applicationDisplayName(), Message);
}

void ReportException(const std::exception& E)
{
    // The exception's text is decoded as UTF-8, so throwers must supply that encoding.
    ReportError(QString::fromUtf8(E.what()));
}

namespace DialogSeam {
// Leaves queued answers and records in place; Clear drops them.
void SetEnabled(bool Enabled)
{
    seamEnabled = Enabled;
}
bool Enabled()
{
    return seamEnabled;
}
void QueueAnswer(const QVariant& Answer)
{
    answers.push_back(Answer);
}
QList<Record> TakeRecords()
{
    // Swapping with an empty list hands over the records and resets them, so each is returned
    // once.
    QList<Record> r;
    r.swap(records);
    return r;
}
// Does not switch the seam off.
void Clear()
{
    answers.clear();
    records.clear();
}
} // namespace DialogSeam

} // namespace verandel
