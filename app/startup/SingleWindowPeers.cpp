/*
 * Tracks each client from acceptance to hand-over and decides the next step without doing any
 * input or output; Carry performs that step through the caller's functions. A client runs through
 * Add, Received until Answer, Answered once the reply is out, and Received until Take. Cut is just
 * a verdict: the entry and its share of FHeld stay until Remove. Ids rise with each Add, so the
 * map's order is the order of acceptance, on which Oldest and AllExpired rest.
 */
#include "app/startup/SingleWindowPeers.h"
#include "app/startup/SingleWindowMessage.h"

namespace verandel::single_window {

TPeers::TId TPeers::Add()
{
    const TId id = FNext++;
    FPeers[id].Patience.setRemainingTime(MessageMs);
    return id;
}

TPeers::TAction TPeers::Received(TId Id, QByteArrayView Bytes)
{
    const auto found = FPeers.find(Id);
    if (found == FPeers.end() || Bytes.isEmpty())
        return Cut();
    TPeer& peer = found->second;
    // The confirmation may come in pieces: "ta" begins "take\n" and waits for more, while
    // "take\nx" is cut.
    if (peer.Answered) {
        peer.Confirmation += Bytes;
        if (peer.Confirmation == Take)
            return {TStep::Take, peer.Names};
        return Take.startsWith(peer.Confirmation) ? TAction{} : Cut();
    }
    // Nothing may follow the message before the answer.
    if (peer.Whole || peer.Received.size() + Bytes.size() > MaxMessage)
        return Cut();
    // The length was tested before this, so one client's message stays within MaxMessage.
    peer.Received += Bytes;
    FHeld += Bytes.size();
    qsizetype used = 0;
    switch (ParseMessage(peer.Received, peer.Names, used)) {
    case TParse::Incomplete:
        return {};
    case TParse::Broken:
        return Cut();
    case TParse::Whole:
        break;
    }
    if (used != peer.Received.size())
        return Cut();
    peer.Whole = true;
    return {TStep::Answer, peer.Names};
}

void TPeers::Answered(TId Id)
{
    const auto found = FPeers.find(Id);
    if (found == FPeers.end())
        return;
    // From here on Received reads bytes as the confirmation, and the client has a fresh 6000 ms
    // for it.
    found->second.Answered = true;
    found->second.Patience.setRemainingTime(ConfirmMs);
}

void TPeers::Remove(TId Id)
{
    const auto found = FPeers.find(Id);
    if (found == FPeers.end())
        return;
    // Received is kept whole until now, so this takes back exactly what was added for the client.
    // Confirmation bytes are not part of FHeld.
    FHeld -= found->second.Received.size();
    FPeers.erase(found);
}

bool TPeers::Expired(TId Id) const
{
    const auto found = FPeers.find(Id);
    return found != FPeers.end() && found->second.Patience.hasExpired();
}

QList<TPeers::TId> TPeers::AllExpired() const
{
    QList<TId> ids;
    for (const auto& [id, peer] : FPeers)
        if (peer.Patience.hasExpired())
            ids << id;
    return ids;
}

std::optional<TPeers::TId> TPeers::OverBound() const
{
    if (FHeld <= MaxHeld)
        return std::nullopt;
    std::optional<TId> most;
    // Starting below zero lets the first client be chosen whatever its size; on a tie the earlier
    // one stays.
    qsizetype size = -1;
    for (const auto& [id, peer] : FPeers)
        if (peer.Received.size() > size) {
            most = id;
            size = peer.Received.size();
        }
    return most;
}

std::optional<TPeers::TId> TPeers::Oldest() const
{
    // Clients whose message is whole are passed over, so there may be none to give up even past
    // the limit.
    for (const auto& [id, peer] : FPeers)
        if (!peer.Whole)
            return id;
    return std::nullopt;
}

std::optional<TPeers::TId> TPeers::OverCount() const
{
    return qsizetype(FPeers.size()) > FMaxPeers ? Oldest() : std::nullopt;
}

void Carry(TPeers& Peers, TPeers::TId Id, const TPeers::TAction& Action, const TCarry& Carry)
{
    switch (Action.Step) {
    case TPeers::TStep::Wait:
        return;
    case TPeers::TStep::Answer:
        // All names are tried before Ready is sent, and the Take step relies on this when it
        // dereferences Decode's result.
        for (const QByteArray& name : Action.Names)
            if (!Carry.Decode(name)) {
                Carry.End();
                return;
            }
        if (!Carry.Answer()) {
            Carry.End();
            return;
        }
        // Marked once Ready is out, as bytes that come earlier are no confirmation.
        Peers.Answered(Id);
        return;
    case TPeers::TStep::Take: {
        QStringList files;
        for (const QByteArray& name : Action.Names)
            files << *Carry.Decode(name);
        // The files are decoded by now and Action has its own copy of the names, so ending the
        // client takes nothing away from Take.
        Carry.End();
        Carry.Take(files);
        return;
    }
    case TPeers::TStep::Cut:
        Carry.End();
        return;
    }
}

} // namespace verandel::single_window
