// src/io/ascii_names.h
// File names as bytes: split, compared and tested byte by byte in ASCII, never
// through the locale. "/" and "\" both end a directory part, so that names
// written for the old system still split where their author meant. Nothing
// here touches the file system.
#pragma once

#include <string>
#include <string_view>

namespace tonewarp {

char lowerAscii(char c);
bool equalsIgnoringCase(std::string_view a, std::string_view b);

// The directory part of a path, up to and including its last "/" or "\";
// empty when there is none. fileNamePart is the rest.
std::string_view directoryPart(std::string_view path);
std::string_view fileNamePart(std::string_view path);
// The folder of a path as a user would name it: the directory part without
// its last "/", or "." when there is none.
std::string folderNameOf(std::string_view path);
// From the last dot of the file-name part, dot included; empty when it has none.
std::string_view extensionOf(std::string_view path);
bool hasExtension(std::string_view path, std::string_view extension);  // ASCII case ignored

}  // namespace tonewarp
