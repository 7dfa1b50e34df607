#pragma once
// What the binding, engine and INI store files of SaveProp share; not part of its interface.
#include "components/SaveProp.h"
#include "platform/store/SettingsText.h"

#include <QByteArray>
#include <QString>

#include <utility>

namespace verandel::save_props {

// Calls a copy of the event: a handler may reassign or clear its own event while it runs.
template <class TEvent, class... TArgs>
void Fire(const TEvent& Event, TArgs&&... Args)
{
    if (!Event)
        return;
    const TEvent handler = Event;
    handler(std::forward<TArgs>(Args)...);
}

// The store stays open for reading while this lives, and closes whatever happens.
class TReading {
public:
    explicit TReading(TCustomSaveProps& Store) : FStore(Store) { FStore.BeginRead(); }
    ~TReading() { FStore.EndRead(); }
    TReading(const TReading&) = delete;
    TReading& operator=(const TReading&) = delete;

private:
    TCustomSaveProps& FStore;
};

// The store stays open for writing while this lives. Close writes it and may raise; a store
// left without Close (an exception on its way) is closed quietly, so that the first failure
// is the one reported.
class TWriting {
public:
    explicit TWriting(TCustomSaveProps& Store) : FStore(Store) { FStore.BeginWrite(); }
    ~TWriting()
    {
        if (FOpen) {
            try {
                FStore.EndWrite();
            } catch (...) {
            }
        }
    }
    void Close()
    {
        FOpen = false;
        FStore.EndWrite();
    }
    TWriting(const TWriting&) = delete;
    TWriting& operator=(const TWriting&) = delete;

private:
    TCustomSaveProps& FStore;
    bool FOpen = true;
};

inline QByteArray Bytes(const QString& S)
{
    return EncodeSettingsText(S);
}

inline QString Text(const QByteArray& B)
{
    return DecodeSettingsText(B);
}

} // namespace verandel::save_props
