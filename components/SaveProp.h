#pragma once
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

namespace verandel {

class TFrameMemory;
class TMemIniFile;
class TCustomSaveProps;
class TProps;

// How a bound value travels through the store.
enum TValueKind : std::uint8_t { vkNone, vkOrd, vkStr, vkFloat, vkObject };

// True when the component has a property of that name, letters in any case.
bool HasPublishedProp(const QObject* Component, const QString& PropName);

// One binding: a property of a component, stored under a section and key.
class TProp {
public:
    explicit TProp(TProps* Collection);
    TProp(const TProp&) = delete;
    TProp& operator=(const TProp&) = delete;

    // Copies the component and names through their setters, then Enabled.
    void Assign(const TProp& Source);
    // "<component name>.<PropName>", or "TProp" while either is missing.
    QString GetDisplayName() const;
    bool IsValid() const;
    // The effective section and key; false (both empty) when the binding is not valid.
    bool GetSectionKey(QString& Section, QString& Key) const;
    // Recomputes the value kind and the unique key.
    void Refresh();

    // Read or write the bound property; they do nothing (0, empty) while the binding is not valid.
    int GetOrdValue() const;
    void SetOrdValue(int Value);
    QString GetStrValue() const;
    void SetStrValue(const QString& Value);
    double GetFloatValue() const;
    void SetFloatValue(double Value);
    // The object an object-valued property holds.
    QObject* GetObjectValue() const;

    // Remembers the text a load found and the value it left in the property. While the
    // property keeps that value, a save writes the text back as it was: what the property
    // cannot hold (a broken number, a text too long for it) is not lost.
    void RememberLoaded(const QString& Text);
    bool KeepsLoaded() const;
    const QString& LoadedText() const { return FLoadedText; }

    QObject* Compo() const { return FCompo; }
    void SetCompo(QObject* Value);
    const QString& PropName() const { return FPropName; }
    void SetPropName(const QString& Value);
    const QString& SectionName() const { return FSectionName; }
    void SetSectionName(const QString& Value);
    const QString& KeyName() const { return FKeyName; }
    void SetKeyName(const QString& Value);
    // Takes part in loading and saving; setting it refreshes nothing.
    bool Enabled = true;

    const QString& UniqueKey() const { return FUniqueKey; }
    TValueKind ValueKind() const { return FValueKind; }
    TProps* Collection() const { return FCollection; }

private:
    TProps* FCollection;
    QObject* FCompo = nullptr;
    QString FPropName;
    QString FSectionName;
    QString FKeyName;
    QString FUniqueKey;
    TValueKind FValueKind = vkNone;
    QString FLoadedText;
    QVariant FLoadedValue; // invalid while nothing was loaded
};

// The bindings of one settings component, in order.
class TProps {
public:
    explicit TProps(TCustomSaveProps* SaveProps);
    TProps(const TProps&) = delete;
    TProps& operator=(const TProps&) = delete;
    ~TProps();

    TProp* Add();
    // A new binding; the names are set before the component, as a form description does.
    TProp* Add(QObject* Compo, const QString& PropName, const QString& SectionName = {}, const QString& KeyName = {});
    int Count() const { return int(FItems.size()); }
    TProp* Items(int Index) const { return FItems.at(std::size_t(Index)).get(); }
    TProp* operator[](int Index) const { return Items(Index); }
    void Delete(int Index);
    void Clear();
    // Replaces the items by copies of the source's items.
    void Assign(const TProps& Source);

    // No other valid binding than prop uses that section and key (ASCII letters in any case).
    bool IsUnique(const TProp* Prop, const QString& Section, const QString& Key) const;
    TCustomSaveProps* GetOwner() const { return FSaveProps; }

    // The columns a list of the bindings shows: "Property", "Section", "Key".
    int GetAttrCount() const { return 3; }
    QString GetAttr(int Index) const;
    QString GetItemAttr(int Index, int ItemIndex) const;

private:
    TCustomSaveProps* FSaveProps;
    std::vector<std::unique_ptr<TProp>> FItems;
};

enum class TRestoreKind : std::uint8_t { Enabled, AllowMinimize, AllowMaximize };

// A set of TRestoreKind: bit 0 Enabled, bit 1 AllowMinimize, bit 2 AllowMaximize.
class TRestorePlacement {
public:
    constexpr TRestorePlacement() = default;
    constexpr TRestorePlacement(std::initializer_list<TRestoreKind> Kinds)
    {
        for (TRestoreKind k : Kinds)
            FBits = std::uint8_t(FBits | (1u << unsigned(k)));
    }
    constexpr bool Contains(TRestoreKind K) const { return (FBits >> unsigned(K)) & 1u; }
    constexpr std::uint8_t Bits() const { return FBits; }
    constexpr bool operator==(const TRestorePlacement&) const = default;

private:
    std::uint8_t FBits = 0;
};

// Left, Top, Right, Bottom of the normal rectangle, then State (0 normal, 1 minimized, 2 maximized).
using TPlacementValues = std::array<int, 5>;

using TNotifyEvent = std::function<void(QObject* Sender)>;
using TFindOrdValueEvent =
    std::function<void(QObject* Sender, const QString& Section, const QString& Key, int Value, bool& Continue)>;
using TFindStrValueEvent = std::function<void(QObject* Sender, const QString& Section, const QString& Key,
                                              const QString& Value, bool& Continue)>;

// Saves the bound properties and the owner window's placement into a store and loads them
// back; hands the values of the FindKeys sections to the find events. The owner is the parent.
class TCustomSaveProps : public QObject {
    Q_OBJECT
public:
    explicit TCustomSaveProps(QObject* Owner);
    ~TCustomSaveProps() override;

    TProps& Props() { return *FProps; }
    const TProps& Props() const { return *FProps; }
    void SetProps(const TProps& Value) { FProps->Assign(Value); }

    bool AutoLoad = true;
    bool AutoSave() const { return FAutoSave; }
    // Hooks the owner: a widget owner saves when its native window is about to be destroyed,
    // any other owner when it is destroyed.
    void SetAutoSave(bool Value);

    QStringList& FindKeys() { return FFindKeys; }
    const QStringList& FindKeys() const { return FFindKeys; }
    void SetFindKeys(const QStringList& Value) { FFindKeys = Value; }

    TRestorePlacement RestorePlacement() const { return FRestorePlacement; }
    // Raises EComponentError for a set with Enabled unless the owner is a top-level widget.
    void SetRestorePlacement(TRestorePlacement Value);

    TFindOrdValueEvent OnFindOrdValue;
    TFindStrValueEvent OnFindStrValue;
    TNotifyEvent OnBeforeLoad;
    TNotifyEvent OnAfterLoad;
    TNotifyEvent OnAfterSave;

    // Called by the owner once its properties are set: loads when AutoLoad is on.
    virtual void Loaded();

    // The store.
    virtual int ReadOrd(const QString& Section, const QString& Key) = 0;
    virtual QString ReadStr(const QString& Section, const QString& Key) = 0;
    virtual double ReadFloat(const QString& Section, const QString& Key) = 0;
    virtual void WriteOrd(const QString& Section, const QString& Key, int Value) = 0;
    virtual void WriteStr(const QString& Section, const QString& Key, const QString& Value) = 0;
    virtual void WriteFloat(const QString& Section, const QString& Key, double Value) = 0;
    virtual void ReadObject(const QString& Section, const QString& Key, QObject* Obj) = 0;
    virtual void WriteObject(const QString& Section, const QString& Key, QObject* Obj) = 0;
    virtual void FindValues(const QString& Section) = 0;
    virtual void BeginRead() = 0;
    virtual void EndRead() = 0;
    virtual void BeginWrite() = 0;
    virtual void EndWrite() = 0;
    virtual void Load();
    virtual void Save();
    virtual bool ValueExists(const QString& Section, const QString& Key) = 0;

    // The owner's name followed by Left, Top, Right, Bottom or State.
    QString PlacementKey(int Index) const;
    void GetPlacement(TPlacementValues& Values) const;
    void SetPlacement(const TPlacementValues& Values);

    // Raises EComponentError when a valid binding uses that section and key, except
    // during Save's own pass over the bindings and the placement.
    void CheckDuplicate(const QString& Section, const QString& Key) const;

    // Asks for a notification when the component is destroyed (bindings then drop it).
    void FreeNotification(QObject* Component);

    int OpenCount() const { return FOpenCount; }
    bool Loading() const { return FLoading; }
    bool Saving() const { return FSaving; }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    // The component is being destroyed.
    virtual void Notification(QObject* Component);

    int FOpenCount = 0;
    bool FLoading = false;
    bool FSaving = false;

private slots:
    void ComponentDestroyed(QObject* Component);

private:
    void SaveReportingErrors();

    std::unique_ptr<TProps> FProps;
    QPointer<TFrameMemory> FFrame; // the owner's, while placement is restored
    QStringList FFindKeys;
    bool FAutoSave = false;
    TRestorePlacement FRestorePlacement;
    bool FHooked = false; // the event filter sits on a widget owner
    bool FOwnerHasWindow = false; // its native window exists
};

// The settings store over an INI file.
class TIniSaveProps : public TCustomSaveProps {
    Q_OBJECT
public:
    explicit TIniSaveProps(QObject* Owner);
    ~TIniSaveProps() override;

    // Path of the file; empty means GetIniFileName's default.
    QString FileName;

    // FileName, or ChooseIniFile for the running program.
    QString GetIniFileName() const;

    int ReadOrd(const QString& Section, const QString& Key) override;
    QString ReadStr(const QString& Section, const QString& Key) override;
    double ReadFloat(const QString& Section, const QString& Key) override;
    void WriteOrd(const QString& Section, const QString& Key, int Value) override;
    void WriteStr(const QString& Section, const QString& Key, const QString& Value) override;
    void WriteFloat(const QString& Section, const QString& Key, double Value) override;
    // These three need an open store (inside Load or Save).
    void ReadObject(const QString& Section, const QString& Key, QObject* Obj) override;
    void WriteObject(const QString& Section, const QString& Key, QObject* Obj) override;
    void FindValues(const QString& Section) override;
    void BeginRead() override;
    void EndRead() override;
    void BeginWrite() override;
    void EndWrite() override;
    // Empties the sections of object bindings first, so that a shrunken object leaves no lines.
    void Save() override;
    bool ValueExists(const QString& Section, const QString& Key) override;

    // The open in-memory copy, or null while the store is closed.
    TMemIniFile* IniFile() const { return FIniFile.get(); }

private:
    void RequireOpen(const char* Operation) const;
    template <class F>
    void Writing(F&& Body);

    std::unique_ptr<TMemIniFile> FIniFile;
};

// Carries one object through the text form: its properties appear as "Obj.<name>".
class TStreamingDummy : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* Obj MEMBER Obj)
public:
    QObject* Obj = nullptr;
};

// The text form of a TStreamingDummy holding obj, as bytes (ASCII, LF line ends).
QByteArray ObjectToStream(QObject* Obj);
// Sets obj's properties from such a text; raises EObjectTextError naming the line.
void StreamToObject(QObject* Obj, const QByteArray& Stream);

// The settings file of a program: its path with ".ini" when that file exists and can be written
// (or, where NewSettingsBesideProgram, when it does not exist yet) and the program's folder takes
// new files; else the same name in userFolder (created), started from a copy of the file beside
// the program when it has none yet.
QString ChooseIniFile(const QString& ProgramFile, const QString& UserFolder);

// Integer syntax of the store: leading blanks, then a signed decimal within 32 bits or
// "$", "x", "X", "0x", "0X" and one to eight hex digits; nothing may follow.
bool TryParseStoreInt(const QString& Text, int& Value);

} // namespace verandel
