#pragma once
#include <string>

namespace verandel {

std::string AppendPathDelimiter(const std::string& Path, char Delimiter = '\\');
int CountPathDelimiters(const std::string& Path, char Delimiter = '\\');
std::string RelativeLinkPath(const std::string& PageDir, const std::string& MoviePath, char Delimiter = '\\');
// False only when both paths begin with a drive letter and colon and the letters differ.
bool OnSameDrive(const std::string& PageDir, const std::string& MoviePath);

} // namespace verandel
