#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <exception>

class QObject;
class QWidget;

namespace verandel {

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation };

// A modal message box with the given caption, icon and one "OK" button.
void ShowMessage(QWidget* Parent, TMsgDlgType Type, const QString& Caption, const QString& Text);

// A modal yes/no question; true when the user answered yes.
bool AskYesNo(QWidget* Parent, const QString& Caption, const QString& Text);

// A question asked for each of several items, answered for this one or for all that follow.
enum class TAnswer { Yes, YesToAll, No, NoToAll };
// No by default and on Escape.
TAnswer AskYesNoToAll(QWidget* Parent, const QString& Caption, const QString& Text);

// A folder dialog that shows only folders, opened at Path; true and the chosen folder
// (without a final separator, unless it is a root) in Path when the user chose one.
bool ChooseFolder(QWidget* Parent, const QString& Title, QString& Path);

// The open-file dialog, kept as an object so that its folder and name persist between uses.
class TOpenDialog {
public:
    QString DefaultExt; // without the dot
    QString Filter; // "description(*.ext)"
    QString InitialDir; // the home folder where it names none
    QString FileName; // on success, the full chosen path (the first when there are several)
    bool AllowMultiple = false; // several files can be chosen in the list
    QStringList Files; // on success, every chosen path in the order the dialog gives
    // Shows the dialog; accepts a typed name that does not exist. False on cancel.
    bool Execute(QWidget* Parent);
};

// The application's error report: a critical box captioned with the application's title.
void ReportException(const std::exception& E);
void ReportError(const QString& Message);

// Test seam: while enabled, no dialog is shown. Each one is recorded and takes the next queued
// answer (bool for a question, TAnswer as int for a question to all, QString for a folder or
// file dialog or QStringList for several files, an empty string cancels);
// with no answer queued, a question answers no and a chooser cancels.
namespace DialogSeam {
struct Record {
    QString Kind; // "message", "question", "folder", "open"
    int Type = -1; // TMsgDlgType for messages
    QString Caption; // or the dialog's title
    QString Text; // message text, or the folder/file the dialog opened at
    QStringList Extra; // open dialog: initial folder, file name, filter, default suffix
};
void SetEnabled(bool Enabled);
bool Enabled();
void QueueAnswer(const QVariant& Answer);
QList<Record> TakeRecords();
void Clear();
} // namespace DialogSeam

} // namespace verandel
