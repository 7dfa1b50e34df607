#pragma once
#include <QDialog>
#include <QStringList>
#include <memory>
#include <optional>

#include "app/CheckModel.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTableView;

namespace verandel {

class TCheckRunner;
class TSiteCheck;

// サイトの確認: the site's movie tags checked (TSiteCheck, off the window's thread), one row a
// finding (TCheckModel, drawn by TFindingDelegate); Enter or a double click opens a row's page
// with the system's program for it, the row's menu copies "page:line"; 修正 repairs what can be
// repaired after one question and shows each row's result.
class TCheckForm : public QDialog {
    Q_OBJECT
public:
    // Root: the site's root folder, checked at once; empty: chosen in the dialog, which opens
    // at Folder. ReaderFolders as for TMovieProbe.
    TCheckForm(const QString& Root, const QString& Folder, std::optional<QStringList> ReaderFolders = std::nullopt,
               QWidget* Owner = nullptr);
    ~TCheckForm() override;

    bool Running() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void ChooseRoot();
    void StartCheck();
    void CheckDone();
    void Repair();
    void RepairsDone();
    void OpenPage(int Row);
    void ShowRowMenu(int Row, const QPoint& Global);
    void SetRunning(bool Running);
    void ShowRoot();
    // A close while a check runs: it is stopped and waited for.
    void StopRunning();

    QString FRoot;
    QString FFolder;
    std::optional<QStringList> FReaderFolders;
    std::unique_ptr<TSiteCheck> FCheck;
    std::unique_ptr<TCheckRunner> FRunner;
    TCheckModel* FModel;
    QLabel* FRootLabel;
    QPushButton* FChoose;
    QPushButton* FAgain;
    QTableView* FTable;
    QLabel* FSummary;
    QProgressBar* FProgress;
    QLabel* FCurrent;
    QPushButton* FCancel;
    QPushButton* FOpen;
    QPushButton* FFix;
    QPushButton* FClose;
};

} // namespace verandel
