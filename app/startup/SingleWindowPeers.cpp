#include "app/startup/SingleWindowPeers.h"
#include "app/startup/SingleWindowMessage.h"

namespace verandel::single_window {

TPeers::TId TPeers::Add()
{
    const TId Id = FNext++;
    FPeers[Id].Patience.setRemainingTime(MessageMs);
    return Id;
}

TPeers::TAction TPeers::Received(TId Id, QByteArrayView Bytes)
{
    const auto Found = FPeers.find(Id);
    if (Found == FPeers.end() || Bytes.isEmpty())
        return Cut();
    TPeer& Peer = Found->second;
    if (Peer.Answered) {
        Peer.Confirmation += Bytes;
        if (Peer.Confirmation == Take)
            return {TStep::Take, Peer.Names};
        return Take.startsWith(Peer.Confirmation) ? TAction{} : Cut();
    }
    // Nothing may follow the message before the answer.
    if (Peer.Whole || Peer.Received.size() + Bytes.size() > MaxMessage)
        return Cut();
    Peer.Received += Bytes;
    FHeld += Bytes.size();
    qsizetype Used = 0;
    switch (ParseMessage(Peer.Received, Peer.Names, Used)) {
    case TParse::Incomplete:
        return {};
    case TParse::Broken:
        return Cut();
    case TParse::Whole:
        break;
    }
    if (Used != Peer.Received.size())
        return Cut();
    Peer.Whole = true;
    return {TStep::Answer, Peer.Names};
}

void TPeers::Answered(TId Id)
{
    const auto Found = FPeers.find(Id);
    if (Found == FPeers.end())
        return;
    Found->second.Answered = true;
    Found->second.Patience.setRemainingTime(ConfirmMs);
}

void TPeers::Remove(TId Id)
{
    const auto Found = FPeers.find(Id);
    if (Found == FPeers.end())
        return;
    FHeld -= Found->second.Received.size();
    FPeers.erase(Found);
}

bool TPeers::Expired(TId Id) const
{
    const auto Found = FPeers.find(Id);
    return Found != FPeers.end() && Found->second.Patience.hasExpired();
}

QList<TPeers::TId> TPeers::AllExpired() const
{
    QList<TId> Ids;
    for (const auto& [Id, Peer] : FPeers)
        if (Peer.Patience.hasExpired())
            Ids << Id;
    return Ids;
}

std::optional<TPeers::TId> TPeers::OverBound() const
{
    if (FHeld <= MaxHeld)
        return std::nullopt;
    std::optional<TId> Most;
    qsizetype Size = -1;
    for (const auto& [Id, Peer] : FPeers)
        if (Peer.Received.size() > Size) {
            Most = Id;
            Size = Peer.Received.size();
        }
    return Most;
}

std::optional<TPeers::TId> TPeers::Oldest() const
{
    for (const auto& [Id, Peer] : FPeers)
        if (!Peer.Whole)
            return Id;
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
        for (const QByteArray& Name : Action.Names)
            if (!Carry.Decode(Name)) {
                Carry.End();
                return;
            }
        if (!Carry.Answer()) {
            Carry.End();
            return;
        }
        Peers.Answered(Id);
        return;
    case TPeers::TStep::Take: {
        QStringList Files;
        for (const QByteArray& Name : Action.Names)
            Files << *Carry.Decode(Name);
        Carry.End();
        Carry.Take(Files);
        return;
    }
    case TPeers::TStep::Cut:
        Carry.End();
        return;
    }
}

} // namespace verandel::single_window
