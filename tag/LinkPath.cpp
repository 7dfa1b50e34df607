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
    for (std::size_t i = From; i < S.size(); i += CharLength(S, i)) {
        if (S[i] == Delimiter)
            return i;
    }
    return std::string::npos;
}

int CountLevels(const std::string& S, std::size_t From, char Delimiter)
{
    int count = 0;
    std::size_t pos = FindDelimiter(S, From, Delimiter);
    while (pos != std::string::npos) {
        ++count;
        std::size_t rest = pos + 1;
        if (rest < S.size())
            rest += CharLength(S, rest);
        pos = FindDelimiter(S, rest, Delimiter);
    }
    return count;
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
    bool endsInDelimiter = false;
    for (std::size_t i = 0; i < Path.size();) {
        const std::size_t len = CharLength(Path, i);
        endsInDelimiter = len == 1 && Path[i] == Delimiter;
        i += len;
    }
    return endsInDelimiter ? Path : Path + Delimiter;
}

int CountPathDelimiters(const std::string& Path, char Delimiter)
{
    return CountLevels(Path, 0, Delimiter);
}

std::string RelativeLinkPath(const std::string& PageDir, const std::string& MoviePath, char Delimiter)
{
    const std::string page = AppendPathDelimiter(PageDir, Delimiter);

    // Skip the leading folders both paths share, each compared with its delimiter.
    std::size_t common = 0;
    while (common < page.size()) {
        // No delimiter left when a lone lead byte swallowed the appended one.
        const std::size_t found = FindDelimiter(page, common, Delimiter);
        if (found == std::string::npos)
            break;
        const std::size_t end = found + 1;
        if (MoviePath.size() < end || MoviePath.compare(common, end - common, page, common, end - common) != 0)
            break;
        common = end;
    }

    const int levels = CountLevels(page, common, Delimiter);
    std::string r;
    r.reserve(3 * static_cast<std::size_t>(levels) + MoviePath.size() - common);
    for (int i = 0; i < levels; ++i)
        r += "../";
    for (std::size_t i = common; i < MoviePath.size();) {
        const std::size_t len = CharLength(MoviePath, i);
        if (len == 1 && MoviePath[i] == Delimiter)
            r.push_back('/');
        else
            r.append(MoviePath, i, len);
        i += len;
    }
    return r;
}

bool OnSameDrive(const std::string& PageDir, const std::string& MoviePath)
{
    if (!HasDrive(PageDir) || !HasDrive(MoviePath))
        return true;
    return UpperAscii(PageDir[0]) == UpperAscii(MoviePath[0]);
}

} // namespace verandel
