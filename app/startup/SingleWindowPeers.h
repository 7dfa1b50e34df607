#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QDeadlineTimer>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

#include <map>
#include <optional>

namespace verandel::single_window {

// The window's clients as the window judges them, whatever carries their bytes: the patience
// each is given, the bound of what all of them hold, and the steps of the hand-over.
class TPeers {
public:
    using TId = quint64;
    enum class TStep {
        Wait, // more to come
        Answer, // the message is whole: answer Ready
        Take, // confirmed: take the names
        Cut // broken, too long, or gone: end it
    };
    struct TAction {
        TStep Step = TStep::Wait;
        QList<QByteArray> Names;
    };

    // MaxPeers: how many the window holds at once, keeping the rest of its descriptors for itself.
    explicit TPeers(qsizetype MaxPeers) : FMaxPeers(MaxPeers) { }

    // A client just accepted; its patience for the message begins.
    TId Add();
    // Bytes from the client; empty: it ended its side.
    TAction Received(TId Id, QByteArrayView Bytes);
    // Ready went out: the patience for the confirmation begins.
    void Answered(TId Id);
    void Remove(TId Id);
    bool Contains(TId Id) const { return FPeers.count(Id) != 0; }
    bool Empty() const { return FPeers.empty(); }
    bool Expired(TId Id) const;
    // Those whose patience has run out, oldest first.
    QList<TId> AllExpired() const;
    // While all of them hold more than MaxHeld: the one holding most.
    std::optional<TId> OverBound() const;
    // The first accepted of those still sending: given up when no other can be accepted.
    std::optional<TId> Oldest() const;
    // Past MaxPeers: the one to give up for the one just accepted.
    std::optional<TId> OverCount() const;

private:
    struct TPeer {
        QByteArray Received;
        QByteArray Confirmation;
        QList<QByteArray> Names;
        bool Whole = false;
        bool Answered = false;
        QDeadlineTimer Patience;
    };
    TAction Cut() const { return {TStep::Cut, {}}; }

    std::map<TId, TPeer> FPeers;
    qsizetype FMaxPeers;
    TId FNext = 1;
    qsizetype FHeld = 0;
};

// What the window does for one client's step, whatever carries its bytes.
struct TCarry {
    // A name as the system names the file; none when it is no whole path the window can use.
    std::function<std::optional<QString>(const QByteArray&)> Decode;
    std::function<bool()> Answer; // sends Ready; false when it could not
    std::function<void()> End; // ends the client
    std::function<void(const QStringList&)> Take;
};
// Answers a whole message of names the window can use, takes the names once confirmed, and ends
// the client on Cut, on a name it cannot use and on an answer it could not send.
void Carry(TPeers& Peers, TPeers::TId Id, const TPeers::TAction& Action, const TCarry& Carry);

} // namespace verandel::single_window
