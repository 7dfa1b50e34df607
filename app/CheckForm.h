#pragma once
#include <QDialog>
#include <QSet>
#include <QStringList>
#include <memory>

#include "app/CheckModel.h"
#include "platform/movie/MovieInfo.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTableView;

namespace verandel {

class TCheckRunner;
class TProbeThread;
class TSiteCheck;

// サイトの確認: the site's movie tags checked (TSiteCheck, off the window's thread), one row a
// finding (TCheckModel, drawn by TFindingDelegate); Enter or a double click opens a row's page
// with the system's program for it, the row's menu copies "page:line"; 修正 repairs what can be
// repaired after one question and shows each row's result.
class TCheckForm : public QDialog {
    Q_OBJECT
public:
    // Root: the site's root folder, checked at once, and Address where it is published (empty
    // when not known); an empty Root is chosen in the dialog, which opens at Folder. The movies
    // are read by Probes, the window's.
    TCheckForm(const QString& Root, const QString& Address, const QString& Folder, TProbeThread& Probes,
               QWidget* Owner = nullptr);
    ~TCheckForm() override;

    bool Running() const;

protected:
    void closeEvent(QCloseEvent* Event) override;
    void reject() override;

private:
    void ChooseRoot();
    void StartCheck();
    // The pages are read: now their movies, two at a time, so that a cancel stops soon.
    void PagesDone();
    void AskMovies();
    void MovieRead(quint64 Ticket, const QString& Path, const TMovieInfo& Info);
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
    QString FAddress; // of the site at FRoot
    QString FFolder;
    TProbeThread& FProbes;
    std::unique_ptr<TSiteCheck> FCheck;
    std::unique_ptr<TCheckRunner> FRunner;
    QStringList FMovies; // of the check, to read
    qsizetype FNextMovie = 0;
    QSet<quint64> FAsked; // the readings under way
    bool FMoviesCancelled = false;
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
