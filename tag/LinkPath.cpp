#include "tag/LinkPath.h"

#include "text/HenkanFnc.h"

#include <cstddef>

namespace verandel {

namespace {

// Bytes taken by the character at Pos: a lead byte takes the byte after it when there is one.
std::size_t CharLength(const std::string& S, std::size_t Pos)
{
    return IsLeadByte(static_cast<unsigned char>(S[Pos])) && Pos + 1 < S.size() ? 2 : 1;
}

// Position of the first single-byte Delimiter at or after From, npos when none.
std::size_t FindDelimiter(const std::string& S, std::size_t From, char Delimiter)
{
    for (std::size_t I = From; I < S.size(); I += CharLength(S, I)) {
        if (S[I] == Delimiter)
            return I;
    }
    return std::string::npos;
}

int CountLevels(const std::string& S, std::size_t From, char Delimiter)
{
    int Count = 0;
    std::size_t Pos = FindDelimiter(S, From, Delimiter);
    while (Pos != std::string::npos) {
        ++Count;
        std::size_t Rest = Pos + 1;
        if (Rest < S.size())
            Rest += CharLength(S, Rest);
        Pos = FindDelimiter(S, Rest, Delimiter);
    }
    return Count;
}

bool IsAsciiLetter(char C)
{
    return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z');
}

char UpperAscii(char C)
{
    return C >= 'a' && C <= 'z' ? static_cast<char>(C - 'a' + 'A') : C;
}

bool HasDrive(const std::string& Path)
{
    return Path.size() >= 2 && IsAsciiLetter(Path[0]) && Path[1] == ':';
}

} // namespace

std::string AppendPathDelimiter(const std::string& Path, char Delimiter)
{
    bool EndsInDelimiter = false;
    for (std::size_t I = 0; I < Path.size();) {
        const std::size_t Len = CharLength(Path, I);
        EndsInDelimiter = Len == 1 && Path[I] == Delimiter;
        I += Len;
    }
    return EndsInDelimiter ? Path : Path + Delimiter;
}

int CountPathDelimiters(const std::string& Path, char Delimiter)
{
    return CountLevels(Path, 0, Delimiter);
}

std::string RelativeLinkPath(const std::string& PageDir, const std::string& MoviePath, char Delimiter)
{
    const std::string Page = AppendPathDelimiter(PageDir, Delimiter);

    // Skip the leading folders both paths share, each compared with its delimiter.
    std::size_t Common = 0;
    while (Common < Page.size()) {
        // No delimiter left when a lone lead byte swallowed the appended one.
        const std::size_t Found = FindDelimiter(Page, Common, Delimiter);
        if (Found == std::string::npos)
            break;
        const std::size_t End = Found + 1;
        if (MoviePath.size() < End || MoviePath.compare(Common, End - Common, Page, Common, End - Common) != 0)
            break;
        Common = End;
    }

    const int Levels = CountLevels(Page, Common, Delimiter);
    std::string R;
    R.reserve(3 * static_cast<std::size_t>(Levels) + MoviePath.size() - Common);
    for (int I = 0; I < Levels; ++I)
        R += "../";
    for (std::size_t I = Common; I < MoviePath.size();) {
        const std::size_t Len = CharLength(MoviePath, I);
        if (Len == 1 && MoviePath[I] == Delimiter)
            R.push_back('/');
        else
            R.append(MoviePath, I, Len);
        I += Len;
    }
    return R;
}

bool OnSameDrive(const std::string& PageDir, const std::string& MoviePath)
{
    if (!HasDrive(PageDir) || !HasDrive(MoviePath))
        return true;
    return UpperAscii(PageDir[0]) == UpperAscii(MoviePath[0]);
}

} // namespace verandel
