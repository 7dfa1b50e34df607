#pragma once
#include <QHash>
#include <QLineEdit>
#include <QMainWindow>
#include <QStringList>
#include <memory>
#include <optional>

#include "app/rules/InputRules.h"
#include "platform/system/NativePath.h"
#include "app/SiteSettings.h"
#include "app/rules/MovieChecks.h"
#include "platform/widgets/Dialogs.h"
#include "platform/movie/ProbeThread.h"
#include "platform/copy/ShellCopyFile.h"

class QComboBox;
class QProgressBar;
class QTimer;
class QWidget;

namespace Ui {
class MainForm;
}

namespace verandel {

class TMenuItem;
class TDropDst;
class TIniSaveProps;

// Adds Value to the box's list under the main window's history limit.
void AddHistory(QComboBox* Box, const QString& Value);
// Lets the user choose a folder, preselecting Path; true and the folder in Path on a choice.
bool BrowseFolder(QString& Path);

// The main window. Its controls carry the object names of the form (Unit1.ui); tests reach
// them with findChild and the menus through their actions.
class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    // The designed size of the window below its menu bar.
    static constexpr int ClientWidth = 458;
    static constexpr int ClientHeight = 484;

    // SettingsFile overrides where the settings live (tests); empty means the program's own file.
    // ReaderFolders: where the movie reader is looked for, the program's own places when not
    // given (tests give none to run without inspection).
    explicit TMainForm(QWidget* Parent = nullptr, const QString& SettingsFile = QString(),
                       const std::optional<QStringList>& ReaderFolders = std::nullopt);
    ~TMainForm() override;

    // The limit of the history lists (the menu's choice).
    int HistoryLimit() const;
    // Takes Files in on the copy page as a drop of them does (the program's arguments, a later
    // start's files). While a dialog of the window is open or a make is under way, when no drop
    // could be made, they wait and come in afterwards.
    void TakeInFiles(const QStringList& Files);

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void showEvent(QShowEvent* Event) override;

private slots:
    // Handlers, named after their controls and events.
    void Close1Click();
    void MI_AlwaysTopClick();
    void MI_LowerCaseClick();
    void MI_AboutClick();
    void MI_SitesClick();
    void MI_SiteCheckClick();
    void bbtn_makeClick();
    void bbtn_fileopenClick();
    void bbtn_OpenMVFileClick();
    void bbtn_diropenhtmlClick();
    void bbtn_diropenmovieClick();

private:
    void FormCreate();
    void TakeInHeldFiles();
    void FormDestroy();
    void FormShow();
    void sb_dlClick(QObject* Sender);
    void N301Click(QObject* Sender);
    void LinkKindClick(QObject* Sender);
    void DropDst1FileDrop(QObject* Sender, const QStringList& Files, int X, int Y);
    void filename_historyKeyDown(QObject* Sender, int Key);
    void filename_historyChange(QObject* Sender);
    void dltitle_historyChange(QObject* Sender);
    void filename_historyExit(QObject* Sender);
    void IniSaveProps1AfterLoad(QObject* Sender);
    void IniSaveProps1AfterSave(QObject* Sender);
    void IniSaveProps1FindStrValue(QObject* Sender, const QString& Section, const QString& Key, const QString& Value,
                                   bool& Continue);

    // The steps of making the window.
    void MakeCopyBar();
    void PaintAsDesigned();
    void SetUpChoices();
    void SetUpHistoryBoxes();
    void ConnectButtons();
    void MakeDropTarget();
    void PlaceWindow();
    void BuildMenu();
    void BindSettings(const QString& SettingsFile);
    void ApplyAlwaysTop();
    // The sites written into the settings file at once, the rest of it kept as it is.
    void SaveSites();
    bool FormKeyPress(QWidget* Target);
    TMakeMode ActivePage() const;
    // The inputs of the make command as the controls hold them.
    TMakeInputs ReadInputs() const;
    // Shows a failed rule and moves the focus.
    void Report(const TRuleFailure& Failure);
    QWidget* ControlOf(TInputControl Control) const;
    void TakeInSource(const QString& Path);
    // Several movies at once: the batch list, on the page shown.
    void TakeInBatch(const QStringList& Files);
    // The open dialog at the page's file Current, several files allowed: one goes to TakeIn, more
    // to the batch list. Folder: where it starts when Current names none.
    void OpenMovies(const QString& Current, const QString& Folder, void (TMainForm::*TakeIn)(const QString&));
    void TakeInDirectMovie(const QString& Path);
    void TakeInProposals(const QString& Path, bool ProposeCopyName);
    void MeasureSize(TMakeMode Page, const QString& Path);
    // Reads what the movie holds: 映像なし and 音声 set from it, its summary under the page's field.
    void InspectMovie(TMakeMode Page, const QString& Path);
    void MovieInspected(quint64 Ticket, const QString& Path, const TMovieInfo& Info);
    void ShowSummary(TMakeMode Page, const QString& Text);
    // The line that says what the make did: the copy (Copied, when the page copies) and the tag on
    // the clipboard; where the site has an address, the movie's (Address) names it.
    void SayMade(std::optional<TCopyResult::TOutcome> Copied, const QString& CopyName, const QString& Address);
    // Any change of an input clears that line.
    void WatchChanges();
    TCopyResult CopyAside(const TMakePlan& Plan);
    TMovieChoices Choices() const;
    QComboBox* HistoryBox(QObject* Sender) const;
    // The history boxes with the settings sections that hold their lists.
    QList<std::pair<QComboBox*, QString>> HistorySections() const;
    QList<QComboBox*> HistoryBoxes() const;
    // The read-only fields of the files and folders of both pages.
    QList<QLineEdit*> FileFields() const;
    // The values of a history section as the settings file holds them now, read as loading reads them.
    QStringList StoredHistory(const QString& Section);

    std::unique_ptr<Ui::MainForm> ui;
    TMenuItem* File1;
    TMenuItem* MI_SiteCheck;
    TMenuItem* Close1;
    TMenuItem* N1;
    TMenuItem* MI_AlwaysTop;
    TMenuItem* MI_LowerCase;
    TMenuItem* MI_HisCount;
    TMenuItem* HisCount0;
    TMenuItem* HisCount5;
    TMenuItem* HisCount10;
    TMenuItem* HisCount20;
    TMenuItem* MI_Link;
    TMenuItem* LinkKind0;
    TMenuItem* LinkKind1;
    TMenuItem* LinkKind2;
    TMenuItem* MI_Sites;
    TMenuItem* N2;
    TMenuItem* MI_About;
    TOpenDialog OpenDialog1;
    TDropDst* DropDst1 = nullptr;
    TIniSaveProps* IniSaveProps1 = nullptr;

    TPageSize FFileSize[2]; // by TMakeMode
    std::unique_ptr<TProbeThread> FProbes;
    quint64 FInspection[2] = {0, 0}; // the ticket of each page's movie while it is being read
    TMovieInfo FMovie[2]; // what the movie taken in last on each page holds
    QProgressBar* FCopyProgress = nullptr;
    bool FMaking = false;
    QList<QStringList> FHeldFiles; // handed in while the window took no input, oldest first
    bool FTakingIn = false; // held files are being taken in
    bool FBatchPending = false; // the list of several movies is about to open, or open
    QHash<QString, QStringList> FLoadedHistory; // by section: the values the settings file held at load
    QTimer* FHeldTimer = nullptr;
    QString FSourcePath; // the copy page's source as chosen, before the lower-case rule
    QList<TSite> FSites;
    TSiteValues FSiteValues; // the settings file's sites while it is read
    bool FAutoComplete = false;
    bool FShown = false;
};

} // namespace verandel
