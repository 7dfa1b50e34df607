#pragma once
#include <QMainWindow>
#include <QStringList>
#include <cstdint>
#include <string>

#include "platform/Dialogs.h"

class QComboBox;
class QLineEdit;
class QWidget;

namespace Ui {
class MainForm;
}

namespace verandel {

class TMenuItem;
class TDropDst;
class TIniSaveProps;

// -1 blank, 0 mixed widths, 1 single-byte only, 2 double-byte only (CP932 bytes).
int TextWidthKind(const std::string& S);
// Adds Value to the box's list under the main window's history limit.
void AddHistory(QComboBox* Box, const QString& Value);
// The folder without one final separator.
QString StripTrailingDelimiter(const QString& S);
// Lets the user choose a folder, preselecting Path; true and the folder in Path on a choice.
bool BrowseFolder(QString& Path);

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    // SettingsFile overrides where the settings live (tests); empty means the program's own file.
    explicit TMainForm(QWidget* parent = nullptr, const QString& SettingsFile = QString());
    ~TMainForm() override;

    Ui::MainForm* ui;
    TMenuItem* File1;
    TMenuItem* Close1;
    TMenuItem* N1;
    TMenuItem* MI_AlwaysTop;
    TMenuItem* MI_LowerCase;
    TMenuItem* MI_HisCount;
    TMenuItem* HisCount0;
    TMenuItem* HisCount5;
    TMenuItem* HisCount10;
    TMenuItem* HisCount20;
    TMenuItem* N2;
    TMenuItem* MI_About;
    TOpenDialog OpenDialog1;
    TDropDst* DropDst1 = nullptr;
    TIniSaveProps* IniSaveProps1 = nullptr;

    bool CheckInputs();
    int HistoryLimit() const;

    // Handlers, named after their controls and events.
    void FormCreate();
    void FormDestroy();
    void FormShow();
    void Close1Click();
    void MI_AlwaysTopClick();
    void MI_LowerCaseClick();
    void MI_AboutClick();
    void sb_dlClick(QObject* Sender);
    void N301Click(QObject* Sender);
    void bbtn_makeClick();
    void bbtn_fileopenClick();
    void bbtn_OpenMVFileClick();
    void DropDst1FileDrop(QObject* Sender, const QStringList& Files, int X, int Y);
    void bbtn_diropenhtmlClick();
    void bbtn_diropenmovieClick();
    void filename_historyKeyDown(QObject* Sender, int Key);
    void filename_historyChange(QObject* Sender);
    void dltitle_historyChange(QObject* Sender);
    void filename_historyExit(QObject* Sender);
    void IniSaveProps1AfterLoad(QObject* Sender);
    void IniSaveProps1AfterSave(QObject* Sender);
    void IniSaveProps1FindStrValue(QObject* Sender, const QString& Section, const QString& Key,
                                   const QString& Value, bool& Continue);

    // The measured size of the movie of the copy page (0) or the direct page (1).
    struct TPageSize {
        std::int32_t Size = 0;
        bool Known = true;
    };
    TPageSize FileSizeOf(int page) const { return FFileSize[page]; }
    // The path of the copy page's source file as chosen, before the lower-case rule.
    QString SourcePath() const { return FSourcePath; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void BuildMenu();
    void ApplyAlwaysTop();
    bool FormKeyPress(QWidget* target);
    int ActivePage() const;
    void Inform(const QString& message, QWidget* focus);
    void TakeInSource(const QString& path);
    void TakeInDirectMovie(const QString& path);
    void TakeInProposals(const QString& path, bool proposeCopyName);
    void MeasureSize(int page, const QString& path);
    QString LowerCaseRule(const QString& path) const;
    QComboBox* HistoryBox(QObject* sender) const;

    TPageSize FFileSize[2];
    QString FSourcePath;
    bool FAutoComplete = false;
    bool FShown = false;
};

} // namespace verandel
