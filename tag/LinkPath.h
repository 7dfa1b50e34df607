#pragma once
#include <string>

namespace verandel {

// Paths are CP932 bytes. A delimiter counts only as a single-byte character, never as the trail
// byte of a double-byte one (ソ is 0x83 0x5C). Delimiter is the separator of real paths: "\" on
// Windows, "/" elsewhere.

// Path with one delimiter at its end: unchanged when it ends in one, else with one appended
// ("" gives the delimiter alone).
std::string AppendPathDelimiter(const std::string& Path, char Delimiter = '\\');

// The number of folder levels in Path: each delimiter with the byte after it counts once.
int CountPathDelimiters(const std::string& Path, char Delimiter = '\\');

// The link from the folder PageDir (a final delimiter is optional) to MoviePath, which is a
// folder ending in a delimiter (the result then is empty or ends in "/", ready for a file name)
// or a file (the result ends in its name). Leading folders both share, compared byte for byte
// with their delimiters (letter case counts), are dropped; each level left of PageDir gives
// "../"; the rest of MoviePath follows with its delimiters as "/". Nothing is escaped.
std::string RelativeLinkPath(const std::string& PageDir, const std::string& MoviePath, char Delimiter = '\\');

// False only when both paths begin with a drive letter and colon and the letters differ.
bool OnSameDrive(const std::string& PageDir, const std::string& MoviePath);

} // namespace verandel
